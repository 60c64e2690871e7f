// What the run trees keep after detection, and the scratch all trees share: the
// component boxes of the size estimate are freed once it has read them, and the
// bounded component walks of different trees share one set of marks.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "dirline/dir_line.h"
#include "fixtures/dirline_strip.h"
#include "fixtures/page_drawing.h"

namespace {

// The run tree of a whole page of noise.
std::unique_ptr<CConnTree> NoiseTree(int32_t width, int32_t height, uint32_t seed) {
    CRasterImage page = fixtures::ToRaster(fixtures::DrawNoise(width, height, 250, seed), 1);
    CDirLine x;
    EXPECT_EQ(fixtures::ScanWholePage(x, page, 1), ResultCode::kOk);
    return std::move(x.trees[0]);
}

TEST(TreeScratch, BoundedWalksOfTwoTreesInTurnGiveTheirOwnBoxes) {
    // Walks alternate between a large and a small tree, so that each meets marks
    // the other left: every box must be that of a walk with marks of its own.
    const auto large = NoiseTree(90, 70, 3);
    const auto small = NoiseTree(40, 30, 4);
    ASSERT_GT(small->nextFree, 0);
    for (int32_t n = 0; n < large->nextFree; ++n) {
        for (CConnTree* tree : {large.get(), small.get()}) {
            const int32_t run = n % tree->nextFree;
            ComponentBox bounded{};
            const int32_t got = tree->ComponentWithin(bounded, run, 12);
            std::vector<uint8_t> marks(static_cast<size_t>(tree->nextFree), 0);
            ComponentBox whole{};
            ASSERT_EQ(tree->WalkComponent(whole, run, marks.data()), 0);
            const bool wide = whole.tMax - whole.tMin + 1 > 12 || whole.cMax - whole.cMin + 1 > 12;
            ASSERT_EQ(got, wide ? 1 : 0) << "run " << run;
            if (wide) continue;
            ASSERT_EQ(std::tie(bounded.pixelCount, bounded.tMin, bounded.cMin, bounded.tMax, bounded.cMax),
                      std::tie(whole.pixelCount, whole.tMin, whole.cMin, whole.tMax, whole.cMax))
                << "run " << run;
        }
    }
}

TEST(TreeScratch, DetectionFreesTheComponentBoxesOfTheSizeEstimate) {
    CRasterImage page = fixtures::ToRaster(fixtures::DrawDenseForm(997, 1403, 5), 1);
    for (int32_t direction : {1, 0}) {
        CDirLine x;
        x.SetParameters(direction, fixtures::kProfileDefaults);  // no lengths: the sizes are estimated
        ASSERT_EQ(x.Detect(page, 0, 0, page.width - 1, page.height - 1), ResultCode::kOk);
        EXPECT_GT(x.minHorLength, 0);
        for (const auto& tree : x.trees) {
            ASSERT_TRUE(tree);
            EXPECT_GT(tree->nextFree, 0);  // the runs stay for erasure
            EXPECT_TRUE(tree->components.empty());
            EXPECT_EQ(tree->components.capacity(), 0u);
            EXPECT_TRUE(tree->visited.empty());
            EXPECT_EQ(tree->componentCount, 0);
        }
    }
}

}  // namespace
