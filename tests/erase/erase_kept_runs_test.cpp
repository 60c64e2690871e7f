// Erasure of chain items from the run extents kept at extraction against the
// erasure that walks each item's chain through the run tree: on a drawn form and
// a form under noise, at 1 and 8 bits, both directions, every item (those of the
// lines with kept runs, the others walked) erased at the limit of every line,
// strict and lenient, paints the same pixels and notes the same runs.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "dirline/dir_line.h"
#include "erase/erase_geometry.h"
#include "fixtures/page_drawing.h"

namespace {

fixtures::Page Form(uint32_t seed, uint32_t noisePerMille) {
    fixtures::FormLayout layout = fixtures::SmallFormLayout();
    layout.seed = seed;
    fixtures::Page p = fixtures::DrawForm(layout);
    if (noisePerMille == 0) return p;
    const fixtures::Page n = fixtures::DrawNoise(p.width, p.height, noisePerMille, seed * 7 + 1);
    for (size_t k = 0; k < p.label.size(); ++k)
        if (n.label[k] != fixtures::kWhite) p.label[k] = std::max(p.label[k], n.label[k]);
    return p;
}

struct Erased {
    std::vector<uint8_t> bits;
    std::vector<ClearedRun> runs;
};

// Every item of `ex` erased for every line into a copy of `page`.
Erased EraseAll(const CDirLine& ex, const CRasterImage& page) {
    CRasterImage img;
    EXPECT_EQ(img.CopyFrom(page), 1);
    ClearedRuns cleared;
    for (int32_t line = 0; line < ex.lineCount; ++line)
        for (int32_t lenient : {0, 1})
            for (int32_t item = 0; item < ex.itemCount; ++item) (void)EraseItemRuns(ex, img, item, line, lenient, &cleared);
    EXPECT_TRUE(cleared.complete);
    const uint8_t* b = img.bits;
    return {std::vector<uint8_t>(b, b + static_cast<size_t>(img.stride) * img.height), cleared.runs};
}

TEST(EraseKeptRuns, PaintsWhatTheChainWalkPaints) {
    struct Case {
        const char* name;
        uint32_t noise;
        int32_t bits;
    };
    const Case cases[] = {
        {"form, 1 bit", 0, 1}, {"form, 8 bits", 0, 8}, {"form under 20% noise, 1 bit", 200, 1},
        {"form under 20% noise, 8 bits", 200, 8}};
    for (const Case& c : cases) {
        const fixtures::Page page = Form(6, c.noise);
        for (int32_t dir : {1, 0}) {
            SCOPED_TRACE(testing::Message() << c.name << (dir == 1 ? ", horizontal" : ", vertical"));
            CRasterImage img = c.bits == 1 ? fixtures::ToRaster(page, 1) : fixtures::ToRaster(page, c.bits, 30, 225, 12, 3);
            CRasterImage scanned;
            ASSERT_EQ(scanned.CopyFrom(img), 1);
            CDirLine d;
            d.SetDefaultParameters();
            d.SetParameters(dir, d.params);
            d.options.trimChainEnds = 1;
            ASSERT_EQ(d.Detect(scanned, 0, 0, img.width - 1, img.height - 1), ResultCode::kOk);
            ASSERT_GT(d.lineCount, 0);
            const int32_t c = d.lines[0].candidate;
            ASSERT_TRUE(d.IsValidCandidate(c));
            ASSERT_NE(d.RunsOf(d.candidates[static_cast<size_t>(c)].firstItem), nullptr);
            const Erased kept = EraseAll(d, img);
            // Without kept extents erasure walks the tree.
            d.runsOfItem.clear();
            const Erased walked = EraseAll(d, img);
            ASSERT_GT(walked.runs.size(), 0u);
            EXPECT_EQ(kept.bits, walked.bits);
            ASSERT_EQ(kept.runs.size(), walked.runs.size());
            for (size_t k = 0; k < kept.runs.size(); ++k) {
                const ClearedRun& a = kept.runs[k];
                const ClearedRun& b = walked.runs[k];
                ASSERT_TRUE(a.pos == b.pos && a.from == b.from && a.count == b.count) << "run " << k;
            }
        }
    }
}

}  // namespace
