// Erasure for OCR: strokes crossing or touching a rule keep their pixels and lose
// the rule's, short box sides are erased when the profile asks for it, and the
// keys are read as documented. Pages are drawn twice, the whole page and its
// strokes alone, so every pixel is known as rule or stroke.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "detect/frame_detector.h"
#include "detect/presets.h"
#include "erase/ocr_erase_params.h"
#include "erase/stroke_repair.h"
#include "fixtures/page_drawing.h"

namespace {

using fixtures::BlackAt;
using fixtures::kLineInk;
using fixtures::kTextInk;
using fixtures::Page;
using Overrides = std::vector<std::pair<std::string, std::string>>;

// The rule every stroke case is drawn on: rows kRuleTop .. kRuleTop + kRuleWidth - 1.
constexpr int32_t kRuleTop = 100;
constexpr int32_t kRuleWidth = 4;

// A page as detection left it (with the short gaps along columns it bridged)
// and after erasure.
struct Erased {
    CRasterImage before;
    CRasterImage after;
};

// Detects and erases a 1-bit page with the given profile keys (no profile file).
Erased Erase(const Page& p, const Overrides& keys) {
    CRasterImage img = fixtures::ToRaster(p, 1);
    CFrameDetector d;
    d.profileSource.path = "/nonexistent/quillet-profile.ini";
    d.profileSource.overrides = keys;
    EXPECT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), kDetectDone);
    const CRasterImage before = img;
    EXPECT_EQ(d.EraseLines(), 0);
    return Erased{before, img};
}

// What erasure did around a rule on rows top .. bottom, against the strokes alone.
struct Outcome {
    int64_t strokeLostOutside = 0;  // stroke pixels off the rule's rows now white
    int64_t strokeInBand = 0;       // stroke pixels on the rule's rows
    int64_t strokeKeptInBand = 0;
    int64_t ruleLeft = 0;   // rule pixels (not under a stroke) still black
    int64_t newBlack = 0;   // black pixels that were white before erasure
};

Outcome Compare(const Page& page, const Page& strokes, const Erased& e, int32_t top, int32_t bottom) {
    Outcome o;
    for (int32_t y = 0; y < page.height; ++y) {
        for (int32_t x = 0; x < page.width; ++x) {
            const bool black = BlackAt(e.after, x, y) != 0;
            if (BlackAt(e.before, x, y) == 0) {
                o.newBlack += black ? 1 : 0;
                continue;
            }
            const bool stroke = strokes.At(x, y) != fixtures::kWhite;
            const bool inBand = y >= top && y <= bottom;
            if (page.At(x, y) == fixtures::kWhite) {
                continue;  // a gap detection bridged
            } else if (stroke && inBand) {
                ++o.strokeInBand;
                o.strokeKeptInBand += black ? 1 : 0;
            } else if (stroke) {
                o.strokeLostOutside += black ? 0 : 1;
            } else if (inBand) {
                o.ruleLeft += black ? 1 : 0;
            }
        }
    }
    return o;
}

struct StrokeCase {
    const char* name;
    int32_t x0, y0, x1, y1;  // one stroke, 3 pixels thick
    bool crosses;            // reaches beyond both edges of the rule
    // What the plain erasure does to it: cuts the stroke in the band (and takes
    // pixels of it beside the band with the rule's runs), or leaves rule pixels.
    bool plainCuts;
    bool plainLeavesRule;
};

// A straight crossing, a slanted one, one at 60 degrees off the vertical, and a
// stroke that ends on the rule from above.
const StrokeCase kStrokeCases[] = {
    {"Vertical", 300, 60, 300, 150, true, false, false},
    {"Slanted", 180, 60, 240, 150, true, true, true},
    {"Shallow", 380, 78, 470, 128, true, true, false},
    {"EndsOnRule", 520, 50, 520, kRuleTop - 1, false, false, true},
};

TEST(StrokeRepair, CrossingStrokesStayJoinedAndLoseTheRule) {
    for (const StrokeCase& c : kStrokeCases) {
        SCOPED_TRACE(c.name);
        Page page(600, 200);
        Page strokes(600, 200);
        fixtures::HLine(page, 20, 580, kRuleTop, kRuleWidth, kLineInk);
        for (Page* p : {&page, &strokes}) fixtures::Segment(*p, c.x0, c.y0, c.x1, c.y1, 3, kTextInk);
        // The page's labels let the rule win at the crossing; the stroke page says
        // which of those pixels are the stroke's.
        const int32_t bottom = kRuleTop + kRuleWidth - 1;
        const Outcome plain = Compare(page, strokes, Erase(page, {}), kRuleTop, bottom);
        const Outcome repaired = Compare(page, strokes, Erase(page, {{"RepairStrokes", "1"}}), kRuleTop, bottom);
        // A pixel of a shallow stroke's edge where it meets the band may go with the rule.
        EXPECT_LE(repaired.strokeLostOutside, 1);
        EXPECT_EQ(repaired.newBlack, 0);
        EXPECT_EQ(plain.strokeKeptInBand * 2 < plain.strokeInBand, c.plainCuts);
        EXPECT_EQ(plain.ruleLeft > 0, c.plainLeavesRule);
        if (c.crosses) {
            // The whole path through the band, at most a pixel beside it of the rule.
            EXPECT_GE(repaired.strokeKeptInBand * 10, repaired.strokeInBand * 9);
            EXPECT_LE(repaired.ruleLeft, 2 * kRuleWidth);
        } else {
            // A stroke that stops on the rule keeps its own width over the near
            // half of the band, no more: no stub of the rule's far half.
            EXPECT_LE(repaired.ruleLeft, 3 * kRuleWidth / 2);
        }
        EXPECT_LE(repaired.ruleLeft, plain.ruleLeft);
    }
}

TEST(StrokeRepair, RingSittingOnTheRuleKeepsItsBottom) {
    // A box-shaped ring whose 2-pixel bottom ends one row above the rule: each of
    // its columns makes a run of 2 + 4 rows, within the lenient limit of a thin
    // band, so the plain erasure clears the ring's bottom with the rule.
    Page page(600, 200);
    Page strokes(600, 200);
    fixtures::HLine(page, 20, 580, kRuleTop, kRuleWidth, kLineInk);
    for (Page* p : {&page, &strokes}) {
        p->FillRect(100, 70, 102, kRuleTop - 1, kTextInk);  // left side
        p->FillRect(118, 70, 120, kRuleTop - 1, kTextInk);  // right side
        p->FillRect(100, 70, 120, 72, kTextInk);            // top
        p->FillRect(100, kRuleTop - 2, 120, kRuleTop - 1, kTextInk);  // bottom, touching
    }
    const int32_t bottom = kRuleTop + kRuleWidth - 1;
    const Outcome plain = Compare(page, strokes, Erase(page, {}), kRuleTop, bottom);
    const Outcome repaired = Compare(page, strokes, Erase(page, {{"RepairStrokes", "1"}}), kRuleTop, bottom);
    EXPECT_GT(plain.strokeLostOutside, 0);
    EXPECT_EQ(repaired.strokeLostOutside, 0);
    // At most the near half of the band under the ring's 21-pixel bottom, which
    // lies along the rule; nothing of the far half.
    EXPECT_LE(repaired.ruleLeft, 21 * kRuleWidth / 2);
}

// A row of character boxes 62 rows high between two rules, a stroke touching
// the side of one box from inside.
Page DrawBoxes(Page* strokesOnly) {
    Page page(700, 300);
    fixtures::HLine(page, 50, 652, 100, 3, kLineInk);
    fixtures::HLine(page, 50, 652, 160, 3, kLineInk);
    for (int32_t x = 50; x <= 650; x += 60) fixtures::VLine(page, x, 100, 162, 3, kLineInk);
    for (Page* p : {&page, strokesOnly}) fixtures::Segment(*p, 125, 110, 168, 150, 3, kTextInk);
    return page;
}

TEST(StrokeRepair, ShortBoxSidesAreErasedFromTheGivenSpan) {
    struct Case {
        const char* name;
        Overrides keys;
        bool sidesErased;
    };
    const Case cases[] = {
        {"Default", {}, false},
        {"SpanBelowTheSides", {{"MinVerEraseSpan", "30"}}, true},
        {"SpanAboveTheSides", {{"MinVerEraseSpan", "90"}}, false},
        // 90 rows at 300 dpi are 30 rows on a 100-dpi page.
        {"SpanScaledByResolution", {{"MinVerEraseSpan", "90"}, {"PageDpi", "100"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page strokes(700, 300);
        const Page page = DrawBoxes(&strokes);
        const CRasterImage after = Erase(page, c.keys).after;
        // Box side at x = 350, between the rules.
        const int64_t side = fixtures::BlackIn(after, 350, 110, 352, 150);
        if (c.sidesErased)
            EXPECT_EQ(side, 0);
        else
            EXPECT_GT(side, 100);
    }
}

TEST(StrokeRepair, StrokeAcrossABoxSideStaysWhole) {
    Page strokes(700, 300);
    const Page page = DrawBoxes(&strokes);
    const CRasterImage after = Erase(page, {{"MinVerEraseSpan", "30"}, {"RepairStrokes", "1"}}).after;
    int64_t strokePixels = 0;
    int64_t kept = 0;
    for (int32_t y = 0; y < page.height; ++y) {
        for (int32_t x = 0; x < page.width; ++x) {
            if (strokes.At(x, y) == fixtures::kWhite) continue;
            ++strokePixels;
            kept += BlackAt(after, x, y);
        }
    }
    EXPECT_EQ(kept, strokePixels);
    EXPECT_EQ(fixtures::BlackIn(after, 170, 104, 172, 156), 0);  // the next box side is gone
}

TEST(StrokeRepair, HorizontalLinesAreErasedAboveTheGivenQuality) {
    // The detected line's quality is set by hand: text sitting on a rule lowers it.
    struct Case {
        const char* name;
        bool vertical;
        double quality;
        Overrides keys;
        bool erased;
    };
    const Case cases[] = {
        {"DefaultNeedsMoreThan094", false, 0.94, {}, false},
        {"DefaultBelow", false, 0.90, {}, false},
        {"KeyBelowTheLine", false, 0.90, {{"HorEraseQuality", "880"}}, true},
        {"KeyAboveTheLine", false, 0.87, {{"HorEraseQuality", "880"}}, false},
        // Columns of digits make vertical lines of low quality: they keep 0.94.
        {"VerticalLineKeeps094", true, 0.90, {{"HorEraseQuality", "880"}}, false},
        {"VerticalLineAt094", true, 0.94, {{"HorEraseQuality", "880"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page(400, 400);
        if (c.vertical)
            fixtures::VLine(page, 200, 20, 380, 3, kLineInk);
        else
            fixtures::HLine(page, 20, 380, 200, 3, kLineInk);
        CRasterImage img = fixtures::ToRaster(page, 1);
        CFrameDetector d;
        d.profileSource.path = "/nonexistent/quillet-profile.ini";
        d.profileSource.overrides = c.keys;
        ASSERT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), kDetectDone);
        CDirLine& ex = c.vertical ? d.vertical : d.horizontal;
        ASSERT_EQ(ex.lineCount, 1);
        ex.lines[0].quality = c.quality;
        EXPECT_EQ(d.EraseLines(), 0);
        const int64_t left =
            c.vertical ? fixtures::BlackIn(img, 195, 100, 208, 300) : fixtures::BlackIn(img, 100, 195, 300, 208);
        EXPECT_EQ(left == 0, c.erased);
    }
}

TEST(OcrEraseParams, KeysAsDocumented) {
    struct Case {
        const char* name;
        const char* text;
        int32_t repair;
        int32_t span;
        double quality;
    };
    const Case cases[] = {
        {"NoKeys", "[Parameters]\n", 0, 0, 0.0},
        {"RepairOn", "[Parameters]\nRepairStrokes=1\n", 1, 0, 0.0},
        {"SwitchOnlyForOne", "[Parameters]\nRepairStrokes=yes\n", 0, 0, 0.0},
        {"SpanAsGiven", "[Parameters]\nMinVerEraseSpan=30\n", 0, 30, 0.0},
        {"SpanScaled", "[Parameters]\nMinVerEraseSpan=30\nPageDpi=200\n", 0, 20, 0.0},
        {"SpanRounded", "[Parameters]\nMinVerEraseSpan=31\nPageDpi=150\n", 0, 16, 0.0},
        {"NegativeSpanIsOff", "[Parameters]\nMinVerEraseSpan=-5\n", 0, 0, 0.0},
        {"SpanNeverBelowOneRow", "[Parameters]\nMinVerEraseSpan=1\nPageDpi=100\n", 0, 1, 0.0},
        {"AbsurdResolutionCountsAs300", "[Parameters]\nMinVerEraseSpan=30\nPageDpi=10\n", 0, 30, 0.0},
        {"QualityInThousandths", "[Parameters]\nHorEraseQuality=880\n", 0, 0, 0.88},
        {"QualityAboveOneIsOff", "[Parameters]\nHorEraseQuality=1001\n", 0, 0, 0.0},
        {"QualityZeroIsOff", "[Parameters]\nHorEraseQuality=0\n", 0, 0, 0.0},
        {"OtherSectionIgnored", "[Other]\nRepairStrokes=1\n", 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProfileFile profile;
        profile.LoadText(c.text);
        const OcrEraseParams p = OcrEraseParamsFrom(SettingsFromProfile(profile));
        EXPECT_EQ(p.repairStrokes, c.repair);
        EXPECT_EQ(p.minVerticalSpan, c.span);
        EXPECT_EQ(p.minHorQuality, c.quality);
    }
}

TEST(OcrEraseParams, OcrPresetTurnsOnEveryErasureKey) {
    const ProfileOverrides* keys = FindPreset("ocr");
    ASSERT_NE(keys, nullptr);
    CProfileFile profile;
    for (const auto& [key, value] : *keys) profile.Override(kProfileSection, key, value);
    const OcrEraseParams p = OcrEraseParamsFrom(SettingsFromProfile(profile));
    EXPECT_EQ(p.repairStrokes, 1);
    EXPECT_GT(p.minVerticalSpan, 0);
    EXPECT_GT(p.minHorQuality, 0.0);
    EXPECT_EQ(p.clearBridgedGaps, 1);
    EXPECT_EQ(p.clearFreeBandInk, 1);
}

TEST(StrokeRepair, BadInputChangesNothing) {
    Page page(300, 120);
    fixtures::HLine(page, 10, 290, 50, 3, kLineInk);
    CRasterImage img = fixtures::ToRaster(page, 1);
    const CRasterImage copy = img;
    CDirLine empty;
    BandWindow window;
    // No such line: no window, and erasure leaves the page alone.
    EXPECT_FALSE(SnapshotBand(empty, img, 0, 0, 299, window));
    EXPECT_EQ(EraseLinePieceKeepingStrokes(empty, img, LinePiece{0, {10, 50}, {290, 50}}, 5), 0);
    // A window that does not describe its cells, and an empty one.
    window.count = 10;
    window.span = 5;
    EXPECT_EQ(RepairStrokes(img, window, 3.0), 0);
    EXPECT_EQ(RepairStrokes(img, BandWindow{}, 3.0), 0);
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) ASSERT_EQ(BlackAt(img, x, y), BlackAt(copy, x, y));
}

}  // namespace
