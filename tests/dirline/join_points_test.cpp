// The gap extension against its reference (reference::DirLine) with the
// extraction options on: the join
// costs read from the points kept at fitting, the flat bucket lists and the walk
// past empty positions give the items, candidates and lines of the plain search,
// field for field, also where chain ends are trimmed (their kept points no longer
// name the item) and dots are kept.
#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "dirline/dir_line.h"
#include "dirline/reference/reference_dir_line.h"
#include "fixtures/page_drawing.h"

namespace {

template <class T>
bool SameRecords(const std::vector<T>& a, const std::vector<T>& b, int32_t n) {
    if (static_cast<int32_t>(a.size()) < n || static_cast<int32_t>(b.size()) < n) return false;
    return n == 0 || std::memcmp(a.data(), b.data(), sizeof(T) * static_cast<size_t>(n)) == 0;
}

// One detection on a page of its own (column bridging paints into it), by
// CDirLine or by reference::DirLine.
template <class Extractor>
struct Detection {
    explicit Detection(const fixtures::Page& page) : img(fixtures::ToRaster(page, 1)) {}
    CRasterImage img;
    Extractor d;
};

template <class Extractor>
void DetectWith(Detection<Extractor>& r, int32_t dir, const DirLineOptions& options) {
    r.d.options = options;
    r.d.SetParameters(dir, DirLineParams{30, 0, 0, 14, 1, 1, 0, 20});
    ASSERT_EQ(r.d.Detect(r.img, 0, 0, r.img.width - 1, r.img.height - 1), ResultCode::kOk);
}

fixtures::Page NoisyForm(uint32_t perMille, uint32_t seed) {
    fixtures::FormLayout layout = fixtures::SmallFormLayout();
    layout.seed = seed;
    fixtures::Page p = fixtures::DrawForm(layout);
    const fixtures::Page n = fixtures::DrawNoise(p.width, p.height, perMille, seed * 5 + 3);
    for (size_t k = 0; k < p.label.size(); ++k)
        if (n.label[k] != fixtures::kWhite) p.label[k] = std::max(p.label[k], n.label[k]);
    return p;
}

TEST(JoinPoints, OptionsOnGiveThePlainResult) {
    DirLineOptions ocr;
    ocr.trimChainEnds = 1;
    ocr.glyphSize = 40;
    ocr.keepSmallChains = 1;
    const struct {
        const char* name;
        fixtures::Page page;
    } cases[] = {
        {"form", NoisyForm(0, 2)},
        {"form under 10% noise", NoisyForm(100, 3)},
        {"dense form", fixtures::DrawDenseForm(997, 1403, 5)},
    };
    for (const auto& c : cases) {
        for (int32_t dir : {1, 0}) {
            SCOPED_TRACE(testing::Message() << c.name << (dir == 1 ? ", horizontal" : ", vertical"));
            DirLineOptions options = ocr;
            if (dir == 0) options.shortMinLength = 40;
            Detection<reference::DirLine> plain(c.page);
            Detection<CDirLine> fast(c.page);
            DetectWith(plain, dir, options);
            DetectWith(fast, dir, options);
            ASSERT_EQ(plain.d.itemCount, fast.d.itemCount);
            ASSERT_EQ(plain.d.candidateCount, fast.d.candidateCount);
            ASSERT_EQ(plain.d.lineCount, fast.d.lineCount);
            EXPECT_GT(plain.d.lineCount, 0);
            EXPECT_TRUE(SameRecords(plain.d.items, fast.d.items, plain.d.itemCount));
            EXPECT_TRUE(SameRecords(plain.d.candidates, fast.d.candidates, plain.d.candidateCount));
            EXPECT_TRUE(SameRecords(plain.d.lines, fast.d.lines, plain.d.lineCount));
            EXPECT_EQ(std::memcmp(plain.img.bits, fast.img.bits, static_cast<size_t>(plain.img.stride) * plain.img.height),
                      0);
        }
    }
}

}  // namespace
