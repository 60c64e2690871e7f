// Candidate formation: free items become candidates longest first, extension joins
// the items that continue them across gaps, candidates in a strip overlap are
// dropped; join costs, joins, lookups and the size estimate.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dirline/dir_line.h"
#include "dirline/process_state.h"
#include "fixtures/dirline_strip.h"
#include "fixtures/page_drawing.h"

namespace {

using fixtures::HLine;
using fixtures::Page;

// Candidates of a horizontal extractor over the whole page as one strip.
struct Formed {
    CDirLine x;
    CRasterImage image;
    ResultCode scan = ResultCode::kOk;
    int32_t result = 0;
    explicit Formed(const Page& p) : image(fixtures::ToRaster(p, 1)) {
        scan = fixtures::ScanWholePage(x, image, 1);
        result = x.FormCandidates();
    }
};

TEST(FormCandidates, StripWithoutItemsLeavesCandidatesAlone) {
    Page p(120, 40);
    HLine(p, 10, 11, 10, 1);  // a 2-run speck, filtered out as a chain
    Formed f(p);
    ASSERT_EQ(f.scan, ResultCode::kOk);
    EXPECT_EQ(f.x.itemCount, 0);
    EXPECT_EQ(f.result, -1);
    EXPECT_EQ(f.x.candidateCount, 0);
}

TEST(FormCandidates, LoneItemStaysACandidateOnlyWhenLongEnough) {
    struct Case {
        const char* name;
        int32_t length;  // columns of the bar
        int32_t candidates;
        int32_t link;
    };
    // end - start = length - 1 must reach 30.
    const Case cases[] = {{"forty", 41, 1, -2}, {"thirty", 31, 1, -2}, {"twenty-nine", 30, 0, -1}, {"twenty", 21, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page p(200, 40);
        HLine(p, 20, 20 + c.length - 1, 15, 3);
        Formed f(p);
        ASSERT_EQ(f.scan, ResultCode::kOk);
        ASSERT_EQ(f.x.itemCount, 1);
        EXPECT_EQ(f.result, 0);
        EXPECT_EQ(f.x.candidateCount, c.candidates);
        EXPECT_EQ(f.x.items[0].prevItem, c.link);
        EXPECT_EQ(f.x.items[0].nextItem, c.link);
        if (c.candidates == 1) {
            EXPECT_EQ(f.x.candidates[0].start, 20);
            EXPECT_EQ(f.x.candidates[0].end, 20 + c.length - 1);
            EXPECT_EQ(f.x.candidates[0].crossStart, 16);
            EXPECT_EQ(f.x.CandidateOfItem(0), 0);  // a -2 item finds its own candidate
        }
    }
}

TEST(FormCandidates, LongestItemsComeFirstAndEqualLengthsFromTheLastItem) {
    // Items are numbered by the column of their first run, then by row: the 60-long
    // bars on rows 10 and 30 are items 0 and 1, the 100-long bar starting later is
    // item 2. Longest first gives item 2; the two equal lengths share one bucket,
    // which lists the higher item index first.
    Page p(300, 50);
    HLine(p, 10, 69, 9, 3);    // item 0, centre row 10
    HLine(p, 10, 69, 29, 3);   // item 1, centre row 30
    HLine(p, 150, 249, 39, 3);  // item 2, centre row 40
    Formed f(p);
    ASSERT_EQ(f.scan, ResultCode::kOk);
    ASSERT_EQ(f.x.itemCount, 3);
    ASSERT_EQ(f.x.candidateCount, 3);
    EXPECT_EQ(f.x.candidates[0].firstItem, 2);
    EXPECT_EQ(f.x.candidates[1].firstItem, 1);
    EXPECT_EQ(f.x.candidates[2].firstItem, 0);
    EXPECT_EQ(f.x.candidates[1].crossStart, 30);
}

TEST(FormCandidates, EmptyGapIsBridgedBelowMaxGap) {
    struct Case {
        int32_t gap;  // white columns between the pieces
        int32_t candidates;
    };
    // With MaxGap 15 an empty gap of 14 is bridged by the rule "n <= 1 and u < MaxGap".
    for (const Case& c : {Case{3, 1}, Case{14, 1}, Case{15, 2}, Case{30, 2}}) {
        SCOPED_TRACE(c.gap);
        Page p(300, 40);
        HLine(p, 10, 109, 15, 3);
        HLine(p, 110 + c.gap, 169 + c.gap, 15, 3);
        Formed f(p);
        ASSERT_EQ(f.scan, ResultCode::kOk);
        ASSERT_EQ(f.x.itemCount, 2);
        ASSERT_EQ(f.x.candidateCount, c.candidates);
        if (c.candidates == 1) {
            const LineCandidate& k = f.x.candidates[0];
            EXPECT_EQ(k.start, 10);
            EXPECT_EQ(k.end, 169 + c.gap);
            EXPECT_EQ(k.firstItem, 0);
            EXPECT_EQ(k.lastItem, 1);
            EXPECT_EQ(k.pointCount, 98 + 58);
            EXPECT_EQ(f.x.items[0].nextItem, 1);
            EXPECT_EQ(f.x.items[1].prevItem, 0);
            EXPECT_EQ(f.x.items[0].prevItem, -1);
            EXPECT_EQ(f.x.items[1].nextItem, -1);
        }
    }
}

TEST(FormCandidates, GapFullOfStrayRunsIsBridgedByTheRunCount) {
    // A bar (rows 10..12) broken for 20 columns. In the gap, columns hold 7-pixel
    // runs alternately above and below the line's path: none touches the bar or each
    // other, but each lies within the path's reach (centre 11 +- 3). With 19 such
    // columns u - n = 1 joins; with 18 the runs are too thick (7 >= 2w) for the
    // third rule and the pieces stay apart.
    for (int32_t filled : {19, 18}) {
        SCOPED_TRACE(filled);
        Page p(300, 40);
        HLine(p, 10, 109, 10, 3);
        HLine(p, 130, 189, 10, 3);
        int32_t placed = 0;
        for (int32_t x = 110; x < 130 && placed < filled; ++x) {
            if (x == 120 || (filled == 18 && x == 121)) continue;  // the empty columns
            const int32_t y0 = (x % 2 == 0) ? 2 : 14;
            fixtures::VLine(p, x, y0, y0 + 6, 1);
            ++placed;
        }
        Formed f(p);
        ASSERT_EQ(f.scan, ResultCode::kOk);
        ASSERT_EQ(f.x.itemCount, 2);
        EXPECT_EQ(f.x.candidateCount, filled == 19 ? 1 : 2);
    }
}

TEST(FormCandidates, ThickItemIsNeverJoinedToAThinCandidate) {
    // A thin bar (3 rows) and, 5 columns on, a shorter collinear bar. A bar 9 rows
    // thick (more than 8 and more than twice 3) stays apart; one 6 rows thick joins.
    struct Case {
        int32_t width;
        int32_t top;
        int32_t candidates;
    };
    for (const Case& c : {Case{9, 7, 2}, Case{6, 8, 1}}) {
        SCOPED_TRACE(c.width);
        Page p(400, 40);
        HLine(p, 10, 209, 10, 3);
        HLine(p, 215, 314, c.top, c.width);
        Formed f(p);
        ASSERT_EQ(f.scan, ResultCode::kOk);
        ASSERT_EQ(f.x.itemCount, 2);
        EXPECT_EQ(f.x.candidateCount, c.candidates);
    }
}

TEST(FormCandidates, CandidatesInAStripOverlapBelongToOneStrip) {
    // Strip 1 of 3 covers rows 400..820 of a 1300-row area. A line whose centre lies
    // before row 410 belongs to strip 0, one after row 810 to strip 2. The first and
    // the last strip keep their borders.
    struct Case {
        const char* name;
        int32_t centre;
        int32_t strip;
        int32_t kept;
    };
    const Case cases[] = {{"leading 405", 405, 1, 0}, {"leading middle 410", 410, 1, 1},
                          {"trailing 811", 811, 1, 0}, {"trailing middle 810", 810, 1, 1},
                          {"first strip 405", 405, 0, 1}, {"last strip 811", 811, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page p(200, 1300);
        HLine(p, 20, 150, c.centre - 1, 3);
        CRasterImage image = fixtures::ToRaster(p, 1);
        CDirLine x;
        ASSERT_EQ(fixtures::ScanOneStrip(x, image, 1, 0, 400, 199, 820, fixtures::kPlainParams, c.strip, 3), ResultCode::kOk);
        ASSERT_EQ(x.itemCount, 1);
        EXPECT_EQ(x.FormCandidates(), 0);
        EXPECT_EQ(x.candidateCount, c.kept);
    }
}

// Two separate collinear bars A (columns 10..59) and B, as candidates.
Page TwoBarPage(int32_t bStart, int32_t bTop) {
    Page p(200, 40);
    HLine(p, 10, 59, 10, 3);
    HLine(p, bStart, bStart + 39, bTop, 3);
    return p;
}

struct TwoBars {
    CDirLine x;
    CRasterImage image;
    LineCandidate a{};
    LineCandidate b{};
    TwoBars(int32_t bStart, int32_t bTop) : image(fixtures::ToRaster(TwoBarPage(bStart, bTop), 1)) {
        EXPECT_EQ(fixtures::ScanWholePage(x, image, 1), ResultCode::kOk);
        EXPECT_EQ(x.itemCount, 2);
        if (x.itemCount < 2) return;
        x.CandidateFromItem(a, x.items[0], 0);
        x.CandidateFromItem(b, x.items[1], 1);
    }
};

TEST(JoinCost, IsTheMeanSquaredOffsetPlusTheGap) {
    // B starts 4 after A's end: 3 white columns, every centre on A's fit.
    TwoBars t(63, 10);
    EXPECT_DOUBLE_EQ(t.x.JoinCost(t.a, t.b, 1e100), 3.0);
    // Walking backwards from A to a B before it gives the same gap.
    EXPECT_DOUBLE_EQ(t.x.JoinCost(t.b, t.a, 1e100), 3.0);
    EXPECT_EQ(t.x.JoinCost(t.a, t.a, 1e100), kInfiniteCost);  // overlapping along t
}

TEST(JoinCost, GivesUpOnceTheSumExceedsTheBound) {
    TwoBars t(63, 12);  // B two rows off: 38 counted runs of 4 each, sum 152
    // The bound applies to the sum over B's length of 40: 40 * 3 = 120 < 152.
    EXPECT_EQ(t.x.JoinCost(t.a, t.b, 3.0), kInfiniteCost);
    EXPECT_DOUBLE_EQ(t.x.JoinCost(t.a, t.b, 5.0), 4.0 + 3.0);
}

TEST(JoinCost, ItemWithoutCountedRunsIsInfinite) {
    Page p(200, 40);
    HLine(p, 10, 59, 10, 3);
    HLine(p, 70, 71, 10, 3);  // two runs, both ends: both excluded
    DirLineParams params = fixtures::kPlainParams;
    params.filterSmallDscc = 0;
    CRasterImage image = fixtures::ToRaster(p, 1);
    CDirLine x;
    ASSERT_EQ(fixtures::ScanWholePage(x, image, 1, params), ResultCode::kOk);
    ASSERT_EQ(x.itemCount, 2);
    LineCandidate a{};
    LineCandidate b{};
    x.CandidateFromItem(a, x.items[0], 0);
    x.CandidateFromItem(b, x.items[1], 1);
    EXPECT_EQ(x.JoinCost(a, b, 1e100), kInfiniteCost);
}

TEST(ItemJoinCost, LinkedItemHeldByNoCandidateCostsInfinity) {
    // Two bridged pieces form one candidate; a third bar elsewhere is another.
    // Deleting the first candidate leaves its items linked but held by none.
    Page p(300, 60);
    HLine(p, 10, 109, 15, 3);
    HLine(p, 115, 174, 15, 3);
    HLine(p, 10, 99, 45, 3);
    Formed f(p);
    ASSERT_EQ(f.scan, ResultCode::kOk);
    ASSERT_EQ(f.x.itemCount, 3);
    ASSERT_EQ(f.x.candidateCount, 2);
    const int32_t head = f.x.candidates[0].firstItem;
    const int32_t tail = f.x.candidates[0].lastItem;
    ASSERT_NE(head, tail);
    ASSERT_EQ(f.x.items[static_cast<size_t>(head)].nextItem, tail);
    ASSERT_EQ(f.x.RemoveCandidate(0), 0);
    ASSERT_EQ(f.x.candidateCount, 1);
    EXPECT_EQ(f.x.CandidateOfItem(head), -1);
    EXPECT_EQ(f.x.ItemJoinCost(0, head, 1e100), kInfiniteCost);
    EXPECT_EQ(f.x.ItemJoinCost(0, tail, 1e100), kInfiniteCost);
    EXPECT_EQ(f.x.JoinItem(0, tail), -2);
    // Out-of-range arguments.
    EXPECT_EQ(f.x.ItemJoinCost(1, head, 1e100), kInfiniteCost);
    EXPECT_EQ(f.x.ItemJoinCost(0, f.x.itemCount, 1e100), kInfiniteCost);
    EXPECT_EQ(f.x.ItemJoinCost(0, -1, 1e100), kInfiniteCost);
}

TEST(JoinItem, RefusesBadIndicesAndItemsInsideAChain) {
    Page p(400, 60);
    HLine(p, 10, 109, 15, 3);
    HLine(p, 115, 174, 15, 3);
    HLine(p, 180, 239, 15, 3);
    HLine(p, 10, 99, 45, 3);
    Formed f(p);
    ASSERT_EQ(f.scan, ResultCode::kOk);
    ASSERT_EQ(f.x.candidateCount, 2);
    const LineCandidate chain = f.x.candidates[0];
    ASSERT_EQ(chain.start, 10);
    ASSERT_EQ(chain.end, 239);
    const int32_t middle = f.x.items[static_cast<size_t>(chain.firstItem)].nextItem;
    ASSERT_GE(middle, 0);
    EXPECT_EQ(f.x.JoinItem(1, middle), -1);
    EXPECT_EQ(f.x.JoinItem(-1, 0), -1);
    EXPECT_EQ(f.x.JoinItem(2, 0), -1);
    EXPECT_EQ(f.x.JoinItem(0, f.x.itemCount), -1);
    EXPECT_EQ(f.x.CandidateOfItem(middle), 0);
    EXPECT_EQ(f.x.CandidateOfItem(-5), -1);
}

// Item i of a hand-made item array: points on the row c, from t0 to t1.
ChainItem FlatItem(int32_t t0, int32_t t1, int32_t points, double width, double c) {
    ChainItem it{};
    it.prevItem = -1;
    it.nextItem = -1;
    it.start = t0;
    it.end = t1;
    it.runCount = t1 - t0 + 1;
    it.pointCount = points;
    it.width = width;
    it.linearity = 1.0;
    // points spread evenly over the item
    for (int32_t k = 0; k < points; ++k) {
        const double t = t0 + (t1 - t0) * (k + 0.5) / points;
        it.sumT += t;
        it.sumTT += t * t;
        it.sumC += c;
        it.sumTC += t * c;
    }
    it.crossStart = static_cast<int32_t>(c);
    it.crossEnd = static_cast<int32_t>(c);
    return it;
}

struct HandItems {
    CDirLine x;
    explicit HandItems(const std::vector<ChainItem>& its) {
        x.SetParameters(1, fixtures::kPlainParams);
        x.items = its;
        x.itemCount = static_cast<int32_t>(its.size());
        x.candidates.resize(10);
        for (int32_t i = 0; i < x.itemCount; ++i) {
            x.CandidateFromItem(x.candidates[static_cast<size_t>(i)], x.items[static_cast<size_t>(i)], i);
            ++x.candidateCount;
        }
    }
};

TEST(JoinCandidates, AddsTheFitsAndWeighsTheWidths) {
    HandItems h({FlatItem(0, 50, 10, 2.0, 5.0), FlatItem(60, 100, 30, 4.0, 7.0)});
    LineCandidate& a = h.x.candidates[0];
    ASSERT_EQ(h.x.JoinCandidates(a, h.x.candidates[1]), 0);
    EXPECT_EQ(a.lastItem, 1);
    EXPECT_EQ(a.end, 100);
    EXPECT_EQ(a.pointCount, 40);
    EXPECT_DOUBLE_EQ(a.width, (30 * 4.0 + 10 * 2.0) / 40);
    EXPECT_EQ(h.x.items[0].nextItem, 1);
    EXPECT_EQ(h.x.items[1].prevItem, 0);
    // The refit runs through both rows: c grows from about 5 to about 7.
    EXPECT_EQ(a.crossStart, static_cast<int32_t>(FitCrossAt(a, 0)));
    EXPECT_EQ(a.crossEnd, static_cast<int32_t>(FitCrossAt(a, 100)));
    EXPECT_LT(a.crossStart, a.crossEnd);
    // B itself is unchanged and stays.
    EXPECT_EQ(h.x.candidates[1].firstItem, 1);
    EXPECT_EQ(h.x.candidateCount, 2);
}

TEST(JoinCandidates, JoinsBeforeAndRefusesWhatLiesWithin) {
    HandItems h({FlatItem(60, 100, 30, 4.0, 7.0), FlatItem(0, 50, 10, 2.0, 5.0), FlatItem(70, 90, 5, 2.0, 7.0)});
    LineCandidate a = h.x.candidates[0];
    EXPECT_EQ(h.x.JoinCandidates(a, h.x.candidates[2]), -1);  // within A along t
    EXPECT_EQ(h.x.JoinCandidates(a, a), -1);
    ASSERT_EQ(h.x.JoinCandidates(a, h.x.candidates[1]), 0);  // B before A
    EXPECT_EQ(a.firstItem, 1);
    EXPECT_EQ(a.start, 0);
    EXPECT_EQ(h.x.items[1].nextItem, 0);
    EXPECT_EQ(h.x.items[0].prevItem, 1);
}

TEST(JoinCandidates, WithoutPointsOnEitherSideKeepsTheWidth) {
    // The weighted mean has no weights: the width stays instead of becoming NaN.
    HandItems h({FlatItem(0, 1, 0, 3.0, 5.0), FlatItem(5, 6, 0, 3.5, 5.0)});
    LineCandidate& a = h.x.candidates[0];
    ASSERT_EQ(h.x.JoinCandidates(a, h.x.candidates[1]), 0);
    EXPECT_DOUBLE_EQ(a.width, 3.0);
    EXPECT_EQ(a.pointCount, 0);
}

TEST(JoinCandidates, NeverOverwritesAnExistingLink) {
    // Items 0 -> 1 form a chain; a stale record of item 0 alone must not link item 0
    // to a third item, which would cut the chain.
    HandItems h({FlatItem(0, 50, 10, 2.0, 5.0), FlatItem(60, 100, 10, 2.0, 5.0), FlatItem(110, 150, 10, 2.0, 5.0)});
    LineCandidate a = h.x.candidates[0];
    ASSERT_EQ(h.x.JoinCandidates(a, h.x.candidates[1]), 0);
    LineCandidate stale = h.x.candidates[0];
    EXPECT_EQ(h.x.JoinCandidates(stale, h.x.candidates[2]), -1);
    EXPECT_EQ(h.x.items[0].nextItem, 1);
    EXPECT_EQ(h.x.items[2].prevItem, -1);
}

TEST(RemoveCandidate, ShiftsTheTailAndRefusesBadIndices) {
    HandItems h({FlatItem(0, 50, 10, 2.0, 5.0), FlatItem(60, 100, 10, 2.0, 6.0), FlatItem(110, 150, 10, 2.0, 7.0)});
    EXPECT_EQ(h.x.RemoveCandidate(3), -1);
    EXPECT_EQ(h.x.RemoveCandidate(-1), -1);
    ASSERT_EQ(h.x.RemoveCandidate(1), 0);
    EXPECT_EQ(h.x.candidateCount, 2);
    EXPECT_EQ(h.x.candidates[0].firstItem, 0);
    EXPECT_EQ(h.x.candidates[1].firstItem, 2);
}

TEST(EstimateSizes, TakesTheLargestWellRepresentedPeak) {
    // Along-extent counts 10 at bin 60 and 30 at bin 40: the peaks are 60 and 40,
    // the highest is 40. 10 is not above 30 / 3, so the size is 40; 11 is.
    struct Case {
        int32_t at60;
        int32_t expected;
    };
    for (const Case& c : {Case{10, 40}, Case{11, 60}}) {
        SCOPED_TRACE(c.at60);
        CDirLine x;
        x.SetParameters(1, fixtures::kPlainParams);
        x.alongExtentHist[60] = c.at60;
        x.alongExtentHist[40] = 30;
        x.crossExtentHist[25] = 20;
        x.currentStrip = 2;  // no tree: nothing is added, the histograms decide
        EXPECT_EQ(x.EstimateSizes(0), 0);
        EXPECT_EQ(x.minHorLength, c.expected);
        EXPECT_EQ(x.minVerLength, 25);
    }
}

TEST(EstimateSizes, EarlyStripsWaitAndTheLastStripDecides) {
    struct Case {
        const char* name;
        int32_t strip;
        int32_t last;
        int32_t count;  // components at along 50 and cross 30
        int32_t hor;
        int32_t ver;
    };
    const Case cases[] = {
        {"second strip waits", 1, 0, 40, 0, 0},
        {"last strip takes the peaks", 0, 1, 31, 50, 30},
        {"too few components", 0, 1, 12, 40, 20},
        {"no peak at all", 0, 1, 0, 40, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDirLine x;
        x.SetParameters(1, fixtures::kPlainParams);
        x.alongExtentHist[50] = c.count;
        x.crossExtentHist[30] = c.count;
        x.currentStrip = c.strip;
        EXPECT_EQ(x.EstimateSizes(c.last), 0);
        EXPECT_EQ(x.minHorLength, c.hor);
        EXPECT_EQ(x.minVerLength, c.ver);
    }
}

TEST(EstimateSizes, CountsTheStripsComponentsOnceAndThenStops) {
    // 40 blobs of 20 x 30 pixels: along-extent 19, cross-extent 29.
    Page p(1700, 80);
    for (int32_t k = 0; k < 40; ++k) p.FillRect(10 + 40 * k, 20, 29 + 40 * k, 49, fixtures::kTextInk);
    CRasterImage image = fixtures::ToRaster(p, 1);
    CDirLine x;
    ASSERT_EQ(fixtures::ScanWholePage(x, image, 1), ResultCode::kOk);
    EXPECT_EQ(x.EstimateSizes(1), 0);
    EXPECT_EQ(x.alongExtentHist[19], 40);
    EXPECT_EQ(x.crossExtentHist[29], 40);
    EXPECT_EQ(x.minHorLength, 19);
    EXPECT_EQ(x.minVerLength, 29);
    // Known sizes: a later call adds nothing.
    EXPECT_EQ(x.EstimateSizes(1), 0);
    EXPECT_EQ(x.alongExtentHist[19], 40);
}

}  // namespace

namespace {

TEST(CandidateArray, GrowsWithTheSharedCounterAndWhenFull) {
    ExtractorShared& shared = SharedState();
    shared.candidateCapacity = kCandidateCapacityStart;
    CDirLine x;
    x.candidates.resize(static_cast<size_t>(kCandidateCapacityStart));
    x.candidateCount = kCandidateCapacityStart - 1;
    EXPECT_EQ(x.GrowCandidatesIfFull(), 0);  // room left: nothing happens
    EXPECT_EQ(x.candidates.size(), 1000u);
    x.candidateCount = kCandidateCapacityStart;  // the count reached the counter
    EXPECT_EQ(x.GrowCandidatesIfFull(), 0);
    EXPECT_EQ(shared.candidateCapacity, 2000);
    EXPECT_EQ(x.candidates.size(), 2000u);
    // An array allocated before another extractor raised the counter fills up
    // below the counter; it grows to the counter instead of overflowing.
    CDirLine y;
    y.candidates.resize(1000);
    y.candidateCount = 1000;
    EXPECT_EQ(y.GrowCandidatesIfFull(), 0);
    EXPECT_EQ(shared.candidateCapacity, 2000);
    EXPECT_EQ(y.candidates.size(), 2000u);
}

}  // namespace

namespace {

TEST(FormCandidates, OverlapDropKeepsWhatDeletingOneByOneKeeps) {
    // The drop compacts the new candidates in one pass. Deleting each dropped
    // candidate with RemoveCandidate and looking at the same index again must give
    // the same array, on random cross positions around both overlaps.
    uint32_t s = 12345;
    auto next = [&s](int32_t lo, int32_t hi) {
        s = s * 1664525u + 1013904223u;
        return lo + static_cast<int32_t>((s >> 8) % static_cast<uint32_t>(hi - lo + 1));
    };
    for (int32_t round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        CDirLine fast;
        fast.SetParameters(1, fixtures::kPlainParams);
        fast.area[3] = 1299;
        fast.stripCount = 3;
        fast.currentStrip = 1;
        fast.trees.resize(3);
        fast.trees[1] = std::make_unique<CConnTree>();
        fast.trees[1]->direction = 1;
        ASSERT_EQ(fast.trees[1]->Init(0, 400, 199, 820), 1);
        const int32_t firstNew = next(0, 5);
        const int32_t n = firstNew + next(0, 40);
        fast.candidates.resize(100);
        for (int32_t i = 0; i < n; ++i) {
            LineCandidate& c = fast.candidates[static_cast<size_t>(i)];
            c.firstItem = i;
            const bool lead = next(0, 1) == 0;
            c.crossStart = lead ? next(400, 420) : next(800, 820);
            c.crossEnd = c.crossStart + next(-3, 3);
        }
        fast.candidateCount = n;
        std::vector<int32_t> expected;
        {
            // The one-by-one form, on a copy of the array.
            std::vector<LineCandidate> copy(fast.candidates.begin(), fast.candidates.begin() + n);
            int32_t count = n;
            int32_t i = firstNew;
            while (i < count) {
                const LineCandidate& c = copy[static_cast<size_t>(i)];
                const bool drop = (c.crossStart < 410 && c.crossEnd < 410) || (c.crossStart > 810 && c.crossEnd > 810);
                if (drop) {
                    copy.erase(copy.begin() + i);
                    --count;
                } else {
                    ++i;
                }
            }
            for (int32_t k = 0; k < count; ++k) expected.push_back(copy[static_cast<size_t>(k)].firstItem);
        }
        fast.DropOverlapCandidates(firstNew);
        ASSERT_EQ(fast.candidateCount, static_cast<int32_t>(expected.size()));
        for (int32_t k = 0; k < fast.candidateCount; ++k)
            EXPECT_EQ(fast.candidates[static_cast<size_t>(k)].firstItem, expected[static_cast<size_t>(k)]);
    }
}

}  // namespace
