// Line building: the four tests a candidate must pass, the quality measure, the
// image tests, the angle filter and the order of the finished set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dirline/dir_line.h"
#include "fixtures/dirline_strip.h"
#include "fixtures/page_drawing.h"

namespace {

using fixtures::HLine;
using fixtures::Page;

// A horizontal extractor whose candidates are formed over the page as one strip.
struct Built {
    CDirLine x;
    CRasterImage image;
    explicit Built(const Page& p, int32_t minHor = 0) : image(fixtures::ToRaster(p, 1)) {
        EXPECT_EQ(fixtures::ScanWholePage(x, image, 1), ResultCode::kOk);
        (void)x.FormCandidates();
        x.minHorLength = minHor;
    }
};

Page Bar(int32_t length, int32_t width) {
    Page p(length + 40, 40);
    HLine(p, 20, 20 + length - 1, 15, width);
    return p;
}

TEST(BuildLines, WithoutCandidatesFails) {
    Page p(100, 40);
    Built b(p);
    EXPECT_EQ(b.x.BuildLines(b.image, 10, 0.8, 14), -1);
    EXPECT_EQ(b.x.lineCount, 0);
}

TEST(RateCandidate, SolidStraightBarRatesOne) {
    Built b(Bar(200, 3));
    ASSERT_EQ(b.x.candidateCount, 1);
    LineCandidate& c = b.x.candidates[0];
    EXPECT_DOUBLE_EQ(b.x.RateCandidate(c), 1.0);
    EXPECT_DOUBLE_EQ(c.quality, 1.0);
    EXPECT_DOUBLE_EQ(c.linearity, 1.0);
    EXPECT_DOUBLE_EQ(c.stripAngle, 0.0);
}

TEST(RateCandidate, DashedLineLosesByItsEmptyGaps) {
    // Ten dashes of 20 with gaps of 6: L = 254, gapCount 9, each gap wholly
    // uncovered, so missing = 54 and covered = 10 * (18 + 2) = 200 = L - missing.
    // Exponent 0.5 (more than two gaps) on a ratio of 1; the gap factor is
    // sqrt(1 - (54 / 9) / 254). An odd width keeps every run centre on a whole
    // row, so that all linearities are exactly 1.
    Page p(320, 40);
    fixtures::DashedHLine(p, 20, 273, 15, 3, 20, 6);
    Built b(p);
    ASSERT_EQ(b.x.candidateCount, 1);
    LineCandidate& c = b.x.candidates[0];
    ASSERT_EQ(c.start, 20);
    ASSERT_EQ(c.end, 273);
    EXPECT_NEAR(b.x.RateCandidate(c), std::sqrt(1.0 - (54.0 / 9.0) / 254.0), 1e-12);
    EXPECT_LT(c.quality, 1.0);
}

TEST(RateCandidate, MeanMissingLengthPerGapIsNotTruncated) {
    // Ten dashes of 20 with gaps alternating 6 and 7: missing = 58 over 9 gaps and
    // L = 258. The mean missing length per gap is 58 / 9 = 6.44, a real quotient;
    // the coverage ratio 200 / (258 - 58) is 1.
    Page p(340, 40);
    int32_t x = 20;
    for (int32_t k = 0; k < 10; ++k) {
        HLine(p, x, x + 19, 15, 3);
        x += 20 + (k % 2 == 0 ? 6 : 7);
    }
    Built b(p);
    ASSERT_EQ(b.x.candidateCount, 1);
    LineCandidate& c = b.x.candidates[0];
    ASSERT_EQ(c.start, 20);
    ASSERT_EQ(c.end, 277);
    EXPECT_NEAR(b.x.RateCandidate(c), std::sqrt(1.0 - (58.0 / 9.0) / 258.0), 1e-12);
}

TEST(BuildLines, EachTestIsStrict) {
    // A bar 200 long (end - start = 199) and 3 thick that rates 1.0.
    struct Case {
        const char* name;
        int32_t minLength;
        double minQuality;
        int32_t maxWidth;
        int32_t lines;
    };
    const Case cases[] = {
        {"passes", 10, 0.8, 14, 1},
        {"width equal to the limit", 10, 0.8, 3, 0},
        {"width below the limit", 10, 0.8, 4, 1},
        {"length equal to minLength", 199, 0.8, 14, 0},
        {"length above minLength", 198, 0.8, 14, 1},
        {"quality equal to the limit", 10, 1.0, 14, 0},
        {"quality above the limit", 10, 0.999, 14, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Built b(Bar(200, 3));
        ASSERT_EQ(b.x.candidateCount, 1);
        EXPECT_EQ(b.x.BuildLines(b.image, c.minLength, c.minQuality, c.maxWidth), 0);
        EXPECT_EQ(b.x.lineCount, c.lines);
    }
    // Ten times the width counts as well: a bar 31 long of width 3 has
    // end - start = 30, not above 10 * 3.
    Built shortBar(Bar(31, 3));
    ASSERT_EQ(shortBar.x.candidateCount, 1);
    EXPECT_EQ(shortBar.x.BuildLines(shortBar.image, 10, 0.8, 14), 0);
    EXPECT_EQ(shortBar.x.lineCount, 0);
}

TEST(BuildLines, FillsTheLineFromItsCandidate) {
    Built b(Bar(200, 3));
    ASSERT_EQ(b.x.BuildLines(b.image, 10, 0.8, 14), 0);
    ASSERT_EQ(b.x.lineCount, 1);
    const FrameLine& l = b.x.lines[0];
    EXPECT_EQ(l.candidate, 0);
    EXPECT_EQ(l.x1, 20);
    EXPECT_EQ(l.x2, 219);
    EXPECT_EQ(l.y1, 16);
    EXPECT_EQ(l.y2, 16);
    EXPECT_DOUBLE_EQ(l.width, 3.0);
    EXPECT_DOUBLE_EQ(l.quality, 1.0);
    EXPECT_EQ(l.kind, 0);
    EXPECT_EQ(l.offSkew, 0);
    EXPECT_EQ(l.reliable, 0);
}

TEST(IsCluttered, CountsEmptyAndCrowdedPositions) {
    struct Case {
        const char* name;
        int32_t secondTop;  // a parallel bar; -1 for none
        bool blank;         // the candidate lies over white paper
        int32_t cluttered;
        int32_t secondLength = 200;  // columns of the parallel bar, from column 20
    };
    // The bar's centre is row 21 and its width 2: the side bands are rows 14..10
    // and 28..32. A parallel bar at rows 29..30 crowds every position. Crowding
    // alone rejects when 2 * crowded >= 2 * (end - start) = 398: all 200 positions
    // or all but one, not all but two.
    const Case cases[] = {
        {"lone bar", -1, false, 0},
        {"parallel bar in the side band", 29, false, 1},
        {"parallel bar beyond the side band", 36, false, 0},
        {"white paper", -1, true, 1},
        {"crowded at all positions but one", 29, false, 1, 199},
        {"crowded at all positions but two", 29, false, 0, 198},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page p(240, 60);
        HLine(p, 20, 219, 21, 2);
        if (c.secondTop >= 0) HLine(p, 20, 20 + c.secondLength - 1, c.secondTop, 2);
        Built b(p);
        int32_t k = 0;
        while (k < b.x.candidateCount && b.x.candidates[static_cast<size_t>(k)].crossStart != 21) ++k;
        ASSERT_LT(k, b.x.candidateCount);
        LineCandidate cand = b.x.candidates[static_cast<size_t>(k)];
        if (c.blank) {
            // The same fit moved 40 rows down, onto white paper.
            cand.sumC += 40.0 * cand.pointCount;
            cand.sumTC += 40.0 * cand.sumT;
        }
        EXPECT_EQ(b.x.IsCluttered(b.image, cand), c.cluttered);
    }
}

TEST(IsCluttered, NeverReadsBeyondThePage) {
    // A line on the first row and one on the last: the bands are clipped.
    Page p(240, 30);
    HLine(p, 20, 219, 0, 2);
    HLine(p, 20, 219, 28, 2);
    Built b(p);
    ASSERT_EQ(b.x.candidateCount, 2);
    for (int32_t i = 0; i < 2; ++i) {
        LineCandidate c = b.x.candidates[static_cast<size_t>(i)];
        EXPECT_EQ(b.x.IsCluttered(b.image, c), 0);
        // Far below the page the centre is clipped to the last row, where the
        // second bar lies: ink in the core, none beside it.
        c.sumC += 1000.0 * c.pointCount;
        c.sumTC += 1000.0 * c.sumT;
        EXPECT_EQ(b.x.IsCluttered(b.image, c), 0);
        // Far above it every band is empty.
        c.sumC -= 3000.0 * c.pointCount;
        c.sumTC -= 3000.0 * c.sumT;
        EXPECT_EQ(b.x.IsCluttered(b.image, c), 1);
    }
}

TEST(IsFalseLine, RejectsAShortStrokeOnACharacter) {
    // A 60-pixel stroke with a filled glyph hanging from it: one item whose
    // component is 60 x 31 and well filled. Accepted outright only when the item
    // has more fit points than 5 * L0 (rounded down to even).
    struct Case {
        int32_t minHor;
        int32_t rejected;
    };
    for (const Case& c : {Case{50, 1}, Case{5, 0}}) {
        SCOPED_TRACE(c.minHor);
        Page p(120, 70);
        HLine(p, 10, 69, 20, 3);
        p.FillRect(40, 23, 59, 50, fixtures::kTextInk);
        Built b(p, c.minHor);
        ASSERT_EQ(b.x.itemCount, 1);
        ASSERT_EQ(b.x.candidateCount, 1);
        LineCandidate cand = b.x.candidates[0];
        ASSERT_LE(cand.pointCount, 250);
        ASSERT_GT(cand.pointCount, 24);
        EXPECT_EQ(b.x.IsFalseLine(b.image, cand), c.rejected);
    }
}

TEST(IsFalseLine, ManyFitPointsAreNeverRejected) {
    // With L0 = 50 a candidate of more than 250 fit points skips the image test,
    // even with a crowding bar beside it.
    Page p(340, 60);
    HLine(p, 20, 319, 21, 2);
    HLine(p, 20, 319, 29, 2);
    Built b(p, 50);
    ASSERT_EQ(b.x.candidateCount, 2);
    LineCandidate c = b.x.candidates[0];
    ASSERT_GT(c.pointCount, 250);
    EXPECT_EQ(b.x.IsFalseLine(b.image, c), 0);
}

TEST(BuildLines, DropsLinesMoreThan45DegreesOffTheDirection) {
    // Two strokes 200 rows tall: one 40 degrees from vertical, one 50 degrees.
    // Each extractor keeps the one within 45 degrees of its own direction.
    Page p(600, 300);
    fixtures::Segment(p, 50, 50, 50 + 168, 250, 3, fixtures::kLineInk);   // atan(168 / 200) = 40 deg
    fixtures::Segment(p, 300, 50, 300 + 238, 250, 3, fixtures::kLineInk);  // atan(238 / 200) = 50 deg
    CRasterImage image = fixtures::ToRaster(p, 1);
    struct Case {
        int32_t direction;
        int32_t keptX1;
    };
    for (const Case& c : {Case{0, 50}, Case{1, 300}}) {
        SCOPED_TRACE(c.direction);
        CDirLine x;
        x.SetParameters(c.direction, fixtures::kPlainParams);
        ASSERT_EQ(x.Detect(image, 0, 0, 599, 299), ResultCode::kOk);
        ASSERT_EQ(x.lineCount, 1);
        EXPECT_NEAR(x.lines[0].x1, c.keptX1, 3);
    }
}

TEST(BuildLines, SortsAcrossTheDirectionWithTheFirstFoundAmongEqualKeys) {
    // Candidates come longest first: A (row 50), B (row 30), C (row 50, right of
    // A), D (row 10). The selection sort swaps D to the front and A behind C:
    // D, B, C, A. Among equal keys the sort is not stable.
    Page p(1000, 80);
    HLine(p, 10, 400, 49, 3);   // A
    HLine(p, 10, 350, 29, 3);   // B
    HLine(p, 600, 900, 49, 3);  // C
    HLine(p, 450, 700, 9, 3);   // D
    CRasterImage image = fixtures::ToRaster(p, 1);
    CDirLine x;
    x.SetParameters(1, fixtures::kPlainParams);
    ASSERT_EQ(x.Detect(image, 0, 0, 999, 79), ResultCode::kOk);
    ASSERT_EQ(x.lineCount, 4);
    const int32_t expectedX1[] = {450, 10, 600, 10};
    const int32_t expectedY1[] = {10, 30, 50, 50};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(x.lines[static_cast<size_t>(i)].x1, expectedX1[i], 1);
        EXPECT_EQ(x.lines[static_cast<size_t>(i)].y1, expectedY1[i]);
    }
    EXPECT_EQ(x.lines[3].candidate, 0);  // A was the first candidate
}

}  // namespace

namespace {

TEST(RateCandidate, ChainAcrossTwoStripsReadsEachItemInItsOwnTree) {
    // A line on row 405 belongs to strip 0 only, one on row 415 to strip 1 only
    // (the overlap middle is row 410). Merging the two partly overlapping lines
    // joins an item of strip 1 into a candidate of strip 0. Rating the joined
    // candidate reads each item's runs in the tree of its own strip, and the gap
    // measure between items of two trees reports no connection.
    Page p(400, 1000);
    HLine(p, 20, 200, 404, 3);
    HLine(p, 150, 330, 414, 3);
    CRasterImage image = fixtures::ToRaster(p, 1);
    CDirLine x;
    x.SetParameters(1, fixtures::kPlainParams);
    ASSERT_EQ(x.Detect(image, 0, 0, 399, 999), ResultCode::kOk);
    ASSERT_EQ(x.lineCount, 2);
    const int32_t ca = x.lines[0].candidate;
    const int32_t cb = x.lines[1].candidate;
    const int32_t itemA = x.candidates[static_cast<size_t>(ca)].firstItem;
    const int32_t itemB = x.candidates[static_cast<size_t>(cb)].firstItem;
    ASSERT_EQ(x.StripOfItem(itemA), 0);
    ASSERT_EQ(x.StripOfItem(itemB), 1);
    ASSERT_EQ(x.MergeLines(0, 1, 1), 0);
    ASSERT_EQ(x.lineCount, 1);
    LineCandidate& c = x.candidates[static_cast<size_t>(ca)];
    ASSERT_EQ(c.lastItem, itemB);
    EXPECT_EQ(x.lines[0].x2, 330);
    int32_t thickness = 7;
    int32_t uncovered = 9;
    EXPECT_EQ(x.MeasureItemGap(itemA, itemB, thickness, uncovered), 0);
    EXPECT_EQ(thickness, 7);
    EXPECT_EQ(uncovered, 9);
    // Both rows hold straight runs: the linearity of the joined chain is high, and
    // the rating is a finite number.
    const double q = x.RateCandidate(c);
    EXPECT_TRUE(std::isfinite(q));
    EXPECT_GT(c.linearity, 0.9);
}

}  // namespace

TEST(RateCandidate, KeptItemPointsRateAsTheWalkThroughTheRuns) {
    // A form with text: every candidate rates the same, bit for bit, from the
    // points kept when its items were fitted and from a walk through the runs.
    Built b(fixtures::DrawForm(fixtures::SmallFormLayout()));
    ASSERT_GT(b.x.candidateCount, 10);
    ASSERT_FALSE(b.x.itemPoints.empty());
    std::vector<double> kept;
    for (int32_t k = 0; k < b.x.candidateCount; ++k) kept.push_back(b.x.RateCandidate(b.x.candidates[static_cast<size_t>(k)]));
    b.x.pointsOfItem.clear();
    for (int32_t k = 0; k < b.x.candidateCount; ++k) {
        SCOPED_TRACE(k);
        const double walked = b.x.RateCandidate(b.x.candidates[static_cast<size_t>(k)]);
        EXPECT_EQ(std::memcmp(&walked, &kept[static_cast<size_t>(k)], sizeof walked), 0);
    }
}
