// The quality bench's own scores on small drawn pages, and the guard of the `ocr`
// preset: on the pixel scores it must do at least as well as the defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corpus.h"
#include "page_eval.h"

namespace quality {
namespace {

// Gains of the preset over the defaults on the guard pages, in shares (0.01 = one
// point), and the least share the preset must reach. On these pages the preset
// removes 84.4 % of the rule pixels against 75.4 %, keeps 99.99 % of the text
// against 99.13 % and 98.6 % of the crossing strokes against 93.8 %; the bounds sit
// a few points below, so that a small change of a key passes and a lost gain fails.
constexpr double kRuleRemovedGain = 0.05;   // rule pixels removed, preset minus default
constexpr double kCrossKeptGain = 0.02;     // crossing-stroke pixels kept, preset minus default
constexpr double kTextKeptGain = 0.005;     // text and pen pixels kept, preset minus default
constexpr double kPresetRuleRemoved = 0.82; // floor of the preset's rule pixels removed
constexpr double kPresetTextKept = 0.995;   // floor of the preset's text pixels kept
constexpr double kPresetPageTextKept = 0.99; // floor of text kept on each page of the box test

struct GuardPage {
    const char* name;
    Layout layout;
    int32_t dpi, bits;
    double skew;
};

// Short pages: character boxes and combs at 150 dpi, a table at 200 dpi in colour,
// underlined fields at 300 dpi in black and white, each turned a little.
const GuardPage kGuardPages[] = {
    {"handprint_150dpi_8bit", Layout::kHandprint, 150, 8, 1.0},
    {"table_200dpi_24bit", Layout::kTable, 200, 24, -1.5},
    {"fields_300dpi_1bit", Layout::kFields, 300, 1, 0.5},
};

CorpusPage DrawGuardPage(const GuardPage& g) {
    PageRecipe r;
    r.layout = g.layout;
    r.dpi = g.dpi;
    r.bits = g.bits;
    r.skewDegrees = g.skew;
    r.seed = 77;
    r.height300 = 900;
    return DrawPage(r);
}

Variant Parsed(const std::string& text) {
    Variant v;
    std::string error;
    EXPECT_TRUE(ParseVariant(text, v, error)) << error;
    return v;
}

double Share(int64_t part, int64_t whole) { return whole == 0 ? 1.0 : static_cast<double>(part) / whole; }

TEST(QualityPreset, DoesAtLeastAsWellAsTheDefaultsOnPixelScores) {
    const std::vector<Variant> variants = {Parsed("default"), Parsed("ocr")};
    EvalOptions options;
    options.ocr = false;
    options.timingRuns = 1;
    // Summed over the pages, so that a few pixels one way on one page do not decide.
    PixelScore base, preset;
    for (const GuardPage& g : kGuardPages) {
        SCOPED_TRACE(g.name);
        const PageResult r = EvaluatePage(DrawGuardPage(g), variants, options);
        ASSERT_EQ(r.variants.size(), 2u);
        ASSERT_GT(r.variants[0].pixels.ruleInk, 0);
        ASSERT_GT(r.variants[0].pixels.textInk, 0);
        ASSERT_GT(r.variants[0].pixels.crossInk, 0);
        base.Add(r.variants[0].pixels);
        preset.Add(r.variants[1].pixels);
    }
    const double ruleBase = Share(base.ruleGone, base.ruleInk), rulePreset = Share(preset.ruleGone, preset.ruleInk);
    const double textBase = Share(base.textKept, base.textInk), textPreset = Share(preset.textKept, preset.textInk);
    const double crossBase = Share(base.crossKept, base.crossInk), crossPreset = Share(preset.crossKept, preset.crossInk);
    EXPECT_GE(rulePreset, ruleBase + kRuleRemovedGain);
    EXPECT_GE(crossPreset, crossBase + kCrossKeptGain);
    EXPECT_GE(textPreset, textBase + kTextKeptGain);
    EXPECT_GE(rulePreset, kPresetRuleRemoved);
    EXPECT_GE(textPreset, kPresetTextKept);
}

// Check boxes (empty, ticked, crossed) and comb ticks are too short for the
// default erasure; the preset finds and erases them. On these pages it removes
// 98 % of the check-box pixels and 89 % of the comb-tick pixels, the defaults
// none; of the text it keeps 99.4 % and more (a stroke drawn right on a box
// side goes with it).
TEST(QualityPreset, ErasesCheckBoxesAndCombTicks) {
    struct Case {
        const char* name;
        Layout layout;
        uint32_t seed;
        RuleRole role;
        double presetFloor;
    } cases[] = {
        {"check_boxes", Layout::kFields, 12, RuleRole::kCheckSide, 0.9},
        {"comb_ticks", Layout::kHandprint, 9, RuleRole::kCombTick, 0.8},
    };
    const std::vector<Variant> variants = {Parsed("default"), Parsed("ocr")};
    EvalOptions options;
    options.ocr = false;
    options.timingRuns = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageRecipe r;
        r.layout = c.layout;
        r.dpi = 300;
        r.bits = 1;
        r.seed = c.seed;
        r.height300 = 900;
        const PageResult result = EvaluatePage(DrawPage(r), variants, options);
        ASSERT_EQ(result.variants.size(), 2u);
        const PixelScore& base = result.variants[0].pixels;
        const PixelScore& preset = result.variants[1].pixels;
        const int32_t role = static_cast<int32_t>(c.role);
        ASSERT_GT(base.roleInk[role], 500);
        EXPECT_LE(Share(base.roleGone[role], base.roleInk[role]), 0.05);
        EXPECT_GE(Share(preset.roleGone[role], preset.roleInk[role]), c.presetFloor);
        EXPECT_GE(Share(preset.textKept, preset.textInk), kPresetPageTextKept);
    }
}

// Erasing with the drawing's own masks is the ideal the scores are measured
// against: every rule pixel gone, every text and crossing pixel kept.
TEST(QualityScores, MaskErasedPageScoresPerfect) {
    const CorpusPage page = DrawGuardPage(kGuardPages[1]);
    const CRasterImage binarized = BinarizedPage(RenderPage(page));
    ASSERT_TRUE(binarized.HasPixels());
    const CRasterImage ideal = EraseWithMasks(page, binarized);
    const PixelScore s = ScorePixels(page, binarized, ideal);
    EXPECT_GT(s.ruleInk, 0);
    EXPECT_GT(s.crossInk, 0);
    EXPECT_EQ(s.ruleGone, s.ruleInk);
    EXPECT_EQ(s.textKept, s.textInk);
    EXPECT_EQ(s.crossKept, s.crossInk);
}

// The drawn rules, reported as found lines, are all found and all right; moved
// across by more than the tolerance they are neither; cut to half their length
// they are right but no longer found.
TEST(QualityScores, LineRecallAndPrecisionFollowTheDrawnRules) {
    const CorpusPage page = DrawGuardPage(kGuardPages[0]);
    ASSERT_FALSE(page.lines.empty());
    struct Case {
        const char* name;
        double shift;  // across the rule, pixels beyond its half width
        double keep;   // share of the rule's length reported
        bool found, right;
    };
    const Case cases[] = {
        {"exact", 0.0, 1.0, true, true},
        {"within_tolerance", kNearPixels - 0.5, 1.0, true, true},
        {"beyond_tolerance", kNearPixels + 1.5, 1.0, false, false},
        {"half_length", 0.0, 0.5, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FoundLine> found;
        for (const TruthRule& t : page.lines) {
            const double d = t.width / 2.0 + c.shift;
            FoundLine f{t.x1, t.y1, t.x1 + c.keep * (t.x2 - t.x1), t.y1 + c.keep * (t.y2 - t.y1), t.horizontal};
            // Across a horizontal rule is down, across a vertical one is right (near enough on a turned page).
            if (c.shift != 0.0) {
                if (t.horizontal) f.y1 += d, f.y2 += d;
                else f.x1 += d, f.x2 += d;
            }
            found.push_back(f);
        }
        const LineScore s = ScoreLines(page.lines, found);
        int32_t total = 0, hit = 0;
        for (int32_t r = 1; r < kRoleCount; ++r) total += s.roleTotal[r], hit += s.roleFound[r];
        EXPECT_EQ(hit, c.found ? total : 0);
        EXPECT_EQ(s.right, c.right ? s.reported : 0);
    }
}

}  // namespace
}  // namespace quality
