// Line merging: runs in a gap, the search window of extension, the fusion of
// duplicates in the line set and the merge of two lines.
#include <gtest/gtest.h>

#include <vector>

#include "dirline/dir_line.h"
#include "fixtures/dirline_strip.h"
#include "fixtures/page_drawing.h"

namespace {

using fixtures::HLine;
using fixtures::Page;

FrameLine Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double width = 2.0, int32_t kind = 0,
               int32_t candidate = -1) {
    FrameLine l{};
    l.candidate = candidate;
    l.kind = kind;
    l.x1 = x1;
    l.y1 = y1;
    l.x2 = x2;
    l.y2 = y2;
    l.angle = LineAngle(x1, y1, x2, y2);
    l.width = width;
    l.quality = 1.0;
    return l;
}

void SetLines(CDirLine& x, int32_t direction, const std::vector<FrameLine>& set) {
    x.SetParameters(direction, fixtures::kPlainParams);
    x.lines = set;
    x.lines.resize(set.size() + 50);
    x.lineCount = static_cast<int32_t>(set.size());
}

TEST(MergeOverlapping, ToleranceIsStrictForHorizontalAndInclusiveForVertical) {
    struct Case {
        const char* name;
        int32_t direction;
        FrameLine j;
        FrameLine g;
        int32_t count;
    };
    // Width 2: T = 0.5 * 2 + 3 = 4 for horizontal lines, 2 + 3 = 5 for vertical.
    const Case cases[] = {
        // The covering line rises by 1 over 1000: 3.9 and 3.1 rows from the ends.
        {"horizontal 3.9 off", 1, Line(0, 0, 1000, 1), Line(100, 4, 900, 4), 1},
        {"horizontal 4.0 off", 1, Line(0, 0, 1000, 0), Line(100, 4, 900, 4), 2},
        {"vertical 5.0 off", 0, Line(0, 0, 0, 1000), Line(5, 100, 5, 900), 1},
        {"vertical 6.0 off", 0, Line(0, 0, 0, 1000), Line(6, 100, 6, 900), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDirLine x;
        SetLines(x, c.direction, {c.j, c.g});
        x.MergeOverlapping();
        EXPECT_EQ(x.lineCount, c.count);
        EXPECT_EQ(x.lines[0].x1, c.j.x1);
    }
}

TEST(MergeOverlapping, LinesMoreThanOneAndAHalfDegreesApartStay) {
    struct Case {
        int32_t rise;  // over 100 columns
        int32_t count;
    };
    // atan(2 / 100) = 1.15 degrees is fused; atan(3 / 100) = 1.72 degrees is not,
    // although 3 rows lie within the tolerance of 4.
    for (const Case& c : {Case{2, 1}, Case{3, 2}}) {
        SCOPED_TRACE(c.rise);
        CDirLine x;
        SetLines(x, 1, {Line(0, 0, 100, 0), Line(0, 0, 100, -c.rise)});
        x.MergeOverlapping();
        EXPECT_EQ(x.lineCount, c.count);
    }
}

TEST(MergeOverlapping, LinesMustShareSixPositions) {
    // Lines without candidates of kind 3 are merged by their end points.
    struct Case {
        int32_t gStart;
        int32_t count;
    };
    for (const Case& c : {Case{95, 1}, Case{96, 2}}) {
        SCOPED_TRACE(c.gStart);
        CDirLine x;
        SetLines(x, 1, {Line(0, 0, 100, 0, 2.0, 3), Line(c.gStart, 0, 200, 0, 2.0, 3)});
        x.MergeOverlapping();
        ASSERT_EQ(x.lineCount, c.count);
        EXPECT_EQ(x.lines[0].x2, c.count == 1 ? 200 : 100);
    }
}

TEST(MergeOverlapping, CoveredDuplicatesAreDropped) {
    // The first line covers a later one: the later one goes.
    CDirLine first;
    SetLines(first, 1, {Line(0, 10, 500, 10), Line(0, 50, 500, 50), Line(2, 11, 498, 11)});
    first.MergeOverlapping();
    ASSERT_EQ(first.lineCount, 2);
    EXPECT_EQ(first.lines[0].x2, 500);
    EXPECT_EQ(first.lines[1].y1, 50);
    // A later line covers the first: it takes the first one's place.
    CDirLine later;
    SetLines(later, 1, {Line(10, 10, 400, 10), Line(0, 50, 500, 50), Line(8, 10, 500, 10)});
    later.MergeOverlapping();
    ASSERT_EQ(later.lineCount, 2);
    EXPECT_EQ(later.lines[0].x1, 8);
    EXPECT_EQ(later.lines[0].x2, 500);
    EXPECT_EQ(later.lines[1].y1, 50);
}

TEST(MergeOverlapping, RefusedMergeEndsTheScan) {
    // Two partly overlapping lines without candidates that are not of kind 3:
    // MergeLines refuses them and the scan moves on instead of retrying.
    CDirLine x;
    SetLines(x, 1, {Line(0, 0, 100, 0), Line(50, 0, 200, 0)});
    x.MergeOverlapping();
    EXPECT_EQ(x.lineCount, 2);
}

TEST(MergeLines, RefusesBadIndicesAndLinesWithoutCandidateOfAnotherKind) {
    CDirLine x;
    SetLines(x, 1, {Line(0, 0, 100, 0, 2.0, 3), Line(50, 0, 200, 0, 2.0, 0)});
    EXPECT_EQ(x.MergeLines(0, 2, 1), -1);
    EXPECT_EQ(x.MergeLines(-1, 1, 1), -1);
    EXPECT_EQ(x.MergeLines(0, 0, 1), -1);  // a line is never merged into itself
    EXPECT_EQ(x.MergeLines(0, 1, 1), -1);  // line 1 has no candidate and kind 0
    EXPECT_EQ(x.lineCount, 2);
    EXPECT_EQ(x.lines[0].x2, 100);
}

TEST(MergeLines, LinesWithoutCandidateTakeTheUnion) {
    CDirLine x;
    FrameLine b = Line(0, 7, 80, 7, 4.0, 3);
    b.quality = 0.5;
    SetLines(x, 1, {Line(10, 5, 100, 6, 2.0, 3), b});
    ASSERT_EQ(x.MergeLines(0, 1, 1), 0);
    ASSERT_EQ(x.lineCount, 1);
    const FrameLine& a = x.lines[0];
    EXPECT_EQ(a.x1, 0);  // B's end point 1 lies further out
    EXPECT_EQ(a.y1, 7);
    EXPECT_EQ(a.x2, 100);  // A's end point 2 does
    EXPECT_EQ(a.y2, 6);
    EXPECT_DOUBLE_EQ(a.angle, LineAngle(0, 7, 100, 6));
    EXPECT_DOUBLE_EQ(a.width, 4.0);
    EXPECT_DOUBLE_EQ(a.quality, 0.5);
    EXPECT_EQ(a.kind, 3);
    EXPECT_EQ(a.candidate, -1);
    // Without removal both lines stay.
    CDirLine y;
    SetLines(y, 1, {Line(10, 5, 100, 6, 2.0, 3), b});
    ASSERT_EQ(y.MergeLines(0, 1, 0), 0);
    EXPECT_EQ(y.lineCount, 2);
}

// Item of a hand-made item array with its points on row c.
ChainItem FlatItem(int32_t t0, int32_t t1, double c) {
    ChainItem it{};
    it.prevItem = -1;
    it.nextItem = -1;
    it.start = t0;
    it.end = t1;
    it.runCount = t1 - t0 + 1;
    it.pointCount = it.runCount;
    it.width = 2.0;
    it.linearity = 1.0;
    for (int32_t t = t0; t <= t1; ++t) {
        it.sumT += t;
        it.sumTT += static_cast<double>(t) * t;
        it.sumC += c;
        it.sumTC += t * c;
    }
    it.crossStart = static_cast<int32_t>(c);
    it.crossEnd = static_cast<int32_t>(c);
    return it;
}

// Three candidates on row 5: 0..100, 50..200 and 20..80, and lines from them.
struct WithCandidates {
    CDirLine x;
    explicit WithCandidates(int32_t direction) {
        x.SetParameters(direction, fixtures::kPlainParams);
        x.items = {FlatItem(0, 100, 5.0), FlatItem(50, 200, 5.0), FlatItem(20, 80, 5.0)};
        x.itemCount = 3;
        x.candidates.resize(10);
        for (int32_t i = 0; i < 3; ++i) {
            x.CandidateFromItem(x.candidates[static_cast<size_t>(i)], x.items[static_cast<size_t>(i)], i);
            ++x.candidateCount;
        }
        x.lines.resize(10);
    }
    void Use(std::vector<int32_t> cands) {
        x.lineCount = 0;
        for (int32_t c : cands) {
            FrameLine& l = x.lines[static_cast<size_t>(x.lineCount++)];
            x.FillLine(l, x.candidates[static_cast<size_t>(c)]);
            l.candidate = c;
            l.kind = 5;  // shows whether the line was rebuilt
        }
    }
};

TEST(MergeLines, ALineInsideTheOtherTakesIt) {
    WithCandidates w(1);
    w.Use({2, 0});
    ASSERT_EQ(w.x.MergeLines(0, 1, 1), 0);
    ASSERT_EQ(w.x.lineCount, 1);
    EXPECT_EQ(w.x.lines[0].candidate, 0);
    EXPECT_EQ(w.x.lines[0].x1, 0);
    EXPECT_EQ(w.x.lines[0].x2, 100);
    EXPECT_EQ(w.x.lines[0].kind, 0);  // rebuilt from B's candidate
}

TEST(MergeLines, ALineCoveringTheOtherIsRebuiltOnlyWhenHorizontal) {
    struct Case {
        int32_t direction;
        int32_t kind;
    };
    for (const Case& c : {Case{1, 0}, Case{0, 5}}) {
        SCOPED_TRACE(c.direction);
        WithCandidates w(c.direction);
        w.Use({0, 2});
        ASSERT_EQ(w.x.MergeLines(0, 1, 1), 0);
        ASSERT_EQ(w.x.lineCount, 1);
        EXPECT_EQ(w.x.lines[0].candidate, 0);
        EXPECT_EQ(w.x.lines[0].kind, c.kind);
        EXPECT_EQ(w.x.candidates[0].end, 100);
    }
}

TEST(MergeLines, PartlyOverlappingLinesJoinTheirCandidates) {
    WithCandidates w(1);
    w.Use({0, 1});
    ASSERT_EQ(w.x.MergeLines(0, 1, 1), 0);
    ASSERT_EQ(w.x.lineCount, 1);
    const FrameLine& a = w.x.lines[0];
    EXPECT_EQ(a.candidate, 0);
    EXPECT_EQ(a.x1, 0);
    EXPECT_EQ(a.x2, 200);
    EXPECT_EQ(a.y1, 5);
    EXPECT_EQ(a.kind, 0);
    EXPECT_EQ(w.x.candidates[0].lastItem, 1);
    EXPECT_EQ(w.x.items[0].nextItem, 1);
    EXPECT_EQ(w.x.items[1].prevItem, 0);
    // Vertical lines are joined and rebuilt the same way.
    WithCandidates v(0);
    v.Use({0, 1});
    ASSERT_EQ(v.x.MergeLines(0, 1, 1), 0);
    EXPECT_EQ(v.x.lines[0].y1, 0);
    EXPECT_EQ(v.x.lines[0].y2, 200);
    EXPECT_EQ(v.x.lines[0].x1, 5);
}

TEST(CountGapRuns, CountsTheRunsOnTheCandidatesPath) {
    // Bars on rows 10..12 (centre 11, width 3, so runs within 11 +- 3 count).
    // In the gap: column 65 a run on row 9 (counted), 66 rows 15..20 (beyond),
    // 67 rows 2..7 (before), 68 rows 13..14 (counted), 70 rows 8 and 14 (both).
    Page p(160, 30);
    HLine(p, 10, 59, 10, 3);
    HLine(p, 80, 119, 10, 3);
    fixtures::VLine(p, 65, 9, 9, 1);
    fixtures::VLine(p, 66, 15, 20, 1);
    fixtures::VLine(p, 67, 2, 7, 1);
    fixtures::VLine(p, 68, 13, 14, 1);
    fixtures::VLine(p, 70, 8, 8, 1);
    fixtures::VLine(p, 70, 14, 14, 1);
    CRasterImage image = fixtures::ToRaster(p, 1);
    CDirLine x;
    ASSERT_EQ(fixtures::ScanWholePage(x, image, 1), ResultCode::kOk);
    ASSERT_EQ(x.itemCount, 2);
    LineCandidate a{};
    LineCandidate b{};
    x.CandidateFromItem(a, x.items[0], 0);
    x.CandidateFromItem(b, x.items[1], 1);
    int32_t thick = 0;
    EXPECT_EQ(x.CountGapRuns(a, x.items[1], thick), 4);
    EXPECT_EQ(thick, 2);
    EXPECT_EQ(x.CountGapRuns(b, x.items[0], thick), 4);
    EXPECT_EQ(thick, 2);
    EXPECT_EQ(x.CountGapRuns(a, x.items[0], thick), 0);  // no gap
    EXPECT_EQ(thick, -1);
}

TEST(ExtendBackward, SearchesAsFarAsTheMinimumHorizontalLength) {
    // A short bar, 25 white columns, a long bar. The long bar's candidate looks
    // back as far as MinHor when it is known, else 2 * length + 2 clamped to 80.
    struct Case {
        int32_t minHor;
        int32_t candidates;
    };
    for (const Case& c : {Case{0, 1}, Case{20, 2}, Case{26, 1}}) {
        SCOPED_TRACE(c.minHor);
        Page p(220, 30);
        HLine(p, 10, 59, 10, 3);
        HLine(p, 85, 184, 10, 3);
        CRasterImage image = fixtures::ToRaster(p, 1);
        DirLineParams params = fixtures::kPlainParams;
        params.maxGap = 40;  // lets the empty gap of 25 pass
        CDirLine x;
        ASSERT_EQ(fixtures::ScanWholePage(x, image, 1, params), ResultCode::kOk);
        x.minHorLength = c.minHor;
        ASSERT_EQ(x.FormCandidates(), 0);
        EXPECT_EQ(x.candidateCount, c.candidates);
    }
}

TEST(MergeOverlapping, LineOnTheMiddleOfAStripOverlapIsFoundOnce) {
    // Strips 0 (rows 0..420) and 1 (rows 400..820) share rows 400..420. A line
    // centred on row 410 stays in both strips and the two copies are fused; one
    // on row 409 belongs to strip 0 alone, one on row 411 to strip 1 alone.
    struct Case {
        int32_t centre;
        int32_t candidates;
    };
    for (const Case& c : {Case{410, 2}, Case{409, 1}, Case{411, 1}}) {
        SCOPED_TRACE(c.centre);
        Page p(300, 1000);
        HLine(p, 20, 279, c.centre - 1, 3);
        CRasterImage image = fixtures::ToRaster(p, 1);
        CDirLine x;
        x.SetParameters(1, fixtures::kPlainParams);
        ASSERT_EQ(x.Detect(image, 0, 0, 299, 999), ResultCode::kOk);
        EXPECT_EQ(x.candidateCount, c.candidates);
        ASSERT_EQ(x.lineCount, 1);
        EXPECT_EQ(x.lines[0].y1, c.centre);
        EXPECT_EQ(x.lines[0].x1, 20);
        EXPECT_EQ(x.lines[0].x2, 279);
    }
}

}  // namespace
