// The page guard of DirLineOptions::denseStripRuns: the run counts it reads equal
// the run finders', strips of a noise page are dropped with their run trees, and
// the lines of forms stay exactly the same with the guard on.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dirline/dir_line.h"
#include "dirline/run_finders.h"
#include "fixtures/dirline_strip.h"
#include "fixtures/page_drawing.h"

namespace {

// The guard's value in the ocr preset.
constexpr int32_t kPresetPerMille = 100;

bool SameLines(const CDirLine& a, const CDirLine& b) {
    if (a.lineCount != b.lineCount) return false;
    for (int32_t i = 0; i < a.lineCount; ++i)
        if (std::memcmp(&a.lines[static_cast<size_t>(i)], &b.lines[static_cast<size_t>(i)], sizeof(FrameLine)) != 0)
            return false;
    return true;
}

// Runs the extractor of `direction` over the whole page with the guard at `perMille`.
void DetectWith(CDirLine& ex, CRasterImage& page, int32_t direction, int32_t perMille) {
    ex.SetParameters(direction, fixtures::kProfileDefaults);
    ex.options.denseStripRuns = perMille;
    ASSERT_EQ(ex.Detect(page, 0, 0, page.width - 1, page.height - 1), ResultCode::kOk);
}

TEST(DenseStripCounts, RowCountsEqualTheRunsTheRowFinderFinds) {
    const CRasterImage page = fixtures::ToRaster(fixtures::DrawNoise(300, 40, 300, 9), 1);
    std::vector<ScanRun> runs(400);
    const struct {
        int32_t x0, x1;
    } ranges[] = {{0, 299}, {0, 0}, {5, 5}, {3, 12}, {7, 8}, {8, 71}, {13, 250}, {64, 127}, {63, 64}, {290, 299}};
    for (const auto& c : ranges) {
        for (int32_t y = 0; y < page.height; ++y) {
            const int32_t found = FindRowRuns(page.bits, page.stride, y, c.x0, c.x1, runs.data());
            EXPECT_EQ(CountRowRuns(page.bits, page.stride, y, c.x0, c.x1), found) << c.x0 << ".." << c.x1 << " y " << y;
        }
    }
    EXPECT_EQ(CountRowRuns(page.bits, page.stride, 0, 10, 9), 0);
}

TEST(DenseStripCounts, ColumnCountsEqualTheRunsOfTheColumnBitmaps) {
    const CRasterImage page = fixtures::ToRaster(fixtures::DrawNoise(16, 500, 300, 11), 1);
    std::vector<ScanRun> runs(300);
    for (int32_t rows : {1, 2, 63, 64, 65, 128, 421, 500}) {
        const int32_t words = ColumnWords(rows);
        std::vector<uint64_t> bitmaps(8 * static_cast<size_t>(words));
        for (int32_t byteColumn = 0; byteColumn < 2; ++byteColumn) {
            TransposeByteColumn(page.bits, page.stride, byteColumn, 0, rows - 1, bitmaps.data(), words);
            for (int32_t j = 0; j < 8; ++j) {
                const uint64_t* bitmap = bitmaps.data() + static_cast<size_t>(j) * words;
                EXPECT_EQ(CountColumnBitsRuns(bitmap, rows), RunsFromColumnBits(bitmap, rows, 0, runs.data()))
                    << rows << " rows, column " << 8 * byteColumn + j;
            }
        }
    }
    EXPECT_EQ(CountColumnBitsRuns(nullptr, 0), 0);
}

TEST(DenseStrips, NoisePageGivesNoLinesAndKeepsNoRunTrees) {
    CRasterImage page = fixtures::ToRaster(fixtures::DrawNoise(1200, 900, 300, 4), 1);
    for (int32_t direction : {1, 0}) {
        CDirLine ex;
        DetectWith(ex, page, direction, kPresetPerMille);
        EXPECT_EQ(ex.lineCount, 0) << direction;
        EXPECT_EQ(ex.itemCount, 0) << direction;
        ASSERT_EQ(static_cast<int32_t>(ex.trees.size()), ex.stripCount);
        for (const auto& tree : ex.trees) {
            ASSERT_TRUE(tree);
            EXPECT_EQ(tree->nextFree, -1);
            EXPECT_EQ(tree->nodes.capacity(), 0u);
        }
    }
}

TEST(DenseStrips, OnlyTheDenseStripsOfAPageAreDropped) {
    // A form below row 600 with noise over the first 400 rows: the first
    // horizontal strip is dropped as a blank one would give nothing, and the
    // extractor finds exactly the lines of the form without the noise.
    fixtures::FormLayout layout;
    layout.top = 600;
    const fixtures::Page clean = fixtures::DrawForm(layout);
    fixtures::Page noisy = clean;
    const fixtures::Page noise = fixtures::DrawNoise(clean.width, 400, 300, 5);
    for (int32_t y = 0; y < 400; ++y)
        for (int32_t x = 0; x < clean.width; ++x)
            if (noise.At(x, y) != fixtures::kWhite) noisy.Set(x, y, static_cast<fixtures::Label>(noise.At(x, y)));
    CRasterImage noisyPage = fixtures::ToRaster(noisy, 1);
    CRasterImage cleanPage = fixtures::ToRaster(clean, 1);
    CDirLine guarded;
    CDirLine plain;
    DetectWith(guarded, noisyPage, 1, kPresetPerMille);
    DetectWith(plain, cleanPage, 1, 0);
    EXPECT_EQ(guarded.trees[0]->nextFree, -1);
    for (size_t s = 1; s < guarded.trees.size(); ++s) EXPECT_GT(guarded.trees[s]->nextFree, 0) << s;
    EXPECT_GT(plain.lineCount, 0);
    EXPECT_TRUE(SameLines(guarded, plain));
}

TEST(DenseStrips, FormLinesStayExactlyTheSameWithTheGuard) {
    const struct {
        const char* name;
        fixtures::Page page;
        int32_t bits;
    } cases[] = {
        {"dense form", fixtures::DrawDenseForm(997, 1403, 5), 1},
        {"form", fixtures::DrawForm(fixtures::FormLayout{}), 1},
        {"gray form", fixtures::DrawForm(fixtures::FormLayout{}), 8},
    };
    for (const auto& c : cases) {
        for (int32_t direction : {1, 0}) {
            // Column bridging paints into the page: each run gets a page of its own.
            CRasterImage a = fixtures::ToRaster(c.page, c.bits);
            CRasterImage b = fixtures::ToRaster(c.page, c.bits);
            CDirLine on;
            CDirLine off;
            DetectWith(on, a, direction, kPresetPerMille);
            DetectWith(off, b, direction, 0);
            EXPECT_GT(off.lineCount, 0) << c.name;
            EXPECT_TRUE(SameLines(on, off)) << c.name << " direction " << direction;
            EXPECT_EQ(std::memcmp(a.bits, b.bits, static_cast<size_t>(a.stride) * a.height), 0) << c.name;
        }
    }
}

TEST(DenseStrips, EightBitScanStopsOnceTheTreePassesTheAllowance) {
    // Valley runs have no count before the scan: the tree's count is watched.
    CRasterImage page = fixtures::ToRaster(fixtures::DrawNoise(200, 100, 300, 6), 8);
    for (int32_t perMille : {1, 1000}) {
        CDirLine ex;
        ex.options.denseStripRuns = perMille;
        const ResultCode status = fixtures::ScanOneStrip(ex, page, 0, 0, 0, 199, 99);
        if (perMille == 1) {
            EXPECT_EQ(status, ResultCode::kStripTooDense);
            EXPECT_EQ(ex.trees[0]->nextFree, -1);
        } else {
            EXPECT_EQ(status, ResultCode::kOk);
            EXPECT_GT(ex.trees[0]->nextFree, 0);
        }
    }
}

}  // namespace
