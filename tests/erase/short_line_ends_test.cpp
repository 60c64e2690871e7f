// The test that tells a box side or comb tick from the stem of a character: ink
// beside the line past its ends.
#include <gtest/gtest.h>

#include "erase/short_line_ends.h"
#include "fixtures/page_drawing.h"

namespace {

using fixtures::kLineInk;
using fixtures::kTextInk;
using fixtures::Page;

// A vertical line record 3 pixels wide on column 100 from row 50 to row 110.
FrameLine StemAt100() {
    FrameLine l{};
    l.x1 = 101;
    l.y1 = 50;
    l.x2 = 101;
    l.y2 = 110;
    l.width = 3.0;
    l.quality = 1.0;
    return l;
}

TEST(VerticalLineEnds, CharactersGoOnBeyondTheirStemsBoxSidesDoNot) {
    struct Case {
        const char* name;
        int32_t barX0, barY0, barX1, barY1;  // extra ink drawn beside the line, or none
        bool free;
    };
    const Case cases[] = {
        {"BoxSideAlone", 0, 0, -1, -1, true},
        {"TBarOverTheTop", 85, 45, 117, 47, false},
        {"CurveOffTheBottom", 90, 112, 99, 116, false},
        // The line's own stub past its end is no other ink.
        {"StraightStubBeyond", 100, 111, 102, 115, true},
        // Ink beside the middle of the line says nothing about its ends.
        {"BarAcrossTheMiddle", 85, 80, 117, 82, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page p(200, 160);
        fixtures::VLine(p, 100, 50, 110, 3, kLineInk);
        if (c.barX1 >= c.barX0) p.FillRect(c.barX0, c.barY0, c.barX1, c.barY1, kTextInk);
        const CRasterImage img = fixtures::ToRaster(p, 1);
        EXPECT_EQ(VerticalLineEndsFree(img, StemAt100()), c.free);
    }
}

TEST(VerticalLineEnds, PagesOfOtherDepthsCountAsFree) {
    Page p(200, 160);
    p.FillRect(85, 45, 117, 47, kTextInk);
    EXPECT_TRUE(VerticalLineEndsFree(fixtures::ToRaster(p, 8), StemAt100()));
    EXPECT_TRUE(VerticalLineEndsFree(CRasterImage{}, StemAt100()));
}

TEST(VerticalLineEnds, StrokesCrossingTheRuleRunOnPastTheEnd) {
    // The line as found: rows 50 .. 110, standing on a rule already erased. What
    // lies on its axis past the ends tells a tick from a pen stroke across the rule.
    struct Case {
        const char* name;
        int32_t fromY, toY;  // the axis's ink beyond the line, or none
        bool continuedByLine;  // another vertical line continues the axis below
        bool runsOn;
    };
    const Case cases[] = {
        {"TickOnTheRule", 0, -1, false, false},
        {"KeptBandUnderTheTick", 111, 112, false, false},
        {"OwnStubBeyond", 111, 115, false, false},
        {"StrokeAcrossTheRule", 111, 135, false, true},
        {"StrokeUpOverTheTop", 20, 49, false, true},
        // Stacked boxes: the side of the box below continues this one.
        {"NextBoxSideBelow", 111, 170, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page p(200, 200);
        fixtures::VLine(p, 100, 50, 110, 3, kLineInk);
        if (c.toY >= c.fromY) fixtures::VLine(p, 100, c.fromY, c.toY, 3, kTextInk);
        const CRasterImage img = fixtures::ToRaster(p, 1);
        FrameLine lines[2] = {StemAt100(), StemAt100()};
        lines[1].y1 = 114;
        lines[1].y2 = 170;
        EXPECT_EQ(StrokeRunsOnPastAnEnd(img, lines[0], lines, c.continuedByLine ? 2 : 1), c.runsOn);
        EXPECT_EQ(IsShortBoxSide(img, lines[0], lines, c.continuedByLine ? 2 : 1), !c.runsOn);
    }
    Page p(200, 200);
    fixtures::VLine(p, 100, 20, 135, 3, kTextInk);
    EXPECT_FALSE(StrokeRunsOnPastAnEnd(fixtures::ToRaster(p, 8), StemAt100(), nullptr, 0));
    EXPECT_TRUE(StrokeRunsOnPastAnEnd(fixtures::ToRaster(p, 1), StemAt100(), nullptr, 0));
}

}  // namespace
