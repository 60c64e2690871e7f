// Erasure of the comb ticks that detection found (EraseCombTicks): short ticks
// rate below the usual quality of vertical lines and stayed; with the key they
// go, a tick with a letter's stroke beside its foot too, while a letter written
// in the comb, and a tick whose free end a letter touches, stay.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "detect/frame_detector.h"
#include "fixtures/page_drawing.h"

namespace {

constexpr int32_t kRule = 200, kTickTop = 188, kLeft = 100, kPitch = 40, kTicks = 16;

// A comb: a rule with ticks 12 pixels high every 40 pixels; an L in the third
// cell, its bar on the rule, a stroke whose end lies on the top of the tick at
// the ninth place (a letter running into it), and a letter's stroke crossing the
// rule 5 pixels beside the foot of the twelfth tick.
fixtures::Page Comb() {
    fixtures::Page p(800, 300);
    fixtures::HLine(p, kLeft, kLeft + (kTicks - 1) * kPitch + 1, kRule, 2);
    for (int32_t k = 0; k < kTicks; ++k) fixtures::VLine(p, kLeft + k * kPitch, kTickTop, kRule, 2);
    const int32_t xl = kLeft + 2 * kPitch;
    fixtures::VLine(p, xl + 10, kRule - 30, kRule - 4, 3, fixtures::kTextInk);
    fixtures::HLine(p, xl + 10, xl + 24, kRule - 5, 3, fixtures::kTextInk);
    const int32_t xt = kLeft + 8 * kPitch;
    fixtures::Segment(p, xt - 14, kTickTop - 20, xt, kTickTop, 3, fixtures::kTextInk);
    const int32_t xc = kLeft + 11 * kPitch + 6;
    fixtures::VLine(p, xc, kRule - 5, kRule + 15, 3, fixtures::kTextInk);
    return p;
}

struct CombInk {
    int64_t ticks = 0;        // black pixels left on the ticks, the touched one left out
    int64_t touchedTick = 0;  // black pixels left on the tick the stroke touches
    int64_t crossedFoot = 0;  // black pixels left on the tick beside the crossing stroke
    int64_t textKept = 0, text = 0;
};

CombInk EraseComb(const fixtures::Page& p, bool key) {
    CRasterImage img = fixtures::ToRaster(p, 1);
    CFrameDetector d;
    d.profileSource.path = "/nonexistent/quillet-no-profile.ini";
    d.profileSource.overrides = {{"ShortLineLength", "40"}, {"AnchorVerLinesBelow", "200"}, {"CombTickLength", "9"},
                                 {"MinVerEraseSpan", "9"},  {"RepairStrokes", "1"}};
    if (key) d.profileSource.overrides.push_back({"EraseCombTicks", "1"});
    EXPECT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), kDetectDone);
    int32_t ticks = 0;
    for (int32_t i = 0; i < d.vertical.lineCount; ++i) ticks += d.formTags.Of(0, d.vertical.lines[static_cast<size_t>(i)]).combTick;
    EXPECT_GE(ticks, kTicks - 1);
    EXPECT_EQ(d.EraseLines(), 0);
    CombInk ink;
    for (int32_t k = 0; k < kTicks; ++k) {
        const int32_t x = kLeft + k * kPitch;
        const int64_t left = fixtures::BlackIn(img, x - 1, kTickTop + 2, x + 2, kRule - 3);
        (k == 8 ? ink.touchedTick : k == 11 ? ink.crossedFoot : ink.ticks) += left;
    }
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            if (p.label[static_cast<size_t>(y) * p.width + x] != fixtures::kTextInk) continue;
            ++ink.text;
            ink.textKept += fixtures::BlackAt(img, x, y);
        }
    return ink;
}

TEST(EraseCombTicks, FoundTicksGoLettersAndTouchedTicksStay) {
    const fixtures::Page p = Comb();
    const CombInk without = EraseComb(p, false);
    const CombInk with = EraseComb(p, true);
    EXPECT_GT(without.ticks, 200);  // the ticks rate below 0.94 and stay
    EXPECT_LE(with.ticks, 10);
    EXPECT_GT(with.touchedTick, 10);  // its end runs into a stroke: no free end
    // Its foot has a stroke beside it, but its top is free: one free end will do.
    EXPECT_GT(without.crossedFoot, 10);
    EXPECT_LE(with.crossedFoot, 10);
    ASSERT_GT(with.text, 0);
    EXPECT_GE(static_cast<double>(with.textKept), 0.97 * static_cast<double>(with.text));
}

}  // namespace
