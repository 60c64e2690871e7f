// The run extents chain extraction keeps per item against the item's chain walked
// through the run tree's links: on drawn forms, noise pages and a form under
// noise, at 1 and 8 bits, both directions, with and without the trimming of chain
// ends, every item's kept runs are its chain's runs, in order.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "dirline/dir_line.h"
#include "dirline/reference/reference_chain_runs.h"
#include "fixtures/page_drawing.h"

namespace {

fixtures::Page SmallForm(uint32_t seed) {
    fixtures::FormLayout layout = fixtures::SmallFormLayout();
    layout.seed = seed;
    return fixtures::DrawForm(layout);
}

fixtures::Page NoisyForm(uint32_t perMille, uint32_t seed) {
    fixtures::Page p = SmallForm(seed);
    const fixtures::Page n = fixtures::DrawNoise(p.width, p.height, perMille, seed * 7 + 1);
    for (size_t k = 0; k < p.label.size(); ++k)
        if (n.label[k] != fixtures::kWhite) p.label[k] = std::max(p.label[k], n.label[k]);
    return p;
}

std::vector<reference::ChainRun> KeptRuns(const CDirLine& ex, int32_t item) {
    std::vector<reference::ChainRun> out;
    const CDirLine::ItemRuns* kept = ex.RunsOf(item);
    if (kept == nullptr) return out;
    for (int32_t k = 0; k < kept->runCount; ++k) {
        const CDirLine::RunExtent& e = ex.runExtents[static_cast<size_t>(kept->first + k)];
        out.push_back({kept->firstLine + k, e.start, e.end, ex.runPeaks[static_cast<size_t>(kept->first + k)]});
    }
    return out;
}

// Detects `page` in both directions and compares every item's kept runs with its
// chain; `minItems` items at least must have kept runs in each direction.
void ExpectKeptRunsAreTheChains(const fixtures::Page& page, int32_t bits, int32_t trim, int32_t minItems) {
    for (int32_t dir : {1, 0}) {
        SCOPED_TRACE(dir == 1 ? "horizontal" : "vertical");
        CRasterImage img = bits == 1 ? fixtures::ToRaster(page, 1) : fixtures::ToRaster(page, bits, 30, 225, 12, 3);
        CDirLine d;
        d.SetDefaultParameters();
        d.SetParameters(dir, d.params);
        d.options.trimChainEnds = trim;
        ASSERT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), 0);
        int32_t kept = 0;
        for (int32_t i = 0; i < d.itemCount; ++i) {
            if (d.RunsOf(i) == nullptr) continue;
            ++kept;
            ASSERT_EQ(KeptRuns(d, i), reference::ChainRunsByLinks(d, i)) << "item " << i;
        }
        EXPECT_GE(kept, minItems);
        // Every item short enough to be gathered keeps its runs.
        int32_t gathered = 0;
        for (int32_t i = 0; i < d.itemCount; ++i) gathered += d.items[static_cast<size_t>(i)].runCount <= 5000 ? 1 : 0;
        EXPECT_EQ(kept, gathered);
    }
}

TEST(KeptRuns, AreTheChainsWalkedThroughTheTree) {
    const fixtures::Page form = SmallForm(3);
    const fixtures::Page noisyForm = NoisyForm(200, 4);
    const fixtures::Page noise = fixtures::DrawNoise(240, 430, 300, 12);
    struct Case {
        const char* name;
        const fixtures::Page& page;
        int32_t bits;
        int32_t minItems;
    };
    const Case cases[] = {
        {"form, 1 bit", form, 1, 20},
        {"form, 8 bits", form, 8, 20},
        {"form under 20% noise, 1 bit", noisyForm, 1, 100},
        {"form under 20% noise, 8 bits", noisyForm, 8, 100},
        {"noise 30%, 1 bit", noise, 1, 50},
    };
    for (const Case& c : cases) {
        for (int32_t trim : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.name << ", trimmed ends " << trim);
            ExpectKeptRunsAreTheChains(c.page, c.bits, trim, c.minItems);
        }
    }
}

// An item changed after extraction no longer matches its entry: the answer is
// null, and the caller walks the tree.
TEST(KeptRuns, AnItemChangedSinceExtractionHasNone) {
    CRasterImage img = fixtures::ToRaster(SmallForm(5), 1);
    CDirLine d;
    d.SetDefaultParameters();
    d.SetParameters(1, d.params);
    ASSERT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), 0);
    ASSERT_GT(d.itemCount, 0);
    ASSERT_NE(d.RunsOf(0), nullptr);
    EXPECT_EQ(d.RunsOf(-1), nullptr);
    EXPECT_EQ(d.RunsOf(d.itemCount), nullptr);
    ChainItem& it = d.items[0];
    --it.runCount;
    EXPECT_EQ(d.RunsOf(0), nullptr);
    ++it.runCount;
    it.lastRun = it.firstRun;
    EXPECT_EQ(d.RunsOf(0), nullptr);
    d.Clear();
    EXPECT_EQ(d.RunsOf(0), nullptr);
}

}  // namespace
