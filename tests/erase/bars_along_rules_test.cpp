// BarsAlongRules: the bar of a letter lying along a rule inside its band (the
// top of a 7 under a box's top side, the foot of an L sitting on a rule) keeps
// its pixels there with stroke repair; a stretch where the rule alone is thicker
// goes as before, and so does the rule beside the bar, and where a line of the
// other direction meets the rule no bar is taken. Off unless the profile sets it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "detect/frame_detector.h"
#include "detect/presets.h"
#include "erase/ocr_erase_params.h"
#include "fixtures/page_drawing.h"

namespace {

using fixtures::BlackAt;
using fixtures::kLineInk;
using fixtures::kTextInk;
using fixtures::Page;
using Overrides = std::vector<std::pair<std::string, std::string>>;

constexpr int32_t kRuleTop = 100;
constexpr int32_t kRuleWidth = 3;
constexpr int32_t kRuleBottom = kRuleTop + kRuleWidth - 1;
constexpr int32_t kRuleStart = 40;
constexpr int32_t kRuleEnd = 580;
// The bar's columns.
constexpr int32_t kBarFrom = 200;
constexpr int32_t kBarTo = 229;

struct Counts {
    int32_t barKept = 0;   // black pixels of the band in the bar's columns
    int32_t ruleLeft = 0;  // black pixels of the band elsewhere
    int32_t beyond = 0;    // black pixels within 3 rows beyond the band in the bar's columns
};

Counts EraseAndCount(const Page& page, Overrides keys) {
    CRasterImage img = fixtures::ToRaster(page, 1);
    CFrameDetector d;
    d.profileSource.path = "/nonexistent/quillet-profile.ini";
    keys.push_back({"RepairStrokes", "1"});
    keys.push_back({"StrokeEndDepth", "100"});
    d.profileSource.overrides = keys;
    EXPECT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), kDetectDone);
    EXPECT_EQ(d.EraseLines(), 0);
    Counts c;
    for (int32_t x = kRuleStart; x <= kRuleEnd; ++x) {
        const bool bar = x >= kBarFrom && x <= kBarTo;
        for (int32_t y = kRuleTop - 3; y <= kRuleBottom + 3; ++y) {
            if (BlackAt(img, x, y) == 0) continue;
            const bool band = y >= kRuleTop && y <= kRuleBottom;
            if (band && bar) ++c.barKept;
            if (band && !bar) ++c.ruleLeft;
            if (!band && bar) ++c.beyond;
        }
    }
    return c;
}

TEST(BarsAlongRules, BarInTheBandKeepsItsPixels) {
    struct Case {
        const char* name;
        int32_t barTop, barBottom;  // rows of the 3-pixel bar, half in the band
        int32_t stemY;              // where the glyph's other stroke runs to from the bar
    };
    // The top of a 7 under a box's top side (its diagonal runs down from the bar's
    // right end) and the foot of an L sitting on a rule (its stem rises from the
    // left end).
    const Case cases[] = {
        {"SevenUnderBoxTop", kRuleBottom - 1, kRuleBottom + 1, 170},
        {"FootOfAnL", kRuleTop - 1, kRuleTop + 1, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page(600, 200);
        fixtures::HLine(page, kRuleStart, kRuleEnd, kRuleTop, kRuleWidth, kLineInk);
        page.FillRect(kBarFrom, c.barTop, kBarTo, c.barBottom, kTextInk);
        const bool seven = c.stemY > kRuleBottom;
        if (seven)
            fixtures::Segment(page, kBarTo - 1, c.barBottom, kBarFrom + 5, c.stemY, 3, kTextInk);
        else
            page.FillRect(kBarFrom, c.stemY, kBarFrom + 2, c.barBottom, kTextInk);
        const Counts plain = EraseAndCount(page, {});
        const Counts bars = EraseAndCount(page, {{"BarsAlongRules", "1"}});
        const int32_t columns = kBarTo - kBarFrom + 1;
        // Without the key the bar's rows in the band go, but for the few cells
        // where the other stroke leaves it.
        EXPECT_LT(plain.barKept, columns);
        // With it the band under the bar stays over the bar's whole length, and
        // its thin part beyond the band too.
        EXPECT_GE(bars.barKept, 2 * columns);
        EXPECT_GE(bars.beyond, plain.beyond);
        EXPECT_GE(bars.beyond, columns);
        // The rule beside the bar goes as well as without the key.
        EXPECT_LE(bars.ruleLeft, plain.ruleLeft);
    }
}

TEST(BarsAlongRules, ThickerStretchOfTheRuleGoes) {
    // The rule is two rows thicker over 30 columns, with nothing joined to it.
    Page page(600, 200);
    fixtures::HLine(page, kRuleStart, kRuleEnd, kRuleTop, kRuleWidth, kLineInk);
    page.FillRect(kBarFrom, kRuleBottom + 1, kBarTo, kRuleBottom + 2, kLineInk);
    const Counts plain = EraseAndCount(page, {});
    const Counts bars = EraseAndCount(page, {{"BarsAlongRules", "1"}});
    EXPECT_EQ(bars.barKept, plain.barKept);
    EXPECT_EQ(bars.beyond, plain.beyond);
    EXPECT_EQ(bars.ruleLeft, plain.ruleLeft);
}

TEST(BarsAlongRules, NoBarWhereABoxSideMeetsTheRule) {
    // A box hangs from the rule; where each of its sides meets the rule, ink has
    // spread a row below the band over a few columns, as on scans. The run there is
    // thicker than the rule's and a side's ink leaves the band beside it, as with a
    // letter's bar; a 7 under the rule beside the box is one.
    constexpr int32_t kBoxLeft = 300;
    constexpr int32_t kBoxRight = 460;
    constexpr int32_t kBoxBottom = 250;
    constexpr int32_t kSpread = 10;  // columns of spread ink on each side of a side
    Page page(600, 300);
    fixtures::HLine(page, kRuleStart, kRuleEnd, kRuleTop, kRuleWidth, kLineInk);
    fixtures::VLine(page, kBoxLeft, kRuleTop, kBoxBottom, kRuleWidth, kLineInk);
    fixtures::VLine(page, kBoxRight, kRuleTop, kBoxBottom, kRuleWidth, kLineInk);
    fixtures::HLine(page, kBoxLeft, kBoxRight + kRuleWidth - 1, kBoxBottom, kRuleWidth, kLineInk);
    for (const int32_t side : {kBoxLeft, kBoxRight})
        page.FillRect(side - kSpread, kRuleBottom + 1, side + kRuleWidth - 1 + kSpread, kRuleBottom + 1, kLineInk);
    page.FillRect(kBarFrom, kRuleBottom - 1, kBarTo, kRuleBottom + 1, kTextInk);
    fixtures::Segment(page, kBarTo - 1, kRuleBottom + 1, kBarFrom + 5, 170, 3, kTextInk);

    struct Result {
        int32_t erased = 0;
        int64_t sides = 0;      // black pixels left of the box's sides below the rule
        int64_t junctions = 0;  // black pixels left in the band and the spread row at the sides
        int64_t barKept = 0;    // black pixels left of the band under the 7's bar
    };
    auto erase = [&](const char* bars) {
        CRasterImage img = fixtures::ToRaster(page, 1);
        CFrameDetector d;
        d.profileSource.path = "/nonexistent/quillet-profile.ini";
        // Short vertical lines are erased, as with the ocr preset, unless they are stems.
        d.profileSource.overrides = {{"RepairStrokes", "1"},
                                     {"StrokeEndDepth", "100"},
                                     {"MinVerEraseSpan", "9"},
                                     {"BarsAlongRules", bars}};
        EXPECT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), kDetectDone);
        EXPECT_EQ(d.EraseLines(), 0);
        Result r;
        r.erased = d.erasedLines;
        for (const int32_t side : {kBoxLeft, kBoxRight}) {
            r.sides += fixtures::BlackIn(img, side - 2, kRuleBottom + 6, side + kRuleWidth + 1, kBoxBottom - 6);
            r.junctions += fixtures::BlackIn(img, side - kSpread - 2, kRuleTop, side + kRuleWidth + kSpread + 1,
                                             kRuleBottom + 1);
        }
        r.barKept = fixtures::BlackIn(img, kBarFrom, kRuleTop, kBarTo, kRuleBottom);
        return r;
    };
    const Result plain = erase("0");
    const Result bars = erase("1");
    // The same lines go, the sides whole, and no more of the junctions stays.
    EXPECT_EQ(bars.erased, plain.erased);
    EXPECT_EQ(plain.sides, 0);
    EXPECT_EQ(bars.sides, 0);
    EXPECT_LE(bars.junctions, plain.junctions);
    // The 7's bar away from the box still keeps the band under it.
    EXPECT_GE(bars.barKept, 2 * (kBarTo - kBarFrom + 1));
}

TEST(BarsAlongRules, OffUnlessTheProfileSetsIt) {
    CProfileFile none;
    none.LoadText("[Parameters]\n");
    EXPECT_EQ(OcrEraseParamsFrom(SettingsFromProfile(none)).barsAlongRules, 0);
    CProfileFile on;
    on.LoadText("[Parameters]\nBarsAlongRules=1\n");
    EXPECT_EQ(OcrEraseParamsFrom(SettingsFromProfile(on)).barsAlongRules, 1);
}

}  // namespace
