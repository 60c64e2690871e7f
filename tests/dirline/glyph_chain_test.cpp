// The glyph-chain test against its reference (reference::DirLine): items on a
// component walked before in the same chain taking that walk's answer, items
// longer than a glyph taken for no glyph without a walk, and the walks stopping
// once the chain's share is reached or out of reach, give the answer of walking
// every item, candidate for candidate, and the items, candidates and lines of the plain
// detection, field for field, on rows of text over rules, on forms with and
// without noise and on a scanned table.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "dirline/dir_line.h"
#include "dirline/reference/reference_dir_line.h"
#include "fixtures/page_drawing.h"
#include "image/image_codec.h"

namespace {

template <class T>
bool SameRecords(const std::vector<T>& a, const std::vector<T>& b, int32_t n) {
    if (static_cast<int32_t>(a.size()) < n || static_cast<int32_t>(b.size()) < n) return false;
    return n == 0 || std::memcmp(a.data(), b.data(), sizeof(T) * static_cast<size_t>(n)) == 0;
}

// Rows of characters of several heights, each over a rule, and a column of
// digit-sized characters down the left: chains on glyphs beside chains on lines.
fixtures::Page TextOverRules() {
    fixtures::Page p = fixtures::Page(1400, 1000);
    int32_t y = 60;
    uint32_t seed = 11;
    for (int32_t h : {10, 14, 20, 28, 36}) {
        fixtures::TextRow(p, 200, y, 40, h, seed++);
        fixtures::HLine(p, 180, 1300, y + h + 6, 2);
        y += h + 60;
    }
    for (int32_t k = 0; k < 30; ++k) fixtures::TextRow(p, 60, 60 + 30 * k, 2, 18, seed++);
    return p;
}

fixtures::Page NoisyForm(uint32_t perMille, uint32_t seed) {
    fixtures::FormLayout layout = fixtures::SmallFormLayout();
    layout.seed = seed;
    fixtures::Page p = fixtures::DrawForm(layout);
    const fixtures::Page n = fixtures::DrawNoise(p.width, p.height, perMille, seed * 3 + 1);
    for (size_t k = 0; k < p.label.size(); ++k)
        if (n.label[k] != fixtures::kWhite) p.label[k] = std::max(p.label[k], n.label[k]);
    return p;
}

void Detect(CDirLine& d, CRasterImage& img, int32_t dir, int32_t glyphSize) {
    d.options.trimChainEnds = 1;
    d.options.glyphSize = glyphSize;
    d.SetParameters(dir, DirLineParams{30, 0, 0, 14, 1, 1, 0, 20});
    ASSERT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), ResultCode::kOk);
}

// Counts of the candidates found glyph chains and not, over all pages.
struct Answers {
    int32_t glyph = 0, line = 0;
};

void ExpectPlainAnswers(const CRasterImage& page, Answers& answers) {
    for (int32_t glyphSize : {6, 16, 40}) {
        for (int32_t dir : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "glyph size " << glyphSize << (dir == 1 ? ", horizontal" : ", vertical"));
            CRasterImage plainImg = page;
            CRasterImage fastImg = page;
            reference::DirLine plain;
            CDirLine fast;
            Detect(plain, plainImg, dir, glyphSize);
            Detect(fast, fastImg, dir, glyphSize);
            ASSERT_EQ(plain.itemCount, fast.itemCount);
            ASSERT_EQ(plain.candidateCount, fast.candidateCount);
            ASSERT_EQ(plain.lineCount, fast.lineCount);
            EXPECT_TRUE(SameRecords(plain.items, fast.items, plain.itemCount));
            EXPECT_TRUE(SameRecords(plain.candidates, fast.candidates, plain.candidateCount));
            EXPECT_TRUE(SameRecords(plain.lines, fast.lines, plain.lineCount));
            // Every candidate, also those the earlier filters drop; the stamp close
            // to wrapping, so that the marks restart within a chain.
            fast.glyphStamp = UINT32_MAX - 3;
            for (int32_t c = 0; c < plain.candidateCount; ++c) {
                const LineCandidate& cand = plain.candidates[static_cast<size_t>(c)];
                const int32_t want = plain.IsGlyphChain(cand);
                ASSERT_EQ(fast.IsGlyphChain(fast.candidates[static_cast<size_t>(c)]), want) << "candidate " << c;
                ++(want != 0 ? answers.glyph : answers.line);
            }
        }
    }
}

TEST(GlyphChain, SharedWalksAndEarlyAnswersGiveThePlainResult) {
    Answers answers;
    const struct {
        const char* name;
        fixtures::Page page;
    } cases[] = {
        {"text over rules", TextOverRules()},
        {"form", NoisyForm(0, 2)},
        {"form under 5% noise", NoisyForm(50, 4)},
        {"dense form", fixtures::DrawDenseForm(997, 1403, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPlainAnswers(fixtures::ToRaster(c.page, 1), answers);
    }
    const std::string path = std::string(QUILLET_SAMPLES_DIR) + "/table-scan-150dpi.tif";
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        SCOPED_TRACE("scanned table");
        CRasterImage scan;
        CImageCodec codec;
        ASSERT_NE(codec.Load(scan, path), 0);
        ExpectPlainAnswers(scan, answers);
    }
    // Both answers were compared, many times each.
    EXPECT_GT(answers.glyph, 20);
    EXPECT_GT(answers.line, 20);
}

}  // namespace
