// The frame detector: construction, result codes, the combined line list, and
// detection end to end on drawn pages (skew sign and size, profile edits).
#include "detect/frame_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "detect/detect_params.h"
#include "fixtures/page_drawing.h"
#include "fixtures/temp_files.h"
#include "line_sets.h"

namespace {

using testlines::Line;
using testlines::SetLines;

// One degree, in radians.
constexpr double kOneDegree = 0.017453292519943295;

TEST(FrameDetector, StartsIdle) {
    CFrameDetector det;
    EXPECT_EQ(det.image, nullptr);
    EXPECT_EQ(det.pieceCount, 0);
    EXPECT_TRUE(det.pieceList.empty());
    EXPECT_EQ(det.detected, 0);
    EXPECT_EQ(det.linesErased, 0);
    EXPECT_EQ(det.skewValid, 0);
    EXPECT_EQ(det.skew, 0.0);
    EXPECT_EQ(det.horizontal.lineCount, 0);
    EXPECT_EQ(det.vertical.lineCount, 0);
    // No class record of its own: the query answers with the base's record.
    EXPECT_EQ(det.GetClassRecord(), &CObjectBase::classRecord);
}

TEST(FrameDetector, PageWithoutPixelsChangesNothing) {
    CFrameDetector det;
    CRasterImage other;
    ASSERT_EQ(other.Create(10, 10, 1, 300), 1);
    det.image = &other;
    det.detected = 1;
    det.area[2] = 9;
    CRasterImage empty;
    EXPECT_EQ(det.Detect(empty, 0, 0, 9, 9), kDetectNoPixels);
    EXPECT_EQ(det.detected, 1);
    EXPECT_EQ(det.image, &other);
    EXPECT_EQ(det.area[2], 9);
}

TEST(FrameDetector, AllLinesPutsHorizontalLinesFirst) {
    CFrameDetector det;
    std::vector<FrameLine> out(3);
    EXPECT_EQ(det.AllLines(out), -1);
    EXPECT_TRUE(out.empty());
    SetLines(det.horizontal, 1, {Line(0, 10, 100, 10), Line(0, 20, 100, 20), Line(0, 30, 100, 30)});
    SetLines(det.vertical, 0, {Line(5, 0, 5, 100), Line(50, 0, 50, 100)});
    ASSERT_EQ(det.AllLines(out), 5);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].y1, 10);
    EXPECT_EQ(out[2].y1, 30);
    EXPECT_EQ(out[3].x1, 5);
    EXPECT_EQ(out[4].x1, 50);
    SetLines(det.horizontal, 1, {});
    ASSERT_EQ(det.AllLines(out), 2);
    EXPECT_EQ(out[0].x1, 5);
}

// Points the profile lookup at a scratch file for one test.
class DetectorWithProfile : public ::testing::Test {
protected:
    void SetUp() override {
        profilePath = dir.Path("form.ini");
        SetProfilePath(profilePath);
    }
    void TearDown() override { SetProfilePath(""); }
    void WriteProfile(const std::string& text) { dir.Write("form.ini", text); }

    fixtures::TempDir dir;
    std::string profilePath;
};

TEST_F(DetectorWithProfile, ReadParametersHandsTheBlockToBothExtractors) {
    WriteProfile("[Parameters]\nMaxGap=9\nHasSlantLine=1\nMinHorLineLength=120\n");
    CFrameDetector det;
    det.PrepareExtractors();
    EXPECT_EQ(det.params.maxGap, 9);
    EXPECT_EQ(det.params.hasSlantLine, 1);
    EXPECT_EQ(det.horizontal.direction, 1);
    EXPECT_EQ(det.vertical.direction, 0);
    EXPECT_EQ(det.horizontal.params.minHorLineLength, 120);
    EXPECT_EQ(det.vertical.params.maxGap, 9);
    EXPECT_EQ(det.horizontal.paramsSet, 1);
}

TEST_F(DetectorWithProfile, RectangleOneRowHighFailsExtraction) {
    CRasterImage page = fixtures::ToRaster(fixtures::DrawForm(fixtures::FormLayout{}), 1);
    CFrameDetector det;
    EXPECT_EQ(det.Detect(page, 0, 100, page.width - 1, 100), kDetectExtractionFailed);
    EXPECT_EQ(det.detected, 0);
    EXPECT_EQ(det.image, &page);
    EXPECT_EQ(det.area[1], 100);
    EXPECT_EQ(det.skewValid, 0);  // the skew is not estimated
}

// The drawn A4 form turned by `angle`, as a 1-bit page.
CRasterImage RotatedForm(double angle) {
    return fixtures::ToRaster(fixtures::Rotate(fixtures::DrawForm(fixtures::FormLayout{}), angle), 1);
}

// Number of lines that vote in the strict estimate.
int32_t StrictVoters(const CFrameDetector& det) {
    int32_t n = 0;
    for (int32_t i = 0; i < det.horizontal.lineCount; ++i) {
        const FrameLine& l = det.horizontal.lines[i];
        if (RoundedDistance({l.x1, l.y1}, {l.x2, l.y2}) > (3 * det.image->width) / 4 && l.quality > 0.9) {
            ++n;
        }
    }
    for (int32_t i = 0; i < det.vertical.lineCount; ++i) {
        const FrameLine& l = det.vertical.lines[i];
        if (RoundedDistance({l.x1, l.y1}, {l.x2, l.y2}) > det.image->height / 2 && l.quality > 0.9) {
            ++n;
        }
    }
    return n;
}

TEST_F(DetectorWithProfile, RotatedPageGivesTheSkewWithItsSign) {
    for (const double angle : {kOneDegree, -kOneDegree}) {
        SCOPED_TRACE(angle);
        CRasterImage page = RotatedForm(angle);
        CFrameDetector det;
        ASSERT_EQ(det.Detect(page, 0, 0, page.width - 1, page.height - 1), kDetectDone);
        EXPECT_EQ(det.detected, 1);
        EXPECT_GT(det.horizontal.lineCount, 0);
        EXPECT_GT(det.vertical.lineCount, 0);
        EXPECT_NEAR(det.skew, angle, 0.002);  // the estimate of the detection itself
        ASSERT_GT(StrictVoters(det), 0) << "the drawn page has no long clean line";
        const double s = det.EstimatePageSkew();
        EXPECT_GT(s * angle, 0.0) << "wrong sign";
        EXPECT_NEAR(s, angle, 0.002);
        EXPECT_EQ(det.skew, s);
    }
}

TEST_F(DetectorWithProfile, StraightPageHasNoLineOffSkew) {
    CRasterImage page = RotatedForm(0.0);
    CFrameDetector det;
    ASSERT_EQ(det.Detect(page, 0, 0, page.width - 1, page.height - 1), kDetectDone);
    EXPECT_NEAR(det.EstimatePageSkew(), 0.0, 0.002);
    for (int32_t i = 0; i < det.horizontal.lineCount; ++i) {
        EXPECT_LE(std::fabs(det.horizontal.lines[i].angle - det.skew), 0.12217304763611113);
    }
}

TEST_F(DetectorWithProfile, SlantedLineIsKeptOnlyWhenTheFormHasSlantedLines) {
    // Five ruled rows, two columns, and a long stroke 0.149 rad (8.5 degrees) off
    // the horizontal: more than 7 degrees from the skew.
    fixtures::Page p(1200, 1600);
    for (int32_t i = 0; i < 5; ++i) {
        fixtures::HLine(p, 100, 1100, 200 + 200 * i, 3);
    }
    fixtures::VLine(p, 100, 200, 1000, 3);
    fixtures::VLine(p, 1100, 200, 1000, 3);
    fixtures::Segment(p, 100, 1500, 1100, 1350, 3, fixtures::kLineInk);
    CRasterImage page = fixtures::ToRaster(p, 1);
    auto slantedLines = [](const CFrameDetector& det) {
        int32_t n = 0;
        for (int32_t i = 0; i < det.horizontal.lineCount; ++i) {
            n += std::fabs(det.horizontal.lines[i].angle) > 0.1 ? 1 : 0;
        }
        return n;
    };
    CFrameDetector det;
    WriteProfile("[Parameters]\nHasSlantLine=0\n");
    ASSERT_EQ(det.Detect(page, 0, 0, page.width - 1, page.height - 1), kDetectDone);
    EXPECT_EQ(slantedLines(det), 0);
    EXPECT_EQ(det.horizontal.lineCount, 5);
    WriteProfile("[Parameters]\nHasSlantLine=1\n");
    det.skewValid = 0;
    ASSERT_EQ(det.Detect(page, 0, 0, page.width - 1, page.height - 1), kDetectDone);
    EXPECT_EQ(slantedLines(det), 1);
    EXPECT_EQ(det.skewValid, 1);  // estimated all the same
    EXPECT_NEAR(det.skew, 0.0, 0.002);
}

TEST_F(DetectorWithProfile, CleanupBridgesGapsShorterThanTheMinimumLength) {
    // A ruled row split by a 100-pixel gap, inside a frame of two columns and a
    // second row. The cleanup bridges gaps shorter than the larger minimum length.
    fixtures::Page p(1200, 1000);
    fixtures::HLine(p, 100, 500, 300, 3);
    fixtures::HLine(p, 600, 1100, 300, 3);
    fixtures::HLine(p, 100, 1100, 700, 3);
    fixtures::VLine(p, 100, 100, 900, 3);
    fixtures::VLine(p, 1100, 100, 900, 3);
    CRasterImage page = fixtures::ToRaster(p, 1);
    struct Case {
        const char* profile;
        int32_t horizontalLines;
    } cases[] = {
        {"", 3},                            // estimated lengths, far below 100
        {"MinHorLineLength=90\n", 3},       // 100 >= 90: the gap stays
        {"MinHorLineLength=120\n", 2},      // 100 < 120: joined
        {"MinHorLineLength=60\nMinVerLineLength=150\n", 2},  // the larger of the two
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        WriteProfile(std::string("[Parameters]\n") + c.profile);
        CFrameDetector det;
        ASSERT_EQ(det.Detect(page, 0, 0, page.width - 1, page.height - 1), kDetectDone);
        EXPECT_EQ(det.horizontal.lineCount, c.horizontalLines);
    }
}

TEST_F(DetectorWithProfile, EditedProfileChangesTheNextDetection) {
    CRasterImage page = RotatedForm(0.0);
    CFrameDetector det;
    ASSERT_EQ(det.Detect(page, 0, 0, page.width - 1, page.height - 1), kDetectDone);
    const int32_t before = det.horizontal.lineCount;
    EXPECT_GT(before, 0);
    // Longer than every line of the page: the second detection finds none.
    WriteProfile("[Parameters]\nMinHorLineLength=5000\n");
    ASSERT_EQ(det.Detect(page, 0, 0, page.width - 1, page.height - 1), kDetectDone);
    EXPECT_EQ(det.params.minHorLineLength, 5000);
    EXPECT_EQ(det.horizontal.minHorLength, 5000);
    EXPECT_EQ(det.horizontal.lineCount, 0);
    // Removing the file brings the defaults back.
    std::filesystem::remove(profilePath);
    ASSERT_EQ(det.Detect(page, 0, 0, page.width - 1, page.height - 1), kDetectDone);
    EXPECT_EQ(det.horizontal.lineCount, before);
}

TEST_F(DetectorWithProfile, FailedDetectionKeepsTheVerticalSetAndTheSkew) {
    CRasterImage page = RotatedForm(kOneDegree);
    CFrameDetector det;
    ASSERT_EQ(det.Detect(page, 0, 0, page.width - 1, page.height - 1), kDetectDone);
    const int32_t verticals = det.vertical.lineCount;
    const double s = det.skew;
    // One row high: the horizontal extractor fails and the vertical one is not run.
    EXPECT_EQ(det.Detect(page, 0, 5, page.width - 1, 5), kDetectExtractionFailed);
    EXPECT_EQ(det.detected, 0);
    EXPECT_EQ(det.horizontal.lineCount, 0);
    EXPECT_EQ(det.vertical.lineCount, verticals);
    EXPECT_EQ(det.skew, s);
    EXPECT_EQ(det.area[3], 5);
}

}  // namespace
