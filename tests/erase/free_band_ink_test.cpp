// Ink left in the band of a broken rule that touches nothing beyond it goes;
// ink joined to a letter, or thicker than the rule, stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "erase/free_band_ink.h"
#include "fixtures/lcg.h"
#include "fixtures/page_drawing.h"

namespace {

using fixtures::kLineInk;
using fixtures::kTextInk;
using fixtures::Page;

// A horizontal line record 2 pixels wide on rows 50-51, columns 20 - 280.
FrameLine RuleOnRow50() {
    FrameLine l{};
    l.x1 = 20;
    l.y1 = 50;
    l.x2 = 280;
    l.y2 = 50;
    l.width = 2.0;
    l.quality = 0.9;
    return l;
}

constexpr LinePiece kWholeRule{0, {20, 50}, {280, 50}};

TEST(FreeBandInk, DashesGoInkJoinedToLettersOrThickerStays) {
    struct Case {
        const char* name;
        int32_t x0, y0, x1, y1;  // extra text ink, or none
        int64_t bandInkLeft;     // black pixels left on rows 48-53
    };
    const Case cases[] = {
        {"DashesAlone", 0, 0, -1, -1, 0},
        // A stem standing on the dash at 104-109: that dash (12 px) and the
        // stem's own 2 x 2 pixels in the band stay.
        {"StemStandingOnADash", 106, 30, 107, 49, 16},
        // A slanted stroke leaving the band one column beside the dash stays joined.
        {"StrokeLeavingBesideTheDash", 110, 40, 110, 47, 12},
        // A bar 4 rows thick inside the band: a stroke lying along the rule.
        {"ThickBarInTheBand", 150, 49, 173, 52, 4 * 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page p(300, 100);
        fixtures::DashedHLine(p, 20, 280, 50, 2, 6, 6, kLineInk);
        // The thick bar replaces the dashes under it.
        if (c.x1 >= c.x0) p.FillRect(c.x0, c.y0, c.x1, c.y1, kTextInk);
        CRasterImage img = fixtures::ToRaster(p, 1);
        const int64_t before = fixtures::BlackIn(img, 0, 0, 299, 99);
        const int64_t inBand = fixtures::BlackIn(img, 0, 48, 299, 53);
        const int64_t cleared = ClearFreeBandInk(img, RuleOnRow50(), kWholeRule, true);
        EXPECT_EQ(fixtures::BlackIn(img, 0, 48, 299, 53), c.bandInkLeft);
        EXPECT_EQ(cleared, inBand - c.bandInkLeft);
        // Nothing beyond the band is touched.
        EXPECT_EQ(fixtures::BlackIn(img, 0, 0, 299, 99), before - cleared);
    }
}

TEST(FreeBandInk, BrokenRulesInkLessOfTheirBand) {
    Page solid(300, 100);
    fixtures::HLine(solid, 20, 280, 50, 2, kLineInk);
    EXPECT_DOUBLE_EQ(BandInkedShare(fixtures::ToRaster(solid, 1), RuleOnRow50(), kWholeRule, true), 1.0);
    Page dashed(300, 100);
    fixtures::DashedHLine(dashed, 20, 280, 50, 2, 6, 6, kLineInk);
    EXPECT_LT(BandInkedShare(fixtures::ToRaster(dashed, 1), RuleOnRow50(), kWholeRule, true), 0.6);
}

TEST(FreeBandInk, VerticalRulesAndOtherPages) {
    Page p(100, 300);
    for (int32_t y = 20; y <= 280; y += 12) p.FillRect(50, y, 51, y + 5, kLineInk);
    FrameLine v = RuleOnRow50();
    v.x1 = 50;
    v.y1 = 20;
    v.x2 = 50;
    v.y2 = 280;
    const LinePiece piece{0, {50, 20}, {50, 280}};
    CRasterImage gray = fixtures::ToRaster(p, 8);
    EXPECT_EQ(ClearFreeBandInk(gray, v, piece, false), 0);
    EXPECT_EQ(BandInkedShare(gray, v, piece, false), 1.0);
    CRasterImage empty;
    EXPECT_EQ(ClearFreeBandInk(empty, v, piece, false), 0);
    CRasterImage img = fixtures::ToRaster(p, 1);
    EXPECT_GT(ClearFreeBandInk(img, v, piece, false), 0);
    EXPECT_EQ(fixtures::BlackIn(img, 0, 0, 99, 299), 0);
    // A stretch off the page clears nothing.
    EXPECT_EQ(ClearFreeBandInk(img, v, LinePiece{0, {50, 400}, {50, 500}}, false), 0);
}

TEST(FreeBandInk, InkedShareReadByByteColumnsAsByCrossSections) {
    // Speckled pages and rules of every slant, width and stretch, some reaching
    // off the page: the share read eight cross-sections at a time where they
    // share their band is the share counted one at a time.
    fixtures::Lcg lcg(11);
    for (int32_t trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        Page p(157, 60);
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x)
                if (lcg.Chance(0.15)) p.Set(x, y, kTextInk);
        const CRasterImage img = fixtures::ToRaster(p, 1);
        FrameLine l{};
        l.x1 = lcg.Range(-5, 60);
        l.x2 = lcg.Range(l.x1, 170);
        l.y1 = lcg.Range(-3, 62);
        l.y2 = l.y1 + lcg.Range(-6, 6);
        l.width = lcg.Between(0.5, 5.0);
        const LinePiece piece{0, {lcg.Range(-4, 80), l.y1}, {lcg.Range(60, 165), l.y2}};
        // One cross-section at a time: the band's rows about the axis at each column.
        const int32_t half = (static_cast<int32_t>(std::ceil(std::fmax(l.width, 1.0))) + 1) / 2 + 1;
        const int32_t from = std::max(0, std::min(piece.from.x, piece.to.x));
        const int32_t to = std::min(img.width - 1, std::max(piece.from.x, piece.to.x));
        if (to < from) continue;
        int32_t inked = 0;
        for (int32_t t = from; t <= to; ++t) {
            const double f = l.x2 == l.x1 ? 0.0 : static_cast<double>(t - l.x1) / (l.x2 - l.x1);
            const int32_t a = l.x2 == l.x1 ? l.y1 : static_cast<int32_t>(std::floor(l.y1 + f * (l.y2 - l.y1) + 0.5));
            bool ink = false;
            for (int32_t c = a - half; c <= a + half; ++c) ink = ink || fixtures::BlackAt(img, t, c) == 1;
            inked += ink ? 1 : 0;
        }
        EXPECT_EQ(BandInkedShare(img, l, piece, true), static_cast<double>(inked) / (to - from + 1));
    }
}

}  // namespace
