// Strip scanning: refusals, runs followed past the strip's edges, "RLS" painting,
// gray and colour scan lines, a run pool that cannot grow, and the fast scan
// against the plain one.
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <tuple>

#include <gtest/gtest.h>

#include "alloc_failure.h"
#include "dirline/dir_line.h"
#include "dirline/reference/reference_strip_scan.h"
#include "dirline/run_finders.h"
#include "fixtures/every_target.h"
#include "fixtures/page_drawing.h"

namespace {

// An extractor ready to scan one strip into its first tree.
std::unique_ptr<CDirLine> Scanner(int32_t direction, int32_t rls = 0) {
    auto d = std::make_unique<CDirLine>();
    DirLineParams p{30, 0, 0, 15, 1, rls, 0, 15};
    d->SetParameters(direction, p);
    d->trees.push_back(std::make_unique<CConnTree>());
    d->trees[0]->direction = direction;
    d->currentStrip = 0;
    return d;
}

// The runs of scan line t of the tree, as (start, end, lo, hi).
std::vector<std::array<int32_t, 4>> RunsOf(const CConnTree& tree, int32_t t) {
    std::vector<std::array<int32_t, 4>> out;
    for (int32_t n = tree.lineHeads[static_cast<size_t>(t - tree.firstLine)]; n >= 0;
         n = NextOnLine(tree.nodes.data(), n)) {
        const RunNode& r = tree.nodes[static_cast<size_t>(n)];
        EXPECT_EQ(RunLine(r), t);
        out.push_back({r.start, r.end, r.lo, r.hi});
    }
    return out;
}

using Runs = std::vector<std::array<int32_t, 4>>;

}  // namespace

TEST(StripScan, Refusals) {
    fixtures::Page page(40, 30);
    struct Case {
        const char* name;
        int32_t depth;
        int32_t l, t, r, b;
        ResultCode want;
    };
    constexpr ResultCode kOk = ResultCode::kOk;
    constexpr ResultCode kOutside = ResultCode::kOutsideImage;
    const Case cases[] = {
        {"inside", 1, 0, 0, 39, 29, kOk},
        {"right one past the image", 1, 0, 0, 40, 29, kOutside},
        {"bottom one past the image", 1, 0, 0, 39, 30, kOutside},
        {"negative left", 1, -1, 0, 39, 29, kOutside},
        {"inverted rows", 1, 0, 20, 39, 10, kOutside},
        {"inverted columns", 1, 30, 0, 10, 29, kOutside},
        {"8 bits", 8, 0, 0, 39, 29, kOk},
        {"24 bits", 24, 0, 0, 39, 29, kOk},
    };
    for (const Case& c : cases) {
        for (int32_t dir : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.name << ", direction " << dir);
            CRasterImage img = fixtures::ToRaster(page, c.depth);
            auto d = Scanner(dir);
            EXPECT_EQ(d->ScanStrip(img, c.l, c.t, c.r, c.b), c.want);
        }
    }
    CRasterImage img = fixtures::ToRaster(page, 8);
    img.bitCount = 16;
    EXPECT_EQ(Scanner(1)->ScanStrip(img, 0, 0, 39, 29), ResultCode::kBadDepth);
    CRasterImage bare = fixtures::ToRaster(page, 1);
    bare.FreeBits();
    EXPECT_EQ(Scanner(1)->ScanStrip(bare, 0, 0, 39, 29), ResultCode::kNoPixels);
    CRasterImage flat = fixtures::ToRaster(page, 1);
    flat.stride = 0;
    EXPECT_EQ(Scanner(1)->ScanStrip(flat, 0, 0, 39, 29), ResultCode::kNoPixels);
    // Without a tree for the current strip there is nothing to fill.
    CRasterImage ok = fixtures::ToRaster(page, 1);
    CDirLine none;
    none.SetParameters(1, DirLineParams{30, 0, 0, 15, 1, 0, 0, 15});
    EXPECT_EQ(none.ScanStrip(ok, 0, 0, 39, 29), ResultCode::kBadArguments);
}

TEST(StripScan, DefaultParametersWhenNoneWereSet) {
    fixtures::Page page(20, 20);
    CRasterImage img = fixtures::ToRaster(page, 1);
    CDirLine d;
    d.direction = 1;
    d.trees.push_back(std::make_unique<CConnTree>());
    d.trees[0]->direction = 1;
    ASSERT_EQ(d.ScanStrip(img, 0, 0, 19, 19), ResultCode::kOk);
    EXPECT_EQ(d.paramsSet, 1);
    EXPECT_EQ(d.params.minHorLineLength, 50);
}

TEST(StripScan, ColumnRunsFollowedPastTheStrip) {
    fixtures::Page page(12, 100);
    page.FillRect(2, 10, 2, 90, fixtures::kLineInk);  // black above, through and below the strip
    page.FillRect(3, 35, 3, 70, fixtures::kLineInk);  // runs on past the strip's bottom only
    page.FillRect(4, 20, 4, 40, fixtures::kLineInk);  // from above into the strip
    page.FillRect(5, 0, 5, 99, fixtures::kLineInk);   // the whole image column
    page.FillRect(6, 40, 6, 50, fixtures::kLineInk);  // inside
    CRasterImage img = fixtures::ToRaster(page, 1);
    auto d = Scanner(1);
    ASSERT_EQ(d->ScanStrip(img, 0, 30, 11, 60), ResultCode::kOk);
    const CConnTree& tree = *d->trees[0];
    EXPECT_EQ(tree.firstLine, 0);
    EXPECT_EQ(tree.lineCount, 12);
    EXPECT_EQ(RunsOf(tree, 2), (Runs{{10, 90, 30, 60}}));
    EXPECT_EQ(RunsOf(tree, 3), (Runs{{35, 70, 35, 60}}));
    EXPECT_EQ(RunsOf(tree, 4), (Runs{{20, 40, 30, 40}}));
    EXPECT_EQ(RunsOf(tree, 5), (Runs{{0, 99, 30, 60}}));
    EXPECT_EQ(RunsOf(tree, 6), (Runs{{40, 50, 40, 50}}));
    EXPECT_EQ(tree.lineHeads[0], -1);  // empty lines are added too
    EXPECT_EQ(tree.FirstRunLine(), 2);
}

TEST(StripScan, RowRunsFollowedPastTheStrip) {
    fixtures::Page page(200, 6);
    page.FillRect(3, 1, 180, 1, fixtures::kLineInk);    // through the strip, whole bytes beyond it
    page.FillRect(70, 2, 199, 2, fixtures::kLineInk);   // to the image's last column
    page.FillRect(0, 3, 64, 3, fixtures::kLineInk);     // from the image's first column
    page.FillRect(8, 4, 183, 4, fixtures::kLineInk);    // both ends on a byte's edge
    page.FillRect(16, 5, 199, 5, fixtures::kLineInk);
    page.Set(7, 5, fixtures::kLineInk);                 // one pixel after a white one
    page.FillRect(0, 5, 5, 5, fixtures::kLineInk);
    CRasterImage img = fixtures::ToRaster(page, 1);
    auto d = Scanner(0);
    ASSERT_EQ(d->ScanStrip(img, 40, 0, 100, 5), ResultCode::kOk);
    const CConnTree& tree = *d->trees[0];
    EXPECT_EQ(RunsOf(tree, 1), (Runs{{3, 180, 40, 100}}));
    EXPECT_EQ(RunsOf(tree, 2), (Runs{{70, 199, 70, 100}}));
    EXPECT_EQ(RunsOf(tree, 3), (Runs{{0, 64, 40, 64}}));
    EXPECT_EQ(RunsOf(tree, 4), (Runs{{8, 183, 40, 100}}));
    EXPECT_EQ(RunsOf(tree, 5), (Runs{{16, 199, 40, 100}}));
    EXPECT_TRUE(RunsOf(tree, 0).empty());
}

TEST(StripScan, RowRunsReachEveryPossibleEnd) {
    // One run per row, with its ends at every residue of the byte grid on both sides
    // of the strip, so passing whole black bytes can never overshoot.
    fixtures::Page page(200, 99);
    for (int32_t k = 0; k < 99; ++k) page.FillRect(39 - k % 40, k, 101 + k, k, fixtures::kLineInk);
    CRasterImage img = fixtures::ToRaster(page, 1);
    auto d = Scanner(0);
    ASSERT_EQ(d->ScanStrip(img, 40, 0, 100, 98), ResultCode::kOk);
    for (int32_t k = 0; k < 99; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(RunsOf(*d->trees[0], k), (Runs{{39 - k % 40, 101 + k, 40, 100}}));
    }
}

TEST(StripScan, BridgingPaintsColumnsOnly) {
    fixtures::Page page(16, 60);
    page.FillRect(7, 5, 7, 10, fixtures::kLineInk);
    page.FillRect(7, 13, 7, 20, fixtures::kLineInk);  // two white pixels between
    page.FillRect(0, 40, 5, 40, fixtures::kLineInk);
    page.FillRect(8, 40, 12, 40, fixtures::kLineInk);  // a row gap of two pixels
    {
        CRasterImage img = fixtures::ToRaster(page, 1);
        auto d = Scanner(1, 1);
        ASSERT_EQ(d->ScanStrip(img, 0, 0, 15, 59), ResultCode::kOk);
        EXPECT_EQ(RunsOf(*d->trees[0], 7), (Runs{{5, 20, 5, 20}}));
        EXPECT_EQ(fixtures::BlackAt(img, 7, 11), 1);  // painted for every later reader
        EXPECT_EQ(fixtures::BlackAt(img, 7, 12), 1);
    }
    {
        CRasterImage img = fixtures::ToRaster(page, 1);
        auto d = Scanner(0, 1);
        ASSERT_EQ(d->ScanStrip(img, 0, 0, 15, 59), ResultCode::kOk);
        EXPECT_EQ(RunsOf(*d->trees[0], 40), (Runs{{0, 12, 0, 12}}));
        EXPECT_EQ(fixtures::BlackAt(img, 6, 40), 0);  // rows change the runs only
    }
    {
        CRasterImage img = fixtures::ToRaster(page, 1);
        auto d = Scanner(1, 0);
        ASSERT_EQ(d->ScanStrip(img, 0, 0, 15, 59), ResultCode::kOk);
        EXPECT_EQ(RunsOf(*d->trees[0], 7), (Runs{{5, 10, 5, 10}, {13, 20, 13, 20}}));
        EXPECT_EQ(fixtures::BlackAt(img, 7, 11), 0);
    }
}

TEST(StripScan, GrayScanLinesUseTheValleyDepth) {
    fixtures::Page page(30, 40);
    fixtures::HLine(page, 0, 29, 20, 3);  // rows 20..22
    for (int32_t depth : {8, 24}) {
        for (int32_t valleyDepth : {30, 40}) {
            SCOPED_TRACE(testing::Message() << depth << " bits, depth " << valleyDepth);
            // Ink 200 on paper 235: a dip of 35 levels.
            CRasterImage img = fixtures::ToRaster(page, depth, 200, 235);
            auto d = Scanner(1);
            d->params.valleyGrayDepth = valleyDepth;
            ASSERT_EQ(d->ScanStrip(img, 0, 0, 29, 39), ResultCode::kOk);
            const Runs runs = RunsOf(*d->trees[0], 10);
            if (valleyDepth == 30) {
                // The valley reaches from the last paper row before the line to the end of
                // the scan line, where the profile never falls again; its core is the line.
                EXPECT_EQ(runs, (Runs{{19, 39, 20, 22}}));
                const RunNode& n = d->trees[0]->nodes[static_cast<size_t>(d->trees[0]->lineHeads[10])];
                EXPECT_EQ(n.peak, 235);
                EXPECT_EQ(n.valley, 200);
            } else {
                EXPECT_TRUE(runs.empty());
            }
        }
    }
    // Rows of a colour image for the vertical extractor.
    fixtures::Page vpage(40, 20);
    fixtures::VLine(vpage, 12, 0, 19, 2);
    CRasterImage img = fixtures::ToRaster(vpage, 24, 20, 235);
    auto d = Scanner(0);
    ASSERT_EQ(d->ScanStrip(img, 0, 0, 39, 19), ResultCode::kOk);
    EXPECT_EQ(RunsOf(*d->trees[0], 5), (Runs{{11, 39, 12, 13}}));
}

TEST(StripScan, PoolThatCannotGrowFailsTheScan) {
    // Every other row black: 211 runs in each of 421 columns, far more than one
    // pool block holds.
    fixtures::Page page(421, 421);
    for (int32_t y = 0; y < 421; y += 2) fixtures::HLine(page, 0, 420, y, 1);
    CRasterImage img = fixtures::ToRaster(page, 1);
    auto d = Scanner(1);
    {
        alloc_failure::Scope scope;
        alloc_failure::FailAtLeast(5001 * sizeof(RunNode));
        EXPECT_EQ(d->ScanStrip(img, 0, 0, 420, 420), ResultCode::kNoMemory);
    }
    EXPECT_LE(d->trees[0]->nextFree, 5000);
    EXPECT_EQ(d->ScanStrip(img, 0, 0, 420, 420), ResultCode::kOk);
    EXPECT_EQ(d->trees[0]->nextFree, 421 * 211);
}

namespace {

// A strip to scan both ways.
struct ScanCase {
    const char* name;
    int32_t direction;
    int32_t l, t, r, b;
};

// Scans the strip with the fast scan and the plain scan, RLS off and on, and
// expects equal trees (every node field) and equal painting; the fast tree must
// hold more than minNodes nodes.
void ExpectFastScanEqualsPlain(const fixtures::Page& page, const ScanCase& c, int32_t minNodes) {
    for (int32_t rls : {0, 1}) {
        SCOPED_TRACE(testing::Message() << c.name << ", RLS " << rls);
        CRasterImage fastImg = fixtures::ToRaster(page, 1);
        CRasterImage plainImg = fixtures::ToRaster(page, 1);
        auto d = Scanner(c.direction, rls);
        ASSERT_EQ(d->ScanStrip(fastImg, c.l, c.t, c.r, c.b), ResultCode::kOk);
        CConnTree plain;
        ASSERT_TRUE(reference::ScanStrip(plainImg, c.direction, rls != 0, c.l, c.t, c.r, c.b, plain));
        const CConnTree& fast = *d->trees[0];
        ASSERT_EQ(fast.nextFree, plain.nextFree);
        EXPECT_GT(fast.nextFree, minNodes);
        EXPECT_EQ(fast.lineHeads, plain.lineHeads);
        for (int32_t n = 0; n < fast.nextFree; ++n) {
            const RunNode& a = fast.nodes[static_cast<size_t>(n)];
            const RunNode& p = plain.nodes[static_cast<size_t>(n)];
            ASSERT_EQ(std::tie(a.upCount, a.upFirst, a.downCount, a.downFirst, a.line, a.start,
                               a.end, a.lo, a.hi, a.peak, a.valley),
                      std::tie(p.upCount, p.upFirst, p.downCount, p.downFirst, p.line, p.start,
                               p.end, p.lo, p.hi, p.peak, p.valley))
                << "node " << n;
        }
        EXPECT_EQ(std::memcmp(fastImg.bits, plainImg.bits, static_cast<size_t>(fastImg.stride) * fastImg.height), 0);
    }
}

}  // namespace

// The strip scan reads columns eight at a time and rows a word at a time; its
// trees and its painting must equal those of the plain scan.
TEST(StripScan, FastScanEqualsThePlainScan) {
    fixtures::FormLayout f;
    f.width = 900;
    f.height = 1000;
    f.left = 30;
    f.top = 40;
    f.right = 870;
    f.bottom = 900;
    f.rows = 7;
    f.cols = 3;
    const fixtures::Page page = fixtures::DrawForm(f);
    const ScanCase cases[] = {
        {"columns, first strip", 1, 0, 0, 899, 420},
        {"columns, inner strip, unaligned", 1, 3, 400, 893, 820},
        {"columns, last strip", 1, 0, 800, 899, 999},
        {"rows, first slab", 0, 0, 0, 420, 999},
        {"rows, inner slab, unaligned", 0, 405, 7, 825, 990},
    };
    for (const ScanCase& c : cases) ExpectFastScanEqualsPlain(page, c, 1000);
}

// Random ink with short gaps of every length and long strokes: the fast scan must
// give the plain scan's trees and painting for strips at the page's edges and
// inside it, unaligned to the byte grid, with and without "RLS".
TEST(StripScan, FastScanEqualsThePlainScanOnRandomPages) {
    std::mt19937 rng(23);
    fixtures::Page page(173, 301);
    for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.width; ++x)
            if (rng() % 100 < 30) page.Set(x, y, fixtures::kTextInk);
    for (int32_t i = 0; i < 60; ++i) {
        // Long runs broken by gaps of 1 to 7 white pixels, along both axes.
        const int32_t x = static_cast<int32_t>(rng() % 173);
        const int32_t y = static_cast<int32_t>(rng() % 301);
        const int32_t len = 20 + static_cast<int32_t>(rng() % 60);
        const int32_t gap = 1 + static_cast<int32_t>(rng() % 7);
        if (i % 2 == 0) {
            page.FillRect(x, y, x, y + len, fixtures::kLineInk);
            page.FillRect(x, y + len + gap + 1, x, y + 2 * len + gap, fixtures::kLineInk);
        } else {
            page.FillRect(x, y, x + len, y, fixtures::kLineInk);
            page.FillRect(x + len + gap + 1, y, x + 2 * len + gap, y, fixtures::kLineInk);
        }
    }
    const ScanCase cases[] = {
        {"columns, whole page", 1, 0, 0, 172, 300},
        {"columns, inner strip", 1, 5, 37, 166, 251},
        {"columns, strip at the bottom", 1, 9, 120, 172, 300},
        {"columns, one column", 1, 64, 10, 64, 290},
        {"rows, whole page", 0, 0, 0, 172, 300},
        {"rows, inner slab", 0, 3, 17, 150, 280},
        {"rows, slab at the right", 0, 70, 0, 172, 300},
    };
    for (const ScanCase& c : cases) ExpectFastScanEqualsPlain(page, c, 0);
}

// The same on every vector target, for pages of odd sizes: one row, one column,
// widths that are no multiple of 8, 16 or 32.
TEST(StripScan, FastScanEqualsThePlainScanOnEveryTarget) {
    struct PageCase {
        int32_t w, h;
        uint32_t seed;
    };
    const PageCase pages[] = {{517, 1, 3}, {1, 301, 4}, {7, 40, 5}, {203, 130, 6}, {301, 77, 7}};
    for (const PageCase& pc : pages) {
        std::mt19937 rng(pc.seed);
        fixtures::Page page(pc.w, pc.h);
        for (int32_t y = 0; y < pc.h; ++y)
            for (int32_t x = 0; x < pc.w; ++x)
                if (rng() % 100 < 35) page.Set(x, y, fixtures::kTextInk);
        // Long strokes with short gaps, so bridging and edge following both happen.
        for (int32_t i = 0; i < 10; ++i) {
            const int32_t x = static_cast<int32_t>(rng() % static_cast<uint32_t>(pc.w));
            const int32_t y = static_cast<int32_t>(rng() % static_cast<uint32_t>(pc.h));
            page.FillRect(x, y, x + 30, y, fixtures::kLineInk);
            page.FillRect(x, y, x, y + 30, fixtures::kLineInk);
        }
        const int32_t r = pc.w - 1;
        const int32_t b = pc.h - 1;
        const ScanCase cases[] = {
            {"columns, whole page", 1, 0, 0, r, b},
            {"columns, inner", 1, r / 3, b / 4, r, b - b / 5},
            {"rows, whole page", 0, 0, 0, r, b},
            {"rows, inner", 0, r / 5, b / 3, r - r / 4, b},
        };
        SCOPED_TRACE(testing::Message() << pc.w << " x " << pc.h);
        fixtures::ForEveryTarget([&] {
            for (const ScanCase& c : cases) ExpectFastScanEqualsPlain(page, c, 0);
        });
    }
}
