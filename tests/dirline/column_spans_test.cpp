// The 1-bit column scans of Detect pass over the black spans that earlier strips
// followed: on a ruled form, the form under noise (with bridging painting gaps)
// and a dense form, the trees of every strip, the painted page, the items,
// candidates and lines equal those of the walk pixel by pixel.
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "dirline/dir_line.h"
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

template <class T>
bool SameRecords(const std::vector<T>& a, const std::vector<T>& b, int32_t n) {
    if (static_cast<int32_t>(a.size()) < n || static_cast<int32_t>(b.size()) < n) return false;
    return n == 0 || std::memcmp(a.data(), b.data(), sizeof(T) * static_cast<size_t>(n)) == 0;
}

TEST(ColumnSpans, DetectionEqualsThePixelWalk) {
    struct Case {
        const char* name;
        fixtures::Page page;
    };
    const Case cases[] = {
        {"form", Form(3, 0)},
        {"form under 20% noise", Form(4, 200)},
        {"dense form", fixtures::DrawDenseForm(1240, 1754, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRasterImage spanImg = fixtures::ToRaster(c.page, 1);
        CRasterImage plainImg = fixtures::ToRaster(c.page, 1);
        CDirLine spans;
        CDirLine plain;
        plain.keepColumnSpans = false;
        for (CDirLine* d : {&spans, &plain}) {
            d->SetDefaultParameters();
            d->SetParameters(1, d->params);
        }
        ASSERT_EQ(spans.Detect(spanImg, 0, 0, spanImg.width - 1, spanImg.height - 1), ResultCode::kOk);
        ASSERT_EQ(plain.Detect(plainImg, 0, 0, plainImg.width - 1, plainImg.height - 1), ResultCode::kOk);
        EXPECT_TRUE(spans.columnSpans.empty());
        ASSERT_GT(spans.stripCount, 1);
        ASSERT_GT(spans.lineCount, 0);
        EXPECT_EQ(std::memcmp(spanImg.bits, plainImg.bits, static_cast<size_t>(spanImg.stride) * spanImg.height), 0);
        ASSERT_EQ(spans.trees.size(), plain.trees.size());
        for (size_t s = 0; s < spans.trees.size(); ++s) {
            SCOPED_TRACE(testing::Message() << "strip " << s);
            ASSERT_EQ(spans.trees[s] == nullptr, plain.trees[s] == nullptr);
            if (!spans.trees[s]) continue;
            const CConnTree& a = *spans.trees[s];
            const CConnTree& b = *plain.trees[s];
            ASSERT_EQ(a.nextFree, b.nextFree);
            EXPECT_EQ(a.lineHeads, b.lineHeads);
            for (int32_t n = 0; n < a.nextFree; ++n) {
                const RunNode& p = a.nodes[static_cast<size_t>(n)];
                const RunNode& q = b.nodes[static_cast<size_t>(n)];
                ASSERT_EQ(std::tie(p.upCount, p.upFirst, p.downCount, p.downFirst, p.line, p.start, p.end, p.lo, p.hi,
                                   p.peak, p.valley),
                          std::tie(q.upCount, q.upFirst, q.downCount, q.downFirst, q.line, q.start, q.end, q.lo, q.hi,
                                   q.peak, q.valley))
                    << "node " << n;
            }
        }
        ASSERT_EQ(spans.itemCount, plain.itemCount);
        ASSERT_EQ(spans.candidateCount, plain.candidateCount);
        ASSERT_EQ(spans.lineCount, plain.lineCount);
        EXPECT_TRUE(SameRecords(spans.items, plain.items, spans.itemCount));
        EXPECT_TRUE(SameRecords(spans.candidates, plain.candidates, spans.candidateCount));
        EXPECT_TRUE(SameRecords(spans.lines, plain.lines, spans.lineCount));
    }
}

}  // namespace
