// The run extents chain extraction keeps per item against the item's chain walked
// through the run tree's links: on drawn forms, noise pages and a form under
// noise, at 1 and 8 bits, both directions, with and without the trimming of chain
// ends, every item's kept runs are its chain's runs, in order; after detection the
// items of the lines keep theirs, the others none.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "dirline/dir_line.h"
#include "dirline/reference/reference_chain_runs.h"
#include "fixtures/dirline_strip.h"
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
        const int32_t start = kept->base + e.offset;
        const int32_t peak = kept->peak >= 0 ? kept->peak : ex.runPeaks[static_cast<size_t>(kept->peakFirst + k)];
        out.push_back({kept->firstLine + k, start, start + e.length - 1, static_cast<uint8_t>(peak)});
    }
    return out;
}

CRasterImage Raster(const fixtures::Page& page, int32_t bits) {
    return bits == 1 ? fixtures::ToRaster(page, 1) : fixtures::ToRaster(page, bits, 30, 225, 12, 3);
}

// Compares the kept runs of every item of `d` that has them with its chain, and
// returns how many have them.
int32_t CheckKeptItems(const CDirLine& d) {
    int32_t kept = 0;
    for (int32_t i = 0; i < d.itemCount; ++i) {
        if (d.RunsOf(i) == nullptr) continue;
        ++kept;
        EXPECT_EQ(KeptRuns(d, i), reference::ChainRunsByLinks(d, i)) << "item " << i;
    }
    return kept;
}

// In both directions: the page scanned as one strip, where every item keeps its
// runs (at least `minItems` of them), and the whole detection, after which the
// items of the lines alone keep theirs; the kept runs are always the chains'.
void ExpectKeptRunsAreTheChains(const fixtures::Page& page, int32_t bits, int32_t trim, int32_t minItems) {
    for (int32_t dir : {1, 0}) {
        SCOPED_TRACE(dir == 1 ? "horizontal" : "vertical");
        CRasterImage img = Raster(page, bits);
        CDirLine strip;
        strip.options.trimChainEnds = trim;
        ASSERT_EQ(fixtures::ScanWholePage(strip, img, dir, fixtures::kProfileDefaults), ResultCode::kOk);
        EXPECT_GE(strip.itemCount, minItems);
        EXPECT_EQ(CheckKeptItems(strip), strip.itemCount);

        CRasterImage page2 = Raster(page, bits);
        CDirLine d;
        d.SetDefaultParameters();
        d.SetParameters(dir, d.params);
        d.options.trimChainEnds = trim;
        ASSERT_EQ(d.Detect(page2, 0, 0, page2.width - 1, page2.height - 1), ResultCode::kOk);
        std::vector<uint8_t> ofLine(static_cast<size_t>(d.itemCount), 0);
        for (int32_t i = 0; i < d.lineCount; ++i) {
            const int32_t c = d.lines[static_cast<size_t>(i)].candidate;
            ASSERT_TRUE(d.IsValidCandidate(c));
            for (int32_t it = d.candidates[static_cast<size_t>(c)].firstItem; d.IsValidItem(it);
                 it = d.items[static_cast<size_t>(it)].nextItem)
                ofLine[static_cast<size_t>(it)] = 1;
        }
        int32_t lineItems = 0;
        for (int32_t i = 0; i < d.itemCount; ++i) {
            lineItems += ofLine[static_cast<size_t>(i)];
            EXPECT_EQ(d.RunsOf(i) != nullptr, ofLine[static_cast<size_t>(i)] != 0) << "item " << i;
        }
        EXPECT_EQ(CheckKeptItems(d), lineItems);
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
    ASSERT_EQ(fixtures::ScanWholePage(d, img, 1, fixtures::kProfileDefaults), ResultCode::kOk);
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
