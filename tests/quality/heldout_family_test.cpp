// The held-out family draws what its masks say: on a clean scan every text pixel
// and every rule pixel but the rules' soft edges is black, hardly any black pixel
// lies outside the masks, the labels are the
// scorers' labels, every truth rule lies on rule ink, and a page drawn twice is
// the same page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "heldout_corpus.h"
#include "pixel_scores.h"

namespace quality {
namespace {

// A strip of an application form at 150 dpi: title rule, check boxes, character boxes.
HeldoutRecipe SmallRecipe(HeldoutLook look) {
    HeldoutRecipe r = HeldoutPageRecipe(static_cast<int32_t>(HeldoutLayout::kApplication) * kHeldoutLookCount);
    r.look = look;
    r.dpi = 150;
    r.skewDegrees = 1.7;
    r.widthMm = 120;
    r.heightMm = 100;
    return r;
}

TEST(QualityHeldout, CleanScanIsInkExactlyWhereTheMasksAre) {
    std::string missing;
    if (!HeldoutFontsPresent(missing)) GTEST_SKIP() << "font missing: " << missing;
    const HeldoutPage p = DrawHeldoutPage(SmallRecipe(HeldoutLook::kBlackWhite), true);
    ASSERT_EQ(p.image.bitCount, 1);
    const CorpusPage& page = p.page;
    ASSERT_EQ(p.image.width, page.rules.width);
    ASSERT_EQ(p.image.height, page.rules.height);
    const int32_t w = page.rules.width, h = page.rules.height;
    // A white pixel of the rule mask is its soft edge: black rule ink lies within two pixels.
    auto besideRuleInk = [&](int32_t x, int32_t y) {
        for (int32_t dy = -2; dy <= 2; ++dy)
            for (int32_t dx = -2; dx <= 2; ++dx) {
                const int32_t u = x + dx, v = y + dy;
                if (u >= 0 && v >= 0 && u < w && v < h && page.rules.At(u, v) != 0 && Black(p.image, u, v) != 0) return true;
            }
        return false;
    };
    int64_t textWhite = 0, edgeAlone = 0, black = 0, blackUnmasked = 0, ruleOnly = 0, textOnly = 0, crossing = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t role = page.rules.At(x, y), ink = page.text.At(x, y);
            ASSERT_LT(role, kRoleCount);
            ASSERT_TRUE(ink == 0 || ink == kPrintedInk || ink == kPenInk);
            const bool isBlack = Black(p.image, x, y) != 0;
            textWhite += ink != 0 && !isBlack ? 1 : 0;
            edgeAlone += role != 0 && !isBlack && !besideRuleInk(x, y) ? 1 : 0;
            black += isBlack ? 1 : 0;
            blackUnmasked += isBlack && role == 0 && ink == 0 ? 1 : 0;
            ruleOnly += role != 0 && ink == 0 && isBlack ? 1 : 0;
            textOnly += role == 0 && ink != 0 ? 1 : 0;
            crossing += role != 0 && ink != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(textWhite, 0);
    EXPECT_EQ(edgeAlone, 0);
    // Two soft edges side by side can add up to ink that neither layer holds alone.
    EXPECT_LT(blackUnmasked, black / 200 + 1);
    EXPECT_GT(ruleOnly, 1000);
    EXPECT_GT(textOnly, 1000);
    EXPECT_GT(crossing, 20);  // pen strokes over box sides
}

TEST(QualityHeldout, TruthRulesLieOnRuleInkAndTextLinesAreRecorded) {
    std::string missing;
    if (!HeldoutFontsPresent(missing)) GTEST_SKIP() << "font missing: " << missing;
    const HeldoutPage p = DrawHeldoutPage(SmallRecipe(HeldoutLook::kGray));
    const CorpusPage& page = p.page;
    ASSERT_GT(page.lines.size(), 10u);
    std::set<int32_t> roles;
    for (const TruthRule& r : page.lines) {
        roles.insert(static_cast<int32_t>(r.role));
        // The middle of every rule is rule ink (within its half width and a pixel).
        const double mx = (r.x1 + r.x2) / 2, my = (r.y1 + r.y2) / 2;
        bool onInk = false;
        for (int32_t dy = -2; dy <= 2 && !onInk; ++dy)
            for (int32_t dx = -2; dx <= 2 && !onInk; ++dx)
                onInk = page.rules.At(static_cast<int32_t>(mx) + dx, static_cast<int32_t>(my) + dy) != 0;
        if (r.kind == RuleKind::kSolid) {
            EXPECT_TRUE(onInk) << r.x1 << "," << r.y1 << " - " << r.x2 << "," << r.y2;
        }
    }
    EXPECT_TRUE(roles.count(static_cast<int32_t>(RuleRole::kCheckSide)) == 1);
    EXPECT_EQ(roles.count(static_cast<int32_t>(RuleRole::kBoxSide)), 1u);
    ASSERT_GE(page.textLines.size(), 5u);
    for (const TextLine& t : page.textLines) {
        EXPECT_FALSE(t.text.empty());
        EXPECT_LE(t.x0, t.x1);
        EXPECT_LE(t.y0, t.y1);
        EXPECT_GT(t.pixelSize, 0);
    }
}

TEST(QualityHeldout, DrawingIsDeterministic) {
    std::string missing;
    if (!HeldoutFontsPresent(missing)) GTEST_SKIP() << "font missing: " << missing;
    const HeldoutPage a = DrawHeldoutPage(SmallRecipe(HeldoutLook::kColour));
    const HeldoutPage b = DrawHeldoutPage(SmallRecipe(HeldoutLook::kColour));
    EXPECT_EQ(a.page.name, b.page.name);
    EXPECT_EQ(a.page.rules.label, b.page.rules.label);
    EXPECT_EQ(a.page.text.label, b.page.text.label);
    EXPECT_EQ(a.page.lines.size(), b.page.lines.size());
    EXPECT_EQ(a.page.textLines.size(), b.page.textLines.size());
    ASSERT_EQ(a.image.bitCount, 24);
    ASSERT_EQ(a.image.height, b.image.height);
    for (int32_t y = 0; y < a.image.height; ++y)
        ASSERT_EQ(0, std::memcmp(a.image.rows[y], b.image.rows[y], static_cast<size_t>(a.image.width) * 3)) << "row " << y;
}

TEST(QualityHeldout, RecipesCoverEveryDepthResolutionAndDropout) {
    ASSERT_GE(HeldoutSize(), 24);
    std::set<int32_t> dpis, looks, layouts;
    for (int32_t i = 0; i < HeldoutSize(); ++i) {
        const HeldoutRecipe r = HeldoutPageRecipe(i);
        dpis.insert(r.dpi);
        looks.insert(static_cast<int32_t>(r.look));
        layouts.insert(static_cast<int32_t>(r.layout));
        EXPECT_LE(std::abs(r.skewDegrees), 3.0);
    }
    EXPECT_EQ(dpis, (std::set<int32_t>{150, 200, 300}));
    EXPECT_EQ(static_cast<int32_t>(looks.size()), kHeldoutLookCount);
    EXPECT_EQ(static_cast<int32_t>(layouts.size()), kHeldoutLayoutCount);
}

}  // namespace
}  // namespace quality
