// Chain extraction through the chain links found in one pass over the nodes
// against the plain walk along the tree's links (reference::ChainDirLine): on
// drawn forms, noise pages and a form under noise, at 1 and 8 bits, both
// directions, with and without the small-chain filter, the kept dots and the
// trimming of chain ends, one strip gives the same items, kept points, kept runs
// and node marks, and a whole detection the same items, candidates and lines.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "dirline/dir_line.h"
#include "dirline/reference/reference_chain_items.h"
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

CRasterImage Raster(const fixtures::Page& page, int32_t bits) {
    return bits == 1 ? fixtures::ToRaster(page, 1) : fixtures::ToRaster(page, bits, 30, 225, 12, 3);
}

template <class T>
bool SameRecords(const std::vector<T>& a, const std::vector<T>& b, size_t n) {
    if (a.size() < n || b.size() < n) return false;
    return n == 0 || std::memcmp(a.data(), b.data(), sizeof(T) * n) == 0;
}

// The `line` field of every node, with the marks that fitting and trimming set.
std::vector<int32_t> NodeLines(const CDirLine& d) {
    std::vector<int32_t> out;
    const CConnTree& tree = *d.trees[0];
    for (int32_t i = 0; i < tree.nextFree; ++i) out.push_back(tree.nodes[static_cast<size_t>(i)].line);
    return out;
}

struct Options {
    int32_t trim;
    int32_t keepDots;
};

template <class Extractor>
void ScanStrip(Extractor& d, const fixtures::Page& page, int32_t bits, int32_t dir, const DirLineParams& params,
               Options o) {
    CRasterImage img = Raster(page, bits);
    d.options.trimChainEnds = o.trim;
    d.options.keepSmallChains = o.keepDots;
    ASSERT_EQ(fixtures::ScanWholePage(d, img, dir, params), ResultCode::kOk);
}

void ExpectSameChains(const fixtures::Page& page, int32_t bits, const DirLineParams& params, Options o) {
    for (int32_t dir : {1, 0}) {
        SCOPED_TRACE(dir == 1 ? "horizontal" : "vertical");
        reference::ChainDirLine plain;
        CDirLine linked;
        ScanStrip(plain, page, bits, dir, params, o);
        ScanStrip(linked, page, bits, dir, params, o);
        ASSERT_GT(plain.itemCount, 0);
        ASSERT_EQ(plain.itemCount, linked.itemCount);
        const size_t n = static_cast<size_t>(plain.itemCount);
        EXPECT_TRUE(SameRecords(plain.items, linked.items, n));
        EXPECT_TRUE(SameRecords(plain.pointsOfItem, linked.pointsOfItem, plain.pointsOfItem.size()));
        EXPECT_EQ(plain.pointsOfItem.size(), linked.pointsOfItem.size());
        EXPECT_EQ(plain.itemPoints, linked.itemPoints);
        EXPECT_EQ(plain.runsOfItem.size(), linked.runsOfItem.size());
        EXPECT_TRUE(SameRecords(plain.runsOfItem, linked.runsOfItem, plain.runsOfItem.size()));
        EXPECT_EQ(plain.runExtents.size(), linked.runExtents.size());
        EXPECT_TRUE(SameRecords(plain.runExtents, linked.runExtents, plain.runExtents.size()));
        EXPECT_EQ(plain.runPeaks, linked.runPeaks);
        EXPECT_EQ(NodeLines(plain), NodeLines(linked));
    }
}

template <class Extractor>
void DetectOnce(Extractor& d, const fixtures::Page& page, int32_t dir, const DirLineParams& params) {
    CRasterImage img = fixtures::ToRaster(page, 1);
    d.SetParameters(dir, params);
    ASSERT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), ResultCode::kOk);
}

void ExpectSameDetection(const fixtures::Page& page, const DirLineParams& params) {
    for (int32_t dir : {1, 0}) {
        SCOPED_TRACE(dir == 1 ? "horizontal" : "vertical");
        reference::ChainDirLine plain;
        CDirLine linked;
        DetectOnce(plain, page, dir, params);
        DetectOnce(linked, page, dir, params);
        ASSERT_EQ(plain.itemCount, linked.itemCount);
        ASSERT_EQ(plain.candidateCount, linked.candidateCount);
        ASSERT_EQ(plain.lineCount, linked.lineCount);
        EXPECT_TRUE(SameRecords(plain.items, linked.items, static_cast<size_t>(plain.itemCount)));
        EXPECT_TRUE(SameRecords(plain.candidates, linked.candidates, static_cast<size_t>(plain.candidateCount)));
        EXPECT_TRUE(SameRecords(plain.lines, linked.lines, static_cast<size_t>(plain.lineCount)));
    }
}

const fixtures::Page& Form() {
    static const fixtures::Page page = SmallForm(3);
    return page;
}
const fixtures::Page& Noise() {
    static const fixtures::Page page = fixtures::DrawNoise(240, 430, 300, 12);
    return page;
}
const fixtures::Page& FormUnderNoise() {
    static const fixtures::Page page = NoisyForm(200, 4);
    return page;
}

TEST(ChainLinks, OneStripGivesThePlainWalksChains) {
    const DirLineParams everyChain{30, 2, 2, 30, 0, 0, 0, 15};
    struct Case {
        const char* name;
        const fixtures::Page& page;
        int32_t bits;
        DirLineParams params;
        Options options;
    };
    const Case cases[] = {
        {"form, 1 bit", Form(), 1, fixtures::kProfileDefaults, {0, 0}},
        {"form, 1 bit, trimmed ends and kept dots", Form(), 1, fixtures::kProfileDefaults, {1, 1}},
        {"form, 8 bits", Form(), 8, fixtures::kPlainParams, {0, 0}},
        {"form, 8 bits, trimmed ends", Form(), 8, fixtures::kPlainParams, {1, 0}},
        {"form, every chain kept", Form(), 1, everyChain, {0, 0}},
        {"noise 30%", Noise(), 1, fixtures::kProfileDefaults, {0, 0}},
        {"noise 30%, kept dots", Noise(), 1, fixtures::kProfileDefaults, {0, 1}},
        {"noise 30%, every chain kept, trimmed ends", Noise(), 1, everyChain, {1, 0}},
        {"form under 20% noise, 1 bit", FormUnderNoise(), 1, fixtures::kProfileDefaults, {1, 1}},
        {"form under 20% noise, 8 bits", FormUnderNoise(), 8, fixtures::kPlainParams, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameChains(c.page, c.bits, c.params, c.options);
    }
}

TEST(ChainLinks, DetectionGivesThePlainWalksLines) {
    const DirLineParams smallLengths{30, 2, 2, 30, 1, 1, 0, 15};
    ExpectSameDetection(Form(), fixtures::kProfileDefaults);
    ExpectSameDetection(Form(), smallLengths);
    ExpectSameDetection(Noise(), smallLengths);
    ExpectSameDetection(FormUnderNoise(), fixtures::kProfileDefaults);
}

}  // namespace
