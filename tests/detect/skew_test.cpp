// Skew estimation on hand-made line sets: coarse and fine passes, the vertical
// vote of sparse pages and its guard, the strict vote, the off-skew marks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "detect/frame_detector.h"
#include "line_sets.h"

namespace {

using testlines::Line;
using testlines::SetLines;
using testlines::WithAngle;

TEST(Skew, NoHorizontalLineGivesZeroAndKeepsMarks) {
    CFrameDetector det;
    FrameLine v = WithAngle(Line(100, 0, 100, 1000), -kHalfPi + 0.05);
    v.offSkew = 7;  // not a real mark: shows that nothing was written
    SetLines(det.vertical, 0, {v});
    det.skew = 0.3;
    EXPECT_EQ(det.EstimateSkew(), 0.0);
    EXPECT_EQ(det.skew, 0.0);
    EXPECT_EQ(det.skewValid, 1);
    EXPECT_EQ(det.vertical.lines[0].offSkew, 7);
    det.skewValid = 0;
    EXPECT_EQ(det.EstimatePageSkew(), 0.0);
    EXPECT_EQ(det.skewValid, 1);
}

TEST(Skew, PositiveWhenHorizontalLinesRiseToTheRight) {
    // Rows count from the top: a line whose right end lies on an earlier row rises.
    std::vector<FrameLine> h;
    for (int32_t i = 0; i < 20; ++i) {
        h.push_back(Line(0, 100 + 50 * i + 10, 1000, 100 + 50 * i));
    }
    CFrameDetector det;
    SetLines(det.horizontal, 1, h);
    EXPECT_NEAR(det.EstimateSkew(), std::atan(0.01), 1e-12);
    for (FrameLine& l : h) {
        std::swap(l.y1, l.y2);
        l.angle = LineAngle(l.x1, l.y1, l.x2, l.y2);
    }
    SetLines(det.horizontal, 1, h);
    EXPECT_NEAR(det.EstimateSkew(), -std::atan(0.01), 1e-12);
}

TEST(Skew, CoarsePassIgnoresLinesBeyondTenDegreesAndMarksThem) {
    std::vector<FrameLine> h;
    for (int32_t i = 0; i < 25; ++i) {
        h.push_back(WithAngle(Line(0, 10 * i, 1000, 10 * i), 0.01));
    }
    h.push_back(WithAngle(Line(0, 400, 1000, 400), 0.2));
    CFrameDetector det;
    SetLines(det.horizontal, 1, h);
    EXPECT_NEAR(det.EstimateSkew(), 0.01, 1e-12);
    for (int32_t i = 0; i < 25; ++i) {
        EXPECT_EQ(det.horizontal.lines[i].offSkew, 0);
    }
    EXPECT_EQ(det.horizontal.lines[25].offSkew, 1);
}

TEST(Skew, FinePassKeepsLinesWithinFiveDegreesOfTheCoarseMean) {
    // Coarse mean (20 x 0.0 + 0.15 x 1) / 21 is about 0.007; the line at 0.15 is
    // more than 5 degrees from it and leaves the fine mean at 0.
    std::vector<FrameLine> h;
    for (int32_t i = 0; i < 20; ++i) {
        h.push_back(WithAngle(Line(0, 10 * i, 1000, 10 * i), 0.0));
    }
    h.push_back(WithAngle(Line(0, 300, 1000, 300), 0.15));
    CFrameDetector det;
    SetLines(det.horizontal, 1, h);
    EXPECT_EQ(det.EstimateSkew(), 0.0);
    EXPECT_EQ(det.horizontal.lines[20].offSkew, 0);  // 0.15 is within 10 degrees of 0
}

TEST(Skew, SparsePageNeedsANearVerticalVoter) {
    CFrameDetector det;
    SetLines(det.horizontal, 1,
             {WithAngle(Line(0, 100, 300, 100), 0.02), WithAngle(Line(0, 200, 100, 200), 0.06)});
    // A vertical line far from -pi/2 does not count as a voter.
    SetLines(det.vertical, 0, {WithAngle(Line(50, 0, 50, 200), -kHalfPi + 0.3)});
    EXPECT_EQ(det.EstimateSkew(), 0.0);  // the guard weight Wv is 0
    EXPECT_EQ(det.vertical.lines[0].offSkew, 1);

    SetLines(det.vertical, 0, {WithAngle(Line(50, 0, 50, 200), -kHalfPi + 0.04)});
    // (300 x 0.02 + 100 x 0.06 + 200 x 0.04) / 600
    EXPECT_NEAR(det.EstimateSkew(), 20.0 / 600.0, 1e-12);
    EXPECT_EQ(det.vertical.lines[0].offSkew, 0);
}

TEST(Skew, GuardWithoutFineVotersGivesZeroNotNaN) {
    // Voters at +9 and -9 degrees: the coarse mean 0 is more than 5 degrees from
    // each, so no line votes in the fine pass while the guard weight is non-zero.
    const double nine = 0.15707963267;
    CFrameDetector det;
    SetLines(det.horizontal, 1,
             {WithAngle(Line(0, 100, 1000, 100), nine), WithAngle(Line(0, 200, 1000, 200), -nine)});
    SetLines(det.vertical, 0,
             {WithAngle(Line(100, 0, 100, 1000), -kHalfPi + nine),
              WithAngle(Line(200, 0, 200, 1000), -kHalfPi - nine)});
    const double sparse = det.EstimateSkew();
    EXPECT_FALSE(std::isnan(sparse));
    EXPECT_EQ(sparse, 0.0);
    EXPECT_EQ(det.skewValid, 1);

    std::vector<FrameLine> h;
    for (int32_t i = 0; i < 20; ++i) {
        h.push_back(WithAngle(Line(0, 10 * i, 1000, 10 * i), i % 2 == 0 ? nine : -nine));
    }
    SetLines(det.horizontal, 1, h);
    EXPECT_EQ(det.EstimateSkew(), 0.0);  // guard W1 is non-zero, W2 is 0
}

TEST(Skew, ManyHorizontalLinesIgnoreTheVerticalSet) {
    std::vector<FrameLine> h;
    for (int32_t i = 0; i < 20; ++i) {
        h.push_back(WithAngle(Line(0, 10 * i, 1000, 10 * i), 0.01));
    }
    CFrameDetector det;
    SetLines(det.horizontal, 1, h);
    SetLines(det.vertical, 0, {WithAngle(Line(50, 0, 50, 5000), -kHalfPi + 0.05)});
    EXPECT_NEAR(det.EstimateSkew(), 0.01, 1e-12);
}

TEST(PageSkew, OnlyLongCleanLinesVote) {
    CRasterImage page;  // only the size is read
    page.width = 2000;
    page.height = 3000;
    std::vector<FrameLine> h;
    // 3 x 2000 / 4 = 1500: a line of that length does not vote.
    for (int32_t i = 0; i < 19; ++i) {
        h.push_back(WithAngle(Line(0, 100 + 10 * i, 1500, 100 + 10 * i), 0.05));
    }
    h.push_back(WithAngle(Line(0, 400, 1501, 400, 0.95), 0.01));
    CFrameDetector det;
    det.image = &page;
    SetLines(det.horizontal, 1, h);
    EXPECT_NEAR(det.EstimatePageSkew(), 0.01, 1e-12);
    EXPECT_GT(det.EstimateSkew(), 0.04);  // every line votes here

    // Quality exactly 0.9 never votes: no voter is left.
    det.horizontal.lines[19].quality = 0.9;
    EXPECT_EQ(det.EstimatePageSkew(), 0.0);
}

TEST(PageSkew, WithoutAPageNoLineVotes) {
    std::vector<FrameLine> h;
    for (int32_t i = 0; i < 20; ++i) {
        h.push_back(WithAngle(Line(0, 10 * i, 3000, 10 * i), 0.01));
    }
    CFrameDetector det;  // `image` is still unset
    SetLines(det.horizontal, 1, h);
    EXPECT_EQ(det.EstimatePageSkew(), 0.0);
    EXPECT_NEAR(det.EstimateSkew(), 0.01, 1e-12);
}

TEST(PageSkew, VerticalVotersLongerThanHalfThePageHeight) {
    CRasterImage page;
    page.width = 2000;
    page.height = 3000;
    CFrameDetector det;
    det.image = &page;
    SetLines(det.horizontal, 1, {WithAngle(Line(0, 100, 1800, 100), 0.02)});
    // 3000 / 2 = 1500: the first vertical line is too short to vote.
    SetLines(det.vertical, 0,
             {WithAngle(Line(100, 0, 100, 1500), -kHalfPi + 0.04), WithAngle(Line(200, 0, 200, 1600), -kHalfPi)});
    EXPECT_NEAR(det.EstimatePageSkew(), 1800.0 * 0.02 / 3400.0, 1e-12);
    det.vertical.lines[1].quality = 0.9;
    EXPECT_EQ(det.EstimatePageSkew(), 0.0);  // the guard weight is 0 again
}

TEST(Skew, MarksVerticalLinesAgainstSkewMinusHalfPi) {
    std::vector<FrameLine> h;
    for (int32_t i = 0; i < 20; ++i) {
        h.push_back(WithAngle(Line(0, 10 * i, 1000, 10 * i), 0.05));
    }
    CFrameDetector det;
    SetLines(det.horizontal, 1, h);
    SetLines(det.vertical, 0,
             {WithAngle(Line(10, 0, 10, 100), -kHalfPi + 0.05), WithAngle(Line(20, 0, 20, 100), -kHalfPi - 0.13),
              WithAngle(Line(30, 0, 30, 100), -kHalfPi + 0.2)});
    EXPECT_NEAR(det.EstimateSkew(), 0.05, 1e-12);
    EXPECT_EQ(det.vertical.lines[0].offSkew, 0);
    EXPECT_EQ(det.vertical.lines[1].offSkew, 1);  // 0.18 from the skew
    EXPECT_EQ(det.vertical.lines[2].offSkew, 0);  // 0.15
}

}  // namespace
