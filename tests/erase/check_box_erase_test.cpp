// Erasure of the check boxes that detection found (EraseCheckBoxes): their sides,
// too short for the usual erasure, go; a tick written in a box stays.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "detect/frame_detector.h"
#include "fixtures/page_drawing.h"
#include "page_quality.h"

namespace {

using Overrides = std::vector<std::pair<std::string, std::string>>;

// Four sides `w` pixels wide of the box [x, x + side] x [y, y + side].
void Box(fixtures::Page& p, int32_t x, int32_t y, int32_t side, int32_t w) {
    fixtures::HLine(p, x, x + side, y, w);
    fixtures::HLine(p, x, x + side, y + side - w + 1, w);
    fixtures::VLine(p, x, y, y + side, w);
    fixtures::VLine(p, x + side - w + 1, y, y + side, w);
}

// A row of check boxes, 30 to 60 pixels a side, one of them ticked and one with a
// letter written inside it that does not touch its sides.
fixtures::Page CheckBoxRow() {
    fixtures::Page p(900, 300);
    Box(p, 100, 100, 30, 2);
    Box(p, 200, 100, 40, 2);
    Box(p, 320, 100, 60, 3);
    fixtures::Segment(p, 205, 120, 215, 132, 3, fixtures::kTextInk);
    fixtures::Segment(p, 215, 132, 236, 104, 3, fixtures::kTextInk);
    Box(p, 450, 100, 50, 2);
    fixtures::VLine(p, 470, 112, 140, 3, fixtures::kTextInk);
    fixtures::HLine(p, 462, 480, 112, 3, fixtures::kTextInk);
    return p;
}

quality::Report Erased(const fixtures::Page& p, bool eraseBoxes) {
    CRasterImage img = fixtures::ToRaster(p, 1);
    CFrameDetector d;
    d.profileSource.path = "/nonexistent/quillet-no-profile.ini";
    d.profileSource.overrides = {{"ShortLineLength", "40"}, {"AnchorVerLinesBelow", "200"}, {"CheckBoxSide", "64"},
                                 {"MinVerEraseSpan", "9"},  {"RepairStrokes", "1"}};
    if (eraseBoxes) d.profileSource.overrides.push_back({"EraseCheckBoxes", "1"});
    EXPECT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), kDetectDone);
    const CRasterImage before = img;  // with the gaps detection bridged
    EXPECT_EQ(d.EraseLines(), 0);
    return quality::Measure(p, before, img);
}

TEST(EraseCheckBoxes, FoundBoxesGoTheirTicksAndLettersStay) {
    const fixtures::Page p = CheckBoxRow();
    const quality::Report without = Erased(p, false);
    const quality::Report with = Erased(p, true);
    SCOPED_TRACE(without.Describe() + " / " + with.Describe());
    // Without the key the short sides stay: at most the longer vertical sides go.
    EXPECT_LT(without.line.Percent(), 60.0);
    EXPECT_GE(with.line.Percent(), 97.0);
    EXPECT_GE(with.text.Percent(), 97.0);
    EXPECT_EQ(with.textAway.hit, with.textAway.total);
    EXPECT_EQ(with.newBlack, 0);
}

// Without CheckBoxSide no box is found, and the key changes nothing.
TEST(EraseCheckBoxes, NoFoundBoxesNoChange) {
    const fixtures::Page p = CheckBoxRow();
    CRasterImage a = fixtures::ToRaster(p, 1);
    CRasterImage b = a;
    for (auto [img, key] : {std::pair<CRasterImage*, bool>{&a, false}, {&b, true}}) {
        CFrameDetector d;
        d.profileSource.path = "/nonexistent/quillet-no-profile.ini";
        d.profileSource.overrides = {{"ShortLineLength", "40"}, {"MinVerEraseSpan", "9"}};
        if (key) d.profileSource.overrides.push_back({"EraseCheckBoxes", "1"});
        EXPECT_EQ(d.Detect(*img, 0, 0, img->width - 1, img->height - 1), kDetectDone);
        for (const std::vector<LineTag>& set : d.formTags.byCandidate)
            for (const LineTag& t : set) EXPECT_EQ(t.checkBoxSide, 0);
        EXPECT_EQ(d.EraseLines(), 0);
    }
    EXPECT_EQ(fixtures::BlackIn(a, 0, 0, a.width - 1, a.height - 1), fixtures::BlackIn(b, 0, 0, b.width - 1, b.height - 1));
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) ASSERT_EQ(fixtures::BlackAt(a, x, y), fixtures::BlackAt(b, x, y));
}

}  // namespace
