// Strokes that end on a rule, with stroke repair. StrokeEndDepth: a stroke that
// ends on a rule from one side (a descender resting on an underline, the foot of
// a letter on a box top) keeps its width over the given percent of the band
// instead of the near half. SlantedCornerStrokes: a slanted stroke ending on a
// horizontal rule at its very end (a cross through a box's corner) keeps its end
// there, upright ink stays the corner's. The rule beside the strokes goes as
// before, and the keys are off unless the profile sets them.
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
constexpr int32_t kRuleWidth = 4;
constexpr int32_t kRuleBottom = kRuleTop + kRuleWidth - 1;
constexpr int32_t kRuleStart = 40;

// Black pixels of rows top .. bottom, columns x0 .. x1 of a 1-bit page erased
// with stroke repair and the given keys.
struct Counts {
    int32_t strokeKept = 0;  // in the stroke's columns
    int32_t ruleLeft = 0;    // in the other columns of the rule
};

Counts EraseAndCount(const Page& page, int32_t x0, int32_t x1, Overrides keys) {
    CRasterImage img = fixtures::ToRaster(page, 1);
    CFrameDetector d;
    d.profileSource.path = "/nonexistent/quillet-profile.ini";
    keys.push_back({"RepairStrokes", "1"});
    d.profileSource.overrides = keys;
    EXPECT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), kDetectDone);
    EXPECT_EQ(d.EraseLines(), 0);
    Counts c;
    for (int32_t y = kRuleTop; y <= kRuleBottom; ++y)
        for (int32_t x = kRuleStart; x < 570; ++x) {
            if (BlackAt(img, x, y) == 0) continue;
            if (x >= x0 && x <= x1)
                ++c.strokeKept;
            else
                ++c.ruleLeft;
        }
    return c;
}

Page RuleWith(int32_t x0, int32_t x1, int32_t top, int32_t bottom) {
    Page page(600, 200);
    fixtures::HLine(page, kRuleStart, 580, kRuleTop, kRuleWidth, kLineInk);
    page.FillRect(x0, top, x1, bottom, kTextInk);
    return page;
}

TEST(StrokeEndDepth, StrokeEndingOnTheRuleKeepsTheGivenShareOfTheBand) {
    struct Case {
        const char* name;
        int32_t x0, x1;       // columns of the stroke
        int32_t top, bottom;  // its rows
    };
    // A 3-pixel stem from above ending on the rule's last row, one from below
    // ending on its first row (an ascender touching a rule above it), and the
    // 21-pixel bottom of a letter lying along the rule's top.
    const Case cases[] = {
        {"StemFromAbove", 300, 302, 50, kRuleBottom},
        {"StemFromBelow", 300, 302, kRuleTop, 150},
        {"BottomAlongTheRule", 100, 120, 90, kRuleBottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Page page = RuleWith(c.x0, c.x1, c.top, c.bottom);
        const int32_t width = c.x1 - c.x0 + 1;
        const Counts plain = EraseAndCount(page, c.x0, c.x1, {});
        const Counts half = EraseAndCount(page, c.x0, c.x1, {{"StrokeEndDepth", "50"}});
        const Counts whole = EraseAndCount(page, c.x0, c.x1, {{"StrokeEndDepth", "100"}});
        // Without the key the near half of the band under the stroke stays; 50
        // percent is the same.
        EXPECT_LE(plain.strokeKept, width * kRuleWidth / 2 + width);
        EXPECT_LT(plain.strokeKept, width * kRuleWidth);
        EXPECT_EQ(half.strokeKept, plain.strokeKept);
        EXPECT_EQ(whole.strokeKept, width * kRuleWidth);
        // Nothing of the rule beside the stroke comes back.
        EXPECT_EQ(whole.ruleLeft, plain.ruleLeft);
    }
}

TEST(StrokeEndDepth, CrossingStrokesAndTheRuleAsWithoutTheKey) {
    // A stroke crossing the rule is joined through the band whatever the key,
    // and the rule is erased from end to end.
    const Page page = RuleWith(300, 302, 50, 150);
    const Counts plain = EraseAndCount(page, 300, 302, {});
    const Counts whole = EraseAndCount(page, 300, 302, {{"StrokeEndDepth", "100"}});
    EXPECT_EQ(plain.strokeKept, 3 * kRuleWidth);
    EXPECT_EQ(whole.strokeKept, plain.strokeKept);
    EXPECT_EQ(whole.ruleLeft, plain.ruleLeft);
    EXPECT_LE(whole.ruleLeft, 2 * kRuleWidth);
}

TEST(SlantedCornerStrokes, SlantedStrokeAtTheRulesEndKeepsItsEnd) {
    struct Case {
        const char* name;
        int32_t x0, y0;  // the 3-pixel stroke runs from here to the rule's end
        bool kept;       // with the key, more of it stays in the band
    };
    // A stroke of a cross coming down to the rule's first columns at 40 degrees
    // off the vertical, and an upright one there, which is a corner's side.
    const Case cases[] = {
        {"Slanted", kRuleStart + 45, 50, true},
        {"Upright", kRuleStart + 2, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page(600, 200);
        fixtures::HLine(page, kRuleStart, 580, kRuleTop, kRuleWidth, kLineInk);
        fixtures::Segment(page, c.x0, c.y0, kRuleStart + 2, kRuleBottom, 3, kTextInk);
        const int32_t x0 = kRuleStart;
        const int32_t x1 = kRuleStart + 8;
        const Counts plain = EraseAndCount(page, x0, x1, {});
        const Counts slanted = EraseAndCount(page, x0, x1, {{"SlantedCornerStrokes", "1"}});
        EXPECT_EQ(plain.strokeKept, 0);
        EXPECT_EQ(slanted.strokeKept > plain.strokeKept, c.kept);
        EXPECT_EQ(slanted.ruleLeft, plain.ruleLeft);
    }
}

TEST(StrokeEndDepth, OffUnlessTheProfileSetsIt) {
    struct Case {
        const char* text;
        int32_t depth;
    };
    // Values outside 0 .. 100 take the default.
    const Case cases[] = {
        {"[Parameters]\n", 0},
        {"[Parameters]\nStrokeEndDepth=100\n", 100},
        {"[Parameters]\nStrokeEndDepth=75\n", 75},
        {"[Parameters]\nStrokeEndDepth=101\n", 0},
        {"[Parameters]\nStrokeEndDepth=-5\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CProfileFile profile;
        profile.LoadText(c.text);
        EXPECT_EQ(OcrEraseParamsFrom(SettingsFromProfile(profile)).strokeEndDepth, c.depth);
    }
    CProfileFile none;
    none.LoadText("[Parameters]\n");
    EXPECT_EQ(OcrEraseParamsFrom(SettingsFromProfile(none)).slantedCornerStrokes, 0);
    CProfileFile on;
    on.LoadText("[Parameters]\nSlantedCornerStrokes=1\n");
    EXPECT_EQ(OcrEraseParamsFrom(SettingsFromProfile(on)).slantedCornerStrokes, 1);
}

}  // namespace
