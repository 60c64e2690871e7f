// The 1-bit run finders: runs on byte boundaries, the fast column finder and the
// byte-wise row finder against plain pixel walks on random and drawn pages, and the
// "RLS" bridging rules with their painting.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dirline/column_transpose.h"
#include "dirline/reference/reference_strip_scan.h"
#include "dirline/run_finders.h"
#include "fixtures/every_target.h"
#include "fixtures/page_drawing.h"

namespace {

// The count is asserted first because the loop indexes both lists with it. A failed ASSERT leaves
// only this helper, not the calling test. Peak and valley are checked against the constants 255
// and 0, the values expected of runs from a 1-bit image.
void ExpectSameRuns(const std::vector<ScanRun>& want, const ScanRun* got, int32_t n) {
    ASSERT_EQ(n, static_cast<int32_t>(want.size()));
    for (int32_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].start, want[static_cast<size_t>(i)].start);
        EXPECT_EQ(got[i].end, want[static_cast<size_t>(i)].end);
        EXPECT_EQ(got[i].lo, want[static_cast<size_t>(i)].lo);
        EXPECT_EQ(got[i].hi, want[static_cast<size_t>(i)].hi);
        EXPECT_EQ(got[i].peak, 255);
        EXPECT_EQ(got[i].valley, 0);
    }
}

CRasterImage RandomPage(int32_t w, int32_t h, uint32_t seed, int32_t blackPercent) {
    // The seed is fixed per page, so a failing case can be run again on the same pixels.
    std::mt19937 rng(seed);
    fixtures::Page p(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (static_cast<int32_t>(rng() % 100) < blackPercent) p.Set(x, y, fixtures::kTextInk);
    // Some long black stretches, so whole black bytes and words occur.
    for (int32_t i = 0; i < 20; ++i) {
        const int32_t x = static_cast<int32_t>(rng() % static_cast<uint32_t>(w));
        const int32_t y = static_cast<int32_t>(rng() % static_cast<uint32_t>(h));
        // Each side of the rectangle is 1 to 90 pixels long, since 0 to 89 is added to an
        // inclusive corner.
        p.FillRect(x, y, x + static_cast<int32_t>(rng() % 90), y + static_cast<int32_t>(rng() % 90), fixtures::kLineInk);
    }
    return fixtures::ToRaster(p, 1);
}

// All runs of the column finders: the fast transposed one must give the plain
// walk's runs for every column of every byte column.
void CompareColumns(const CRasterImage& img, int32_t y0, int32_t y1) {
    const int32_t rows = y1 - y0 + 1;
    const int32_t words = ColumnWords(rows);
    // One byte column holds eight pixel columns. Each gets its own bitmap of the given number of
    // words, stored one after the other, so column j starts at j * words.
    std::vector<uint64_t> block(8 * static_cast<size_t>(words));
    // Runs are separated by at least one white pixel, so there are at most (rows + 1) / 2 of them
    // and the buffers have room to spare.
    std::vector<ScanRun> fast(static_cast<size_t>(rows) + 2);
    std::vector<ScanRun> plain(static_cast<size_t>(rows) + 2);
    for (int32_t bx = 0; bx * 8 < img.width; ++bx) {
        TransposeByteColumn(img.bits, img.stride, bx, y0, y1, block.data(), words);
        // The last byte of a row may be only partly used: at width 203, byte column 25 holds
        // columns 200 to 202. The second condition keeps the comparison off the padding bits.
        for (int32_t j = 0; j < 8 && bx * 8 + j < img.width; ++j) {
            const int32_t x = bx * 8 + j;
            // The bitmap starts at row y0, so y0 is passed along for the runs to come out in page
            // rows, as those of the plain walk do.
            const int32_t nf = RunsFromColumnBits(block.data() + j * words, rows, y0, fast.data());
            const int32_t np = FindColumnRuns(img.bits, img.stride, x, y0, y1, plain.data());
            ASSERT_EQ(nf, np) << "column " << x;
            for (int32_t i = 0; i < np; ++i) {
                ASSERT_EQ(fast[static_cast<size_t>(i)].lo, plain[static_cast<size_t>(i)].lo) << "column " << x;
                ASSERT_EQ(fast[static_cast<size_t>(i)].hi, plain[static_cast<size_t>(i)].hi) << "column " << x;
                ASSERT_EQ(fast[static_cast<size_t>(i)].start, plain[static_cast<size_t>(i)].start);
                ASSERT_EQ(fast[static_cast<size_t>(i)].end, plain[static_cast<size_t>(i)].end);
            }
        }
    }
}

}  // namespace

TEST(RunFinders, RunsOnByteBoundaries) {
    // Runs that start or end on the first or last pixel of a byte, span whole
    // bytes, or are a single pixel at a byte edge.
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> runs;
        int32_t from, to;
    };
    const Case cases[] = {
        {"whole bytes", {{8, 23}}, 0, 39},
        {"last pixel of a byte and first of the next", {{7, 8}}, 0, 39},
        {"single pixels at byte edges", {{0, 0}, {7, 7}, {16, 16}, {31, 31}}, 0, 39},
        {"run cut by the scan range", {{3, 20}}, 5, 12},
        {"range inside one byte", {{9, 10}, {13, 14}}, 9, 13},
        {"run to the range end", {{30, 39}}, 0, 39},
        {"no runs", {}, 0, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same runs are drawn once along a row and once down a column, so a single expected
        // list serves all three finders.
        fixtures::Page row(40, 1);
        fixtures::Page col(1, 40);
        for (const auto& [a, b] : c.runs) {
            row.FillRect(a, 0, b, 0, fixtures::kLineInk);
            col.FillRect(0, a, 0, b, fixtures::kLineInk);
        }
        const CRasterImage ri = fixtures::ToRaster(row, 1);
        const CRasterImage ci = fixtures::ToRaster(col, 1);
        std::vector<ScanRun> want;
        for (const auto& [a, b] : c.runs) {
            // The expected runs are clipped to the scan range, and a run wholly outside it is
            // dropped. With the range 9 to 13, the run 13 to 14 becomes 13 to 13.
            const int32_t s = std::max(a, c.from);
            const int32_t e = std::min(b, c.to);
            if (s <= e) want.push_back(ScanRun{0, s, e, s, e, 255, 0});
        }
        ScanRun out[64];
        // The finder fills the buffer while the arguments are evaluated. Only the pointer is
        // passed, so the helper reads the finished runs.
        ExpectSameRuns(want, out, FindRowRuns(ri.bits, ri.stride, 0, c.from, c.to, out));
        ExpectSameRuns(want, out, FindColumnRuns(ci.bits, ci.stride, 0, c.from, c.to, out));
        const int32_t rows = c.to - c.from + 1;
        std::vector<uint64_t> block(8 * static_cast<size_t>(ColumnWords(rows)));
        TransposeByteColumn(ci.bits, ci.stride, 0, c.from, c.to, block.data(), ColumnWords(rows));
        ExpectSameRuns(want, out, RunsFromColumnBits(block.data(), rows, c.from, out));
    }
    ScanRun out[4];
    // The range 5 to 4 is empty. The null image pointer shows that the finders return 0 before
    // they touch a pixel.
    EXPECT_EQ(FindColumnRuns(nullptr, 4, 0, 5, 4, out), 0);
    EXPECT_EQ(FindRowRuns(nullptr, 4, 0, 5, 4, out), 0);
}

TEST(RunFinders, FastColumnFinderMatchesThePlainWalk) {
    struct Case {
        const char* name;
        int32_t w, h;
        int32_t blackPercent;
        int32_t y0, y1;
    };
    const Case cases[] = {
        {"sparse, strip of 421 rows", 203, 900, 8, 400, 820},
        {"dense, unaligned rows", 130, 300, 55, 3, 290},
        {"one row", 77, 20, 50, 11, 11},
        {"63 rows", 64, 200, 30, 1, 63},
        {"64 rows", 64, 200, 30, 0, 63},
        {"65 rows", 64, 200, 30, 5, 69},
        {"128 rows, mostly black", 40, 200, 92, 7, 134},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The seed follows from the page size, so the cases of 63, 64 and 65 rows run on one and
        // the same page and differ only in their row range, which ends just below, at and just
        // above a 64-bit word.
        CompareColumns(RandomPage(c.w, c.h, static_cast<uint32_t>(c.w * 31 + c.h), c.blackPercent), c.y0, c.y1);
    }
    // A drawn form with text, crossings, a dashed and a slanted line.
    fixtures::FormLayout f;
    f.width = 700;
    f.height = 900;
    f.left = 40;
    f.top = 60;
    f.right = 660;
    f.bottom = 820;
    f.rows = 6;
    f.cols = 3;
    const CRasterImage form = fixtures::ToRaster(fixtures::DrawForm(f), 1);
    // The strips overlap by 21 rows, 400 to 420 and 800 to 820, and the last one is cut short by
    // the page height of 900.
    CompareColumns(form, 0, 420);
    CompareColumns(form, 400, 820);
    CompareColumns(form, 800, 899);
}

TEST(RunFinders, RowFinderMatchesThePlainWalk) {
    const CRasterImage img = RandomPage(333, 60, 99, 35);
    std::vector<ScanRun> out(400);
    const std::pair<int32_t, int32_t> ranges[] = {{0, 332}, {5, 300}, {8, 15}, {17, 17}, {100, 332}, {1, 6}};
    for (int32_t y = 0; y < img.height; ++y) {
        for (const auto& [x0, x1] : ranges) {
            SCOPED_TRACE(testing::Message() << "row " << y << " from " << x0 << " to " << x1);
            ExpectSameRuns(reference::RowRuns(img, y, x0, x1), out.data(),
                           FindRowRuns(img.bits, img.stride, y, x0, x1, out.data()));
        }
    }
    // Every start within two bytes and every length up to 140: all the ways a
    // range can cut the 8-byte words.
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x0 = 0; x0 < 16; ++x0) {
            for (int32_t x1 = x0; x1 < x0 + 140; ++x1) {
                SCOPED_TRACE(testing::Message() << "row " << y << " from " << x0 << " to " << x1);
                const std::vector<ScanRun> want = reference::RowRuns(img, y, x0, x1);
                const int32_t n = FindRowRuns(img.bits, img.stride, y, x0, x1, out.data());
                ASSERT_EQ(n, static_cast<int32_t>(want.size()));
                for (int32_t i = 0; i < n; ++i) {
                    ASSERT_EQ(out[static_cast<size_t>(i)].lo, want[static_cast<size_t>(i)].lo);
                    ASSERT_EQ(out[static_cast<size_t>(i)].hi, want[static_cast<size_t>(i)].hi);
                }
            }
        }
    }
}

// The start rows 0 to 9 combined with 1 to 140 rows move both ends of the range across the word
// boundaries. The last row reached is 9 + 139 = 148, inside the page of 200. CompareColumns stops
// at its first difference, but the loops go on to the next range, which the trace names.
TEST(RunFinders, FastColumnFinderOnEveryRowRange) {
    const CRasterImage img = RandomPage(24, 200, 3, 45);
    for (int32_t y0 = 0; y0 < 10; ++y0) {
        for (int32_t y1 = y0; y1 < y0 + 140; ++y1) {
            SCOPED_TRACE(testing::Message() << "rows " << y0 << " to " << y1);
            CompareColumns(img, y0, y1);
        }
    }
}

TEST(RunFinders, Bridging) {
    struct Case {
        const char* name;
        int32_t aStart, aEnd, bStart, bEnd;
        bool bridged;
    };
    // A gap is the next start minus the previous end, so 9 - 6 = 3 means two white pixels. The
    // extent is end minus start: 0 to 20 has extent 20 although it covers 21 pixels. In these
    // cases a gap of 3 is bridged even between short runs, gaps of 4 to 6 only when both extents
    // exceed 20, and a gap of 7 not even between long runs.
    const Case cases[] = {
        {"two white pixels (gap 3)", 2, 6, 9, 12, true},
        {"long runs, five white pixels (gap 6)", 0, 24, 30, 54, true},
        {"long runs, six white pixels (gap 7)", 0, 24, 31, 55, false},
        {"short runs, three white pixels (gap 4)", 0, 4, 8, 12, false},
        {"one long, one short run, gap 5", 0, 24, 29, 33, false},
        {"runs of extent exactly 20, gap 4", 0, 20, 24, 44, false},
        {"runs of extent 21, gap 4", 0, 21, 25, 46, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::Page col(9, 60);
        col.FillRect(5, c.aStart, 5, c.aEnd, fixtures::kLineInk);
        col.FillRect(5, c.bStart, 5, c.bEnd, fixtures::kLineInk);
        // Not const, because bridging a column paints the gap into the image.
        CRasterImage img = fixtures::ToRaster(col, 1);
        ScanRun runs[8];
        int32_t n = FindColumnRuns(img.bits, img.stride, 5, 0, 59, runs);
        ASSERT_EQ(n, 2);
        // The run list is compacted in place and n is lowered to match. The returned 0 is a
        // status, not a count.
        EXPECT_EQ(BridgeColumnRuns(img, 5, runs, n), 0);
        EXPECT_EQ(n, c.bridged ? 1 : 2);
        EXPECT_EQ(runs[0].end, c.bridged ? c.bEnd : c.aEnd);
        EXPECT_EQ(runs[0].hi, runs[0].end);
        EXPECT_EQ(runs[0].lo, c.aStart);
        // The gap must turn black when the runs are joined and stay white when they are not, so
        // the image and the run list keep telling the same story.
        for (int32_t y = c.aEnd + 1; y < c.bStart; ++y)
            EXPECT_EQ(fixtures::BlackAt(img, 5, y), c.bridged ? 1 : 0) << "row " << y;
        // Columns 4 and 6 lie in the same byte as column 5, so painting with more than one bit of
        // that byte would show here.
        EXPECT_EQ(fixtures::BlackAt(img, 4, c.aEnd + 1), 0);  // only its own column is painted
        EXPECT_EQ(fixtures::BlackAt(img, 6, c.aEnd + 1), 0);

        // Rows: the same rule, and the image is not touched.
        fixtures::Page row(60, 3);
        row.FillRect(c.aStart, 1, c.aEnd, 1, fixtures::kLineInk);
        row.FillRect(c.bStart, 1, c.bEnd, 1, fixtures::kLineInk);
        const CRasterImage ri = fixtures::ToRaster(row, 1);
        n = FindRowRuns(ri.bits, ri.stride, 1, 0, 59, runs);
        ASSERT_EQ(n, 2);
        // The row variant receives only the runs and their count, so it has no image to paint.
        EXPECT_EQ(BridgeRowRuns(runs, n), 0);
        EXPECT_EQ(n, c.bridged ? 1 : 2);
        EXPECT_EQ(fixtures::BlackAt(ri, c.aEnd + 1, 1), 0);
    }
}

TEST(RunFinders, BridgingGrowsRunsStepByStep) {
    // The grown run is compared with its new neighbour: three runs 2 apart become one.
    ScanRun runs[4] = {{0, 0, 3, 0, 3, 255, 0}, {0, 5, 8, 5, 8, 255, 0}, {0, 10, 12, 10, 12, 255, 0},
                       {0, 40, 41, 40, 41, 255, 0}};
    // Traced: 5 - 3 = 2 joins the first two runs into 0 to 8, then 10 - 8 = 2 extends that to 12.
    // Measured from the original end 3, the third run would be 7 away and stay separate. The last
    // run is 28 away, survives and moves down to index 1.
    int32_t n = 4;
    EXPECT_EQ(BridgeRowRuns(runs, n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(runs[0].end, 12);
    EXPECT_EQ(runs[0].hi, 12);
    EXPECT_EQ(runs[1].start, 40);
}

TEST(RunFinders, StripTranspositionEqualsTheByteColumnsOnEveryTarget) {
    // Pages of odd sizes, one row and one column among them, and byte ranges that
    // start anywhere and end at the row's last byte, where whole vectors cannot be
    // read: each target's bitmaps must equal those of TransposeByteColumn, word for word.
    struct Case {
        const char* name;
        int32_t w, h;
        int32_t y0, y1;
        int32_t firstByte;  // -1: the whole row
    };
    const Case cases[] = {
        {"one row", 517, 1, 0, 0, -1},        {"one column", 1, 300, 0, 299, -1},
        {"seven columns", 7, 33, 2, 31, -1},  {"odd page, whole", 203, 301, 0, 300, -1},
        {"odd page, strip", 203, 301, 17, 137, 3}, {"wide, 63 rows", 1031, 70, 3, 65, -1},
        {"wide, 65 rows", 1031, 70, 1, 65, 5},     {"wide, from a late byte", 1031, 40, 0, 39, 97},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CRasterImage img = RandomPage(c.w, c.h, static_cast<uint32_t>(c.w + 7 * c.h), 35);
        const int32_t first = c.firstByte < 0 ? 0 : c.firstByte;
        // Counts the bytes from the first one to the byte of the last pixel. For width 203 from
        // byte 3 that is 202 / 8 - 3 + 1 = 23.
        const int32_t byteCount = (c.w - 1) / 8 - first + 1;
        const int32_t words = ColumnWords(c.y1 - c.y0 + 1);
        std::vector<uint64_t> plain(8 * static_cast<size_t>(byteCount) * static_cast<size_t>(words));
        // The reference is built one byte column at a time, with the eight bitmaps of byte k
        // starting at word 8 * k * words. The strip version must produce the same layout.
        for (int32_t k = 0; k < byteCount; ++k)
            TransposeByteColumn(img.bits, img.stride, first + k, c.y0, c.y1, plain.data() + 8 * k * words, words);
        fixtures::ForEveryTarget([&] {
            // The buffer starts out non-zero, so a word that is left unwritten, or only has bits
            // added to it, does not pass for a correct one.
            std::vector<uint64_t> fast(ColumnBitmapWords(byteCount, words), 0x5A5A5A5A5A5A5A5Aull);
            TransposeStripColumns(img.bits, img.stride, first, byteCount, c.y0, c.y1, fast.data(), words);
            // Only the words of the plain reference are compared; anything ColumnBitmapWords adds
            // beyond them is not looked at. The ASSERT leaves just the lambda, so the remaining
            // targets are not cut off by it.
            for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(fast[i], plain[i]) << "word " << i;
        });
    }
    // A page wide enough for every vector: the vector part does work on every
    // target but the scalar one.
    const CRasterImage wide = RandomPage(1031, 20, 1, 35);
    const int32_t words = ColumnWords(20);
    // 129 bytes hold the 1031 columns: 1030 / 8 + 1 = 129.
    std::vector<uint64_t> out(ColumnBitmapWords(129, words));
    fixtures::ForEveryTarget([&] {
        const int32_t done = TransposeColumnsVector(wide.bits, wide.stride, 0, 129, 0, 19, out.data(), words);
        // Zero means the vector part handled nothing, which is expected only when the scalar
        // target is the sole one enabled. The supported targets are read inside the lambda, so
        // each pass is judged by its own setting. Without this check the equality test above could
        // pass with the vector code never doing any work.
        EXPECT_EQ(done > 0, hwy::SupportedTargets() != HWY_SCALAR);
    });
}
