// Chain items: one-to-one run chains cut from a strip's tree, the small-chain
// filter, the long-run stop at the strip's edges, the fit with its two passes and
// `excluded` marks, wavy items, slant correction, and allocation failures.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "alloc_failure.h"
#include "dirline/dir_line.h"
#include "fixtures/page_drawing.h"

namespace {

struct Extracted {
    explicit Extracted(const fixtures::Page& page) : img(fixtures::ToRaster(page, 1)) {}
    CRasterImage img;
    std::unique_ptr<CDirLine> d;
};

// Scans one strip of the page into the first tree and extracts its chains.
Extracted Extract(const fixtures::Page& page, int32_t direction, int32_t l, int32_t t, int32_t r, int32_t b,
                  int32_t filter = 1) {
    Extracted e(page);
    e.d = std::make_unique<CDirLine>();
    e.d->SetParameters(direction, DirLineParams{30, 0, 0, 15, filter, 0, 0, 15});
    e.d->trees.push_back(std::make_unique<CConnTree>());
    e.d->trees[0]->direction = direction;
    EXPECT_EQ(e.d->ScanStrip(e.img, l, t, r, b), ResultCode::kOk);
    EXPECT_EQ(e.d->ExtractChains(), 0);
    return e;
}

Extracted ExtractAll(const fixtures::Page& page, int32_t direction = 1, int32_t filter = 1) {
    return Extract(page, direction, 0, 0, page.width - 1, page.height - 1, filter);
}

const RunNode& Node(const CDirLine& d, int32_t n) { return d.trees[0]->nodes[static_cast<size_t>(n)]; }

// The runs of an item, from its first run along the down links.
std::vector<int32_t> RunsOfItem(const CDirLine& d, const ChainItem& it) {
    std::vector<int32_t> out;
    int32_t n = it.firstRun;
    for (int32_t k = 0; k < it.runCount && n >= 0; ++k) {
        out.push_back(n);
        n = Node(d, n).downFirst;
    }
    return out;
}

}  // namespace

TEST(ChainItems, SolidBar) {
    fixtures::Page page(60, 30);
    fixtures::HLine(page, 10, 49, 12, 3);  // rows 12..14
    Extracted e = ExtractAll(page);
    const CDirLine& d = *e.d;
    ASSERT_EQ(d.itemCount, 1);
    const ChainItem& it = d.items[0];
    EXPECT_EQ(it.runCount, 40);
    EXPECT_EQ(it.pointCount, 38);  // the end runs never count
    EXPECT_EQ(it.start, 10);
    EXPECT_EQ(it.end, 49);
    EXPECT_EQ(it.crossStart, 13);
    EXPECT_EQ(it.crossEnd, 13);
    EXPECT_DOUBLE_EQ(it.width, 3.0);
    EXPECT_DOUBLE_EQ(it.linearity, 1.0);
    EXPECT_EQ(it.prevItem, -1);
    EXPECT_EQ(it.nextItem, -1);
    EXPECT_DOUBLE_EQ(it.sumC, 38 * 13.0);
    const std::vector<int32_t> runs = RunsOfItem(d, it);
    ASSERT_EQ(runs.size(), 40u);
    EXPECT_EQ(runs.back(), it.lastRun);
    for (size_t k = 0; k < runs.size(); ++k)
        EXPECT_EQ(IsExcluded(Node(d, runs[k])), k == 0 || k + 1 == runs.size()) << "run " << k;
    EXPECT_EQ(RunLine(Node(d, it.lastRun)), 49);  // the mark leaves t readable
}

TEST(ChainItems, CrossingStrokeIsExcluded) {
    fixtures::Page page(60, 30);
    fixtures::HLine(page, 10, 49, 12, 3);
    fixtures::VLine(page, 30, 7, 18, 2);  // 2 wide, 12 long, across the bar
    Extracted e = ExtractAll(page);
    const CDirLine& d = *e.d;
    ASSERT_EQ(d.itemCount, 1);
    const ChainItem& it = d.items[0];
    EXPECT_EQ(it.runCount, 40);
    // w0 = (38·3 + 2·12) / 40 = 3.45, so the 12-pixel runs stay out of the first pass.
    EXPECT_EQ(it.pointCount, 36);
    EXPECT_DOUBLE_EQ(it.width, 3.0);
    const std::vector<int32_t> runs = RunsOfItem(d, it);
    for (size_t k = 0; k < runs.size(); ++k) {
        const int32_t t = RunLine(Node(d, runs[k]));
        const bool want = k == 0 || k + 1 == runs.size() || t == 30 || t == 31;
        EXPECT_EQ(IsExcluded(Node(d, runs[k])), want) << "column " << t;
    }
}

TEST(ChainItems, ForkEndsTheChain) {
    fixtures::Page page(60, 30);
    fixtures::HLine(page, 10, 49, 12, 3);
    fixtures::HLine(page, 31, 49, 17, 3);
    page.FillRect(30, 12, 30, 19, fixtures::kLineInk);  // the fork: one run over both bars
    Extracted e = ExtractAll(page);
    const CDirLine& d = *e.d;
    ASSERT_EQ(d.itemCount, 3);
    EXPECT_EQ(d.items[0].start, 10);
    EXPECT_EQ(d.items[0].end, 30);
    // Items are ordered by the line of their first run, then by cross order.
    EXPECT_EQ(d.items[1].start, 31);
    EXPECT_EQ(d.items[1].crossStart, 13);
    EXPECT_EQ(d.items[2].start, 31);
    EXPECT_EQ(d.items[2].crossStart, 18);
    EXPECT_EQ(d.items[2].end, 49);
}

TEST(ChainItems, SmallChainFilter) {
    fixtures::Page page(60, 40);
    fixtures::HLine(page, 2, 3, 5, 2);    // a lone 2-run speck
    fixtures::HLine(page, 10, 13, 5, 2);  // a lone 4-run speck
    fixtures::HLine(page, 20, 24, 5, 2);  // a lone 5-run chain
    // A 4-run chain whose first run overlaps two runs of the line before it.
    page.Set(29, 20, fixtures::kLineInk);
    page.Set(29, 24, fixtures::kLineInk);
    fixtures::HLine(page, 30, 33, 20, 5);
    struct Case {
        const char* name;
        int32_t filter;
        std::vector<std::pair<int32_t, int32_t>> items;  // (start, runCount)
    };
    const Case cases[] = {
        {"filter on", 1, {{20, 5}, {30, 4}}},
        {"filter off", 0, {{2, 2}, {10, 4}, {20, 5}, {29, 1}, {29, 1}, {30, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Extracted e = ExtractAll(page, 1, c.filter);
        const CDirLine& d = *e.d;
        ASSERT_EQ(d.itemCount, static_cast<int32_t>(c.items.size()));
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(d.items[i].start, c.items[i].first);
            EXPECT_EQ(d.items[i].runCount, c.items[i].second);
        }
        if (c.filter == 0) {
            // A 2-run item has no inner runs: no fit points, a zero fit, the preliminary width.
            const ChainItem& two = d.items[0];
            EXPECT_EQ(two.pointCount, 0);
            EXPECT_EQ(two.crossStart, 0);
            EXPECT_EQ(two.crossEnd, 0);
            EXPECT_DOUBLE_EQ(two.width, 2.0);
            EXPECT_DOUBLE_EQ(two.linearity, 1.0);
        }
    }
}

TEST(ChainItems, WavyItemIsBarred) {
    fixtures::Page page(60, 50);
    // 30 runs 8 pixels long whose centres alternate 6 pixels apart (23 and 29).
    for (int32_t x = 10; x < 40; ++x) page.FillRect(x, (x % 2 == 0) ? 20 : 26, x, (x % 2 == 0) ? 27 : 33, fixtures::kLineInk);
    // Runs of the same length on a straight chain are not wavy.
    fixtures::HLine(page, 10, 39, 40, 8);
    Extracted e = ExtractAll(page);
    const CDirLine& d = *e.d;
    ASSERT_EQ(d.itemCount, 2);
    EXPECT_EQ(d.items[0].runCount, 30);
    EXPECT_EQ(d.items[0].prevItem, -2);
    EXPECT_EQ(d.items[0].nextItem, -2);
    EXPECT_EQ(d.items[1].prevItem, -1);
    EXPECT_EQ(d.items[1].nextItem, -1);
}

TEST(ChainItems, SlantCorrectionOfThickItems) {
    fixtures::Page page(200, 120);
    fixtures::Segment(page, 10, 50, 150, 80, 10, fixtures::kLineInk);  // runs of 10 pixels per column
    fixtures::Segment(page, 10, 20, 150, 30, 4, fixtures::kLineInk);   // thinner than 8: no correction
    Extracted e = ExtractAll(page);
    const CDirLine& d = *e.d;
    ASSERT_EQ(d.itemCount, 2);
    const ChainItem& thin = d.items[0];
    const ChainItem& thick = d.items[1];
    EXPECT_DOUBLE_EQ(thin.width, 4.0);
    const double slant = LineAngle(thick.start, thick.crossStart, thick.end, thick.crossEnd);
    EXPECT_LT(slant, -0.1);  // falling to the right in image rows
    EXPECT_DOUBLE_EQ(thick.width, 10.0 * std::cos(slant));
    EXPECT_GT(thick.linearity, 0.99);
}

TEST(ChainItems, LongRunStopUsesTheCrossBounds) {
    // A vertical line through the whole strip crosses a horizontal bar. In the
    // horizontal extractor its column runs span the strip's rows; they end the chain.
    fixtures::Page page(160, 170);
    fixtures::HLine(page, 10, 100, 80, 3);
    fixtures::VLine(page, 60, 0, 160, 2);
    Extracted h = Extract(page, 1, 5, 20, 150, 140);
    ASSERT_EQ(h.d->itemCount, 2);
    EXPECT_EQ(h.d->items[0].start, 10);
    EXPECT_EQ(h.d->items[0].end, 59);
    EXPECT_EQ(h.d->items[1].start, 61);  // the first long run was a chain of its own, too short
    EXPECT_EQ(h.d->items[1].end, 100);
    // The same picture turned for the vertical extractor, whose runs lie along rows.
    fixtures::Page turned(170, 160);
    fixtures::VLine(turned, 80, 10, 100, 3);
    fixtures::HLine(turned, 0, 160, 60, 2);
    Extracted v = Extract(turned, 0, 20, 5, 140, 150);
    ASSERT_EQ(v.d->itemCount, 2);
    EXPECT_EQ(v.d->items[0].end, 59);
    EXPECT_EQ(v.d->items[1].start, 61);
    // A long run that does not reach the strip's edge keeps the chain whole.
    fixtures::Page inner(160, 170);
    fixtures::HLine(inner, 10, 100, 80, 3);
    fixtures::VLine(inner, 60, 25, 135, 2);
    Extracted w = Extract(inner, 1, 5, 20, 150, 140);
    ASSERT_EQ(w.d->itemCount, 1);
    EXPECT_EQ(w.d->items[0].runCount, 91);
}

TEST(ChainItems, LongItemsUseScratchOfTheirOwn) {
    fixtures::Page page(6100, 12);
    fixtures::HLine(page, 20, 6019, 4, 3);  // 6000 columns, more than the shared scratch holds
    Extracted e = ExtractAll(page);
    CDirLine& d = *e.d;
    ASSERT_EQ(d.itemCount, 1);
    EXPECT_EQ(d.items[0].runCount, 6000);
    EXPECT_EQ(d.items[0].pointCount, 5998);
    EXPECT_DOUBLE_EQ(d.items[0].width, 3.0);
    ChainItem copy = d.items[0];
    alloc_failure::Scope scope;
    alloc_failure::FailNth(0);
    EXPECT_EQ(d.FitItem(copy), -1);
}

TEST(ChainItems, MarkArrayThatCannotBeAllocated) {
    fixtures::Page page(60, 30);
    fixtures::HLine(page, 10, 49, 12, 3);
    CRasterImage img = fixtures::ToRaster(page, 1);
    CDirLine d;
    d.SetParameters(1, DirLineParams{30, 0, 0, 15, 1, 0, 0, 15});
    d.trees.push_back(std::make_unique<CConnTree>());
    d.trees[0]->direction = 1;
    ASSERT_EQ(d.ScanStrip(img, 0, 0, 59, 29), ResultCode::kOk);
    {
        alloc_failure::Scope scope;
        alloc_failure::FailNth(0);
        EXPECT_EQ(d.ExtractChains(), -1);
    }
    EXPECT_EQ(d.itemCount, 0);
    {
        alloc_failure::Scope scope;
        alloc_failure::FailNth(1);  // the item array, after the marks
        EXPECT_EQ(d.ExtractChains(), -1);
    }
    EXPECT_EQ(d.itemCount, 0);
    EXPECT_EQ(d.ExtractChains(), 0);
    EXPECT_EQ(d.itemCount, 1);
    EXPECT_EQ(d.items.size(), 5000u);
}

TEST(ChainItems, ItemArrayGrowsWithTheSharedCounter) {
    // 7200 separate little bars: the item array grows from 5000 to 8000.
    fixtures::Page page(1200, 420);
    for (int32_t y = 1; y + 2 < 420; y += 7)
        for (int32_t x = 1; x + 8 < 1200; x += 10) fixtures::HLine(page, x, x + 6, y, 2);
    Extracted e = ExtractAll(page);
    const CDirLine& d = *e.d;
    EXPECT_EQ(d.itemCount, 120 * 60);
    EXPECT_EQ(d.items.size(), 8000u);
    EXPECT_EQ(d.items[static_cast<size_t>(d.itemCount - 1)].runCount, 7);
}
