// The extractor object and its driver: strip geometry, inverted and tiny
// rectangles, pages longer than 100 strips, the parameter hand-over, clearing
// between detections, and allocation failures of the strip tables.
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "alloc_failure.h"
#include "dirline/dir_line.h"
#include "fixtures/page_drawing.h"

// ---- allocation failure on demand (one definition for the whole test program) ----
namespace {
// Counts down the allocations still to pass before one is refused; -1 means no refusal is pending.
// Being per thread, it leaves allocations on other threads alone.
thread_local long gFailIndex = -1;
// Smallest request size to refuse, 0 for no limit. Unlike the index it is not used up by a
// refusal, so it holds until it is set again or disarmed.
thread_local std::size_t gFailBytes = 0;

// The index works once: after FailNth(2) the counter goes 2, 1, 0, two requests pass, the third is
// refused and the counter rests at -1. The size limit is tested first, so a request it refuses
// does not use up a count.
bool Refuse(std::size_t n) {
    if (gFailBytes != 0 && n >= gFailBytes) return true;
    if (gFailIndex >= 0) return gFailIndex-- == 0;
    return false;
}

void* Allocate(std::size_t n) {
    if (Refuse(n)) throw std::bad_alloc();
    // malloc may return null for zero bytes, which would look like exhaustion, while operator new
    // must return a usable pointer; hence at least one byte is asked for.
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
}  // namespace

namespace alloc_failure {
void FailNth(long n) { gFailIndex = n; }
void FailAtLeast(std::size_t bytes) { gFailBytes = bytes; }
void Disarm() {
    gFailIndex = -1;
    gFailBytes = 0;
}
}  // namespace alloc_failure

// These replace the global operators for the whole program, so containers and make_unique inside
// the extractor pass through Refuse without any hook of their own.
void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
// The nothrow forms must report failure as null. An exception leaving a noexcept function would
// end the program, so it is caught here.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
// Every form of delete has to pair with the malloc in Allocate. Leaving one to the library could
// hand it a block it did not allocate.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Both minimum lengths are zero, which leaves the extractor to estimate the length for its own
// direction; tests that need a fixed length overwrite the field.
DirLineParams Params() {
    DirLineParams p{};
    p.valleyGrayDepth = 30;
    p.minVerLineLength = 0;
    p.minHorLineLength = 0;
    p.maxLineWidth = 15;
    p.filterSmallDscc = 1;
    p.rls = 0;
    p.hasSlantLine = 0;
    p.maxGap = 15;
    return p;
}

CRasterImage BlankPage(int32_t w, int32_t h) {
    fixtures::Page p(w, h);
    return fixtures::ToRaster(p, 1);
}

// Both first and last are inclusive and run along the axis that is cut into strips: y for
// direction 1, x for direction 0.
struct StripCase {
    const char* name;
    int32_t direction;
    int32_t first;
    int32_t last;
    std::vector<std::pair<int32_t, int32_t>> strips;  // along-axis range of each strip
};

}  // namespace

TEST(DirLineDriver, ConstructionAndClassRecord) {
    CDirLine d;
    EXPECT_EQ(d.stripCount, 1);
    EXPECT_EQ(d.currentStrip, 0);
    EXPECT_EQ(d.paramsSet, 0);
    EXPECT_EQ(d.params.maxGap, 15);
    EXPECT_EQ(d.itemCount, 0);
    EXPECT_STREQ(d.GetClassRecord()->className, "CDirLine");
    EXPECT_EQ(d.GetClassRecord()->schema, 0u);
    std::unique_ptr<CObjectBase> made = CDirLine::classRecord.factory();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(&CDirLine::classRecord));
    EXPECT_TRUE(made->IsKindOf(&CObjectBase::classRecord));
    CConnTree tree;
    EXPECT_STREQ(tree.GetClassRecord()->className, "CConnTree");
    EXPECT_EQ(tree.direction, -1);
    EXPECT_EQ(tree.nextFree, -1);
    EXPECT_EQ(tree.firstRunLine, 0x1FFFFFFF);
}

TEST(DirLineDriver, DefaultParametersKeepTheDirection) {
    CDirLine d;
    // Eight different values show that each lands in its own field: rls is the sixth member and
    // must read 6. They also differ from the defaults, so the reset below has something to change.
    d.SetParameters(1, DirLineParams{1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(d.params.rls, 6);
    d.SetDefaultParameters();
    EXPECT_EQ(d.direction, 1);
    EXPECT_EQ(d.paramsSet, 1);
    const DirLineParams& p = d.params;
    EXPECT_EQ(p.valleyGrayDepth, 30);
    EXPECT_EQ(p.minVerLineLength, 30);
    EXPECT_EQ(p.minHorLineLength, 50);
    EXPECT_EQ(p.maxLineWidth, 15);
    EXPECT_EQ(p.filterSmallDscc, 1);
    EXPECT_EQ(p.rls, 0);
    EXPECT_EQ(p.hasSlantLine, 0);
    EXPECT_EQ(p.maxGap, 15);
}

TEST(DirLineDriver, StripGeometry) {
    const StripCase cases[] = {
        {"1000 rows make three strips", 1, 0, 999, {{0, 420}, {400, 820}, {800, 999}}},
        {"offset rectangle", 1, 7, 1006, {{7, 427}, {407, 827}, {807, 1006}}},
        {"401 pixels make one strip", 1, 0, 400, {{0, 400}}},
        {"402 pixels make two strips", 1, 0, 401, {{0, 401}, {400, 401}}},
        {"vertical extractor cuts along x", 0, 10, 1009, {{10, 430}, {410, 830}, {810, 1009}}},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRasterImage img = BlankPage(1100, 1100);
        CDirLine d;
        d.SetParameters(c.direction, Params());
        const ResultCode status = c.direction == 1 ? d.Detect(img, 0, c.first, 99, c.last)
                                                   : d.Detect(img, c.first, 0, c.last, 99);
        ASSERT_EQ(status, ResultCode::kOk);
        ASSERT_EQ(d.stripCount, static_cast<int32_t>(c.strips.size()));
        ASSERT_EQ(d.trees.size(), c.strips.size());
        EXPECT_EQ(d.currentStrip, d.stripCount - 1);
        for (size_t i = 0; i < c.strips.size(); ++i) {
            const CConnTree& t = *d.trees[i];
            if (c.direction == 1) {
                EXPECT_EQ(t.top, c.strips[i].first);
                EXPECT_EQ(t.bottom, c.strips[i].second);
                EXPECT_EQ(t.left, 0);
                EXPECT_EQ(t.right, 99);
            } else {
                EXPECT_EQ(t.left, c.strips[i].first);
                EXPECT_EQ(t.right, c.strips[i].second);
                EXPECT_EQ(t.top, 0);
                EXPECT_EQ(t.bottom, 99);
            }
            EXPECT_EQ(t.direction, c.direction);
        }
        EXPECT_EQ(d.area[0], c.direction == 1 ? 0 : c.first);
        EXPECT_EQ(d.area[3], c.direction == 1 ? c.last : 99);
    }
}

TEST(DirLineDriver, RectanglesWithoutStripsFail) {
    struct Case {
        const char* name;
        int32_t l, t, r, b;
        ResultCode code;
    };
    const Case cases[] = {
        {"one pixel along y", 0, 5, 50, 5, ResultCode::kExtractionFailed},
        {"inverted along y", 0, 60, 50, 10, ResultCode::kExtractionFailed},
        {"far inverted along y", 0, 1000, 50, 0, ResultCode::kExtractionFailed},
        {"outside the image", 0, 0, 50, 200, ResultCode::kOutsideImage},
        {"negative top", 0, -3, 50, 50, ResultCode::kOutsideImage},
    };
    CRasterImage img = BlankPage(100, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDirLine d;
        d.SetParameters(1, Params());
        EXPECT_EQ(d.Detect(img, c.l, c.t, c.r, c.b), c.code);
        EXPECT_EQ(d.lineCount, 0);
        EXPECT_TRUE(d.trees.empty());
        EXPECT_EQ(d.StripOfItem(0), -1);
    }
}

TEST(DirLineDriver, UnsupportedDepthFails) {
    CRasterImage img;
    ASSERT_EQ(img.Create(50, 50, 8, 300), 1);
    img.bitCount = 4;  // a depth the scanner does not read
    CDirLine d;
    d.SetParameters(1, Params());
    EXPECT_EQ(d.Detect(img, 0, 0, 49, 49), ResultCode::kBadDepth);
}

// Bridges are painted over a rectangle inside the page only; one outside it is
// refused before anything is painted or kept.
TEST(DirLineDriver, PaintBridgesNamesWhatItRefuses) {
    struct Case {
        const char* name;
        int32_t l, t, r, b;
        ResultCode code;
    };
    const Case cases[] = {
        {"whole page", 0, 0, 99, 99, ResultCode::kOk},
        {"past the bottom", 0, 0, 99, 100, ResultCode::kOutsideImage},
        {"negative left", -1, 0, 99, 99, ResultCode::kOutsideImage},
        {"inverted", 50, 0, 10, 99, ResultCode::kOutsideImage},
    };
    DirLineParams params = Params();
    params.rls = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRasterImage img = BlankPage(100, 100);
        CDirLine d;
        d.SetParameters(1, params);
        CDirLine::PaintedStrips kept;
        EXPECT_EQ(d.PaintBridges(img, c.l, c.t, c.r, c.b, kept), c.code);
        EXPECT_EQ(kept.columns.empty(), c.code != ResultCode::kOk);
    }
}

// More than 100 strips along the strip axis: every strip gets its table entry and
// StripOfItem finds the strips of the last items.
TEST(DirLineDriver, PagesLongerThanHundredStrips) {
    struct Case {
        const char* name;
        int32_t direction;
        int32_t w, h;
    };
    const Case cases[] = {
        {"vertical extractor over 41,000 columns", 0, 41000, 40},
        {"horizontal extractor over 41,000 rows", 1, 40, 41000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::Page p(c.w, c.h);
        // Short strokes of the sought direction all along the page, one per 200 pixels.
        for (int32_t a = 50; a + 60 < (c.direction == 0 ? c.w : c.h); a += 200) {
            if (c.direction == 0) fixtures::VLine(p, a, 2, 37, 2);
            else fixtures::HLine(p, 2, 37, a, 2);
        }
        CRasterImage img = fixtures::ToRaster(p, 1);
        CDirLine d;
        d.SetParameters(c.direction, Params());
        ASSERT_EQ(d.Detect(img, 0, 0, c.w - 1, c.h - 1), ResultCode::kOk);
        EXPECT_EQ(d.stripCount, 103);  // (40,999 + 399) / 400
        ASSERT_EQ(d.stripItemEnd.size(), 103u);
        ASSERT_GT(d.itemCount, 0);
        EXPECT_EQ(d.stripItemEnd.back(), d.itemCount);
        for (size_t i = 1; i < d.stripItemEnd.size(); ++i) EXPECT_LE(d.stripItemEnd[i - 1], d.stripItemEnd[i]);
        const int32_t s = d.StripOfItem(d.itemCount - 1);
        EXPECT_GE(s, 100);
        // The item lies in the strip the lookup names.
        const ChainItem& it = d.items[static_cast<size_t>(d.itemCount - 1)];
        const CConnTree& tree = *d.trees[static_cast<size_t>(s)];
        const RunNode& run = tree.nodes[static_cast<size_t>(it.firstRun)];
        if (c.direction == 0) {
            EXPECT_GE(run.lo, tree.left);
            EXPECT_LE(run.hi, tree.right);
        } else {
            EXPECT_GE(run.lo, tree.top);
            EXPECT_LE(run.hi, tree.bottom);
        }
        EXPECT_EQ(d.StripOfItem(d.itemCount), -1);
    }
}

TEST(DirLineDriver, ProfileLengthReplacesTheEstimate) {
    fixtures::Page p(600, 500);
    fixtures::HLine(p, 20, 580, 100, 2);
    fixtures::VLine(p, 300, 20, 480, 2);
    CRasterImage img = fixtures::ToRaster(p, 1);
    DirLineParams params = Params();
    params.minHorLineLength = 120;
    params.minVerLineLength = 0;
    CDirLine h;
    h.SetParameters(1, params);
    ASSERT_EQ(h.Detect(img, 0, 0, 599, 499), ResultCode::kOk);
    EXPECT_EQ(h.minHorLength, 120);
    EXPECT_EQ(h.minVerLength, 0);  // the horizontal extractor did not estimate
    CDirLine v;
    v.SetParameters(0, params);
    ASSERT_EQ(v.Detect(img, 0, 0, 599, 499), ResultCode::kOk);
    EXPECT_EQ(v.minHorLength, 120);
    EXPECT_EQ(v.minVerLength, 20);  // one strip, too few components: the fallback sizes 40 and 20
}

TEST(DirLineDriver, SecondDetectStartsAfresh) {
    fixtures::Page p(600, 900);
    fixtures::HLine(p, 20, 580, 100, 3);
    fixtures::HLine(p, 20, 580, 600, 3);
    CRasterImage img = fixtures::ToRaster(p, 1);
    CDirLine d;
    d.SetParameters(1, Params());
    ASSERT_EQ(d.Detect(img, 0, 0, 599, 899), ResultCode::kOk);
    const int32_t items = d.itemCount;
    ASSERT_GT(items, 0);
    ASSERT_EQ(d.stripCount, 3);
    // A smaller second rectangle: only its own strips and items remain.
    ASSERT_EQ(d.Detect(img, 0, 0, 599, 399), ResultCode::kOk);
    EXPECT_EQ(d.stripCount, 1);
    EXPECT_EQ(d.trees.size(), 1u);
    EXPECT_LT(d.itemCount, items);
    EXPECT_EQ(d.stripItemEnd.size(), 1u);
    EXPECT_EQ(d.StripOfItem(d.itemCount), -1);
    d.Clear();
    EXPECT_EQ(d.itemCount, 0);
    EXPECT_EQ(d.candidateCount, 0);
    EXPECT_EQ(d.lineCount, 0);
    EXPECT_TRUE(d.trees.empty());
    EXPECT_EQ(d.minHorLength, 0);
    EXPECT_EQ(d.minVerLength, 0);
    EXPECT_EQ(d.stripCount, 1);  // kept by Clear
}

TEST(DirLineDriver, StripTableAllocationFailureFails) {
    CRasterImage img = BlankPage(100, 1000);
    struct Case {
        const char* name;
        long nth;
    };
    // Detect allocates the tree table, the per-strip item table, then the first tree.
    const Case cases[] = {{"tree table", 0}, {"item table", 1}, {"run tree", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDirLine d;
        d.SetParameters(1, Params());
        ResultCode status = ResultCode::kOk;
        {
            alloc_failure::Scope scope;
            alloc_failure::FailNth(c.nth);
            status = d.Detect(img, 0, 0, 99, 999);
        }
        EXPECT_EQ(status, ResultCode::kNoMemory);
        EXPECT_EQ(d.lineCount, 0);
        // The extractor stays usable.
        EXPECT_EQ(d.Detect(img, 0, 0, 99, 999), ResultCode::kOk);
    }
}

TEST(DirLineDriver, GrayAndColourPagesAreScannedByValleys) {
    fixtures::Page p(700, 500);
    fixtures::HLine(p, 100, 599, 200, 3);  // rows 200..202
    fixtures::VLine(p, 350, 50, 449, 3);   // columns 350..352
    for (int32_t depth : {8, 24}) {
        SCOPED_TRACE(depth);
        CRasterImage img = fixtures::ToRaster(p, depth, 30, 225, 8, 5);
        for (int32_t dir : {1, 0}) {
            SCOPED_TRACE(dir);
            CDirLine d;
            d.SetParameters(dir, Params());
            ASSERT_EQ(d.Detect(img, 0, 0, 699, 499), ResultCode::kOk);
            ASSERT_GE(d.lineCount, 1);
            const FrameLine& l = d.lines[0];
            if (dir == 1) {
                EXPECT_NEAR(l.y1, 201, 1);
                EXPECT_NEAR(l.x1, 100, 3);
                EXPECT_NEAR(l.x2, 599, 3);
            } else {
                EXPECT_NEAR(l.x1, 351, 1);
                EXPECT_NEAR(l.y1, 50, 3);
                EXPECT_NEAR(l.y2, 449, 3);
            }
        }
    }
}

// An extractor that was never given parameters loads the defaults while its first
// strip is scanned; the driver reads its minimum length after that, so with the
// default 50 (30 for vertical lines) no size estimate runs.
TEST(DirLineDriver, DefaultsLoadedByTheScanSkipTheEstimate) {
    fixtures::Page p(900, 500);
    for (int32_t y = 20; y + 30 < 500; y += 40) fixtures::TextRow(p, 10, y, 40, 24, static_cast<uint32_t>(y));
    CRasterImage img = fixtures::ToRaster(p, 1);
    for (int32_t dir : {1, 0}) {
        SCOPED_TRACE(dir);
        CDirLine d;
        d.direction = dir;
        ASSERT_EQ(d.Detect(img, 0, 0, 899, 499), ResultCode::kOk);
        EXPECT_EQ(d.paramsSet, 1);
        EXPECT_EQ(d.minHorLength, 50);
        EXPECT_EQ(d.minVerLength, 30);
        int64_t counted = 0;
        for (int32_t k = 0; k < 128; ++k) counted += d.alongExtentHist[k] + d.crossExtentHist[k];
        EXPECT_EQ(counted, 0);
        // With the same defaults handed over, the estimate does not run either,
        // while a zero minimum length lets it count the glyphs.
        CDirLine e;
        e.SetParameters(dir, DirLineParams{30, 0, 0, 15, 1, 0, 0, 15});
        ASSERT_EQ(e.Detect(img, 0, 0, 899, 499), ResultCode::kOk);
        int64_t estimated = 0;
        for (int32_t k = 0; k < 128; ++k) estimated += e.alongExtentHist[k] + e.crossExtentHist[k];
        EXPECT_GT(estimated, 0);
    }
}
