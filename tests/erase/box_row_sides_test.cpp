// Erasure of the sides of a row of character boxes that detection found on the
// row's pitch (EraseBoxRowSides): a letter whose bar lies along the row's rule
// and touches the sides' ends no longer keeps them; the letter stays.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "detect/frame_detector.h"
#include "fixtures/page_drawing.h"

namespace {

constexpr int32_t kTop = 100, kBottom = 180, kPitch = 60, kLeft = 100, kBoxes = 10;

// Ten boxes 60 pixels apart between two rules; a 7 in the second box, its bar
// along the top rule from side to side, and an L in the fifth touching nothing.
fixtures::Page BoxRowWithLetters() {
    fixtures::Page p(900, 300);
    fixtures::HLine(p, kLeft, kLeft + kBoxes * kPitch + 1, kTop, 2);
    fixtures::HLine(p, kLeft, kLeft + kBoxes * kPitch + 1, kBottom, 2);
    for (int32_t k = 0; k <= kBoxes; ++k) fixtures::VLine(p, kLeft + k * kPitch, kTop, kBottom + 1, 2);
    const int32_t x7 = kLeft + kPitch;
    fixtures::HLine(p, x7 + 2, x7 + kPitch - 1, kTop + 2, 3, fixtures::kTextInk);
    fixtures::Segment(p, x7 + kPitch - 4, kTop + 3, x7 + 25, kBottom - 4, 3, fixtures::kTextInk);
    const int32_t xl = kLeft + 4 * kPitch;
    fixtures::VLine(p, xl + 20, kTop + 12, kBottom - 10, 3, fixtures::kTextInk);
    fixtures::HLine(p, xl + 20, xl + 45, kBottom - 12, 3, fixtures::kTextInk);
    return p;
}

struct Ink {
    int64_t sideLeft = 0;  // black pixels left on the sides of the 7's box
    int64_t textKept = 0, text = 0;
};

Ink EraseRow(const fixtures::Page& p, bool rowSides) {
    CRasterImage img = fixtures::ToRaster(p, 1);
    CFrameDetector d;
    d.profileSource.path = "/nonexistent/quillet-no-profile.ini";
    d.profileSource.overrides = {{"ShortLineLength", "40"}, {"AnchorVerLinesBelow", "200"}, {"BoxPitchBelow", "200"},
                                 {"MinVerEraseSpan", "9"},  {"RepairStrokes", "1"}};
    if (rowSides) d.profileSource.overrides.push_back({"EraseBoxRowSides", "1"});
    EXPECT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), kDetectDone);
    // Every side of the row is on its pitch.
    int32_t onPitch = 0;
    for (int32_t i = 0; i < d.vertical.lineCount; ++i) onPitch += d.formTags.Of(0, d.vertical.lines[static_cast<size_t>(i)]).boxRowSide;
    EXPECT_EQ(onPitch, kBoxes + 1);
    EXPECT_EQ(d.EraseLines(), 0);
    Ink ink;
    for (int32_t x : {kLeft + kPitch, kLeft + 2 * kPitch})
        ink.sideLeft += fixtures::BlackIn(img, x - 1, kTop + 6, x + 2, kBottom - 6);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            if (p.label[static_cast<size_t>(y) * p.width + x] != fixtures::kTextInk) continue;
            ++ink.text;
            ink.textKept += fixtures::BlackAt(img, x, y);
        }
    return ink;
}

TEST(EraseBoxRowSides, SidesTouchedByALetterOnTheRuleGoTheLetterStays) {
    const fixtures::Page p = BoxRowWithLetters();
    const Ink without = EraseRow(p, false);
    const Ink with = EraseRow(p, true);
    // Without the key the 7's bar at their top ends keeps both sides of its box.
    EXPECT_GT(without.sideLeft, 100);
    EXPECT_LE(with.sideLeft, 20);
    ASSERT_GT(with.text, 0);
    EXPECT_GE(static_cast<double>(with.textKept), 0.97 * static_cast<double>(with.text));
}

}  // namespace
