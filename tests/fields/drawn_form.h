// A small drawn form for the field tests: a 2 x 2 table of text cells, two check
// boxes and a comb of eight boxes, at 300 dpi; the same form filled in (typed
// digits and a word, one box ticked), shifted and turned, with the transform that
// carries the blank form's coordinates onto the filled page.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "fixtures/page_drawing.h"
#include "glyph_text.h"
#include "image/image_data.h"
#include "pipeline/page_convert.h"
#include "quillet/pipeline.hpp"

namespace fields_test {

constexpr int32_t kWidth = 1400;
constexpr int32_t kHeight = 1100;
constexpr int32_t kRule = 4;  // line width

// Where the form's parts are on the blank page (line centres).
struct Layout {
    int32_t tableLeft = 100, tableMid = 700, tableRight = 1300;
    int32_t rowTop = 120, rowMid = 260, rowBottom = 400;
    int32_t boxTop = 520, boxSide = 48;
    int32_t boxLeft1 = 150, boxLeft2 = 300;
    int32_t combLeft = 600, combTop = 510, combBox = 56, combHeight = 70, combCount = 8;
};

inline void Box(fixtures::Page& p, int32_t l, int32_t t, int32_t r, int32_t b) {
    const int32_t h = kRule / 2;
    fixtures::HLine(p, l - h, r + h, t - h, kRule);
    fixtures::HLine(p, l - h, r + h, b - h, kRule);
    fixtures::VLine(p, l - h, t - h, b + h, kRule);
    fixtures::VLine(p, r - h, t - h, b + h, kRule);
}

// The blank form, drawn `dx`, `dy` pixels off its place.
inline fixtures::Page BlankForm(int32_t dx = 0, int32_t dy = 0) {
    const Layout L;
    fixtures::Page p(kWidth, kHeight);
    const int32_t h = kRule / 2;
    for (int32_t y : {L.rowTop, L.rowMid, L.rowBottom})
        fixtures::HLine(p, L.tableLeft - h + dx, L.tableRight + h + dx, y - h + dy, kRule);
    for (int32_t x : {L.tableLeft, L.tableMid, L.tableRight})
        fixtures::VLine(p, x - h + dx, L.rowTop - h + dy, L.rowBottom + h + dy, kRule);
    for (int32_t x : {L.boxLeft1, L.boxLeft2}) Box(p, x + dx, L.boxTop + dy, x + L.boxSide + dx, L.boxTop + L.boxSide + dy);
    const int32_t combRight = L.combLeft + L.combCount * L.combBox;
    fixtures::HLine(p, L.combLeft - h + dx, combRight + h + dx, L.combTop - h + dy, kRule);
    fixtures::HLine(p, L.combLeft - h + dx, combRight + h + dx, L.combTop + L.combHeight - h + dy, kRule);
    for (int32_t i = 0; i <= L.combCount; ++i)
        fixtures::VLine(p, L.combLeft + i * L.combBox - h + dx, L.combTop - h + dy, L.combTop + L.combHeight + h + dy,
                        kRule);
    return p;
}

inline void Typed(fixtures::Page& p, const std::string& text, int32_t x, int32_t baseline, int32_t size) {
    quality::CGlyphFont font(quality::FontPath(0));
    font.Draw(text, x, baseline, size, [&p](int32_t px, int32_t py) { p.Set(px, py, fixtures::kTextInk); });
}

// The digits typed into the top left cell, the word into the top right one.
inline const char* kDigits = "4071";
inline const char* kWord = "HARBOUR";

// The filled form: typed text, the first box ticked, drawn (dx, dy) off and then
// turned by `angle` about the page centre.
inline fixtures::Page FilledForm(int32_t dx, int32_t dy, double angle) {
    const Layout L;
    fixtures::Page p = BlankForm(dx, dy);
    Typed(p, kDigits, L.tableLeft + 60 + dx, L.rowTop + 95 + dy, 56);
    Typed(p, kWord, L.tableMid + 60 + dx, L.rowTop + 95 + dy, 56);
    const int32_t x = L.boxLeft1 + dx, y = L.boxTop + dy, s = L.boxSide;
    fixtures::Segment(p, x + 10, y + s / 2, x + s / 2 - 2, y + s - 10, 4, fixtures::kTextInk);
    fixtures::Segment(p, x + s / 2 - 2, y + s - 10, x + s - 8, y + 8, 4, fixtures::kTextInk);
    return angle == 0.0 ? p : fixtures::Rotate(p, angle);
}

// Where a point of the blank form lands on FilledForm(dx, dy, angle).
inline void OnFilled(double x, double y, int32_t dx, int32_t dy, double angle, double& px, double& py) {
    const double cx = (kWidth - 1) / 2.0, cy = (kHeight - 1) / 2.0;
    const double sx = x + dx - cx, sy = y + dy - cy;
    const double c = std::cos(angle), s = std::sin(angle);
    px = c * sx + s * sy + cx;
    py = -s * sx + c * sy + cy;
}

inline quillet::PageImage AsPage(const fixtures::Page& p) {
    const CRasterImage img = fixtures::ToRaster(p, 8);
    quillet::PageImage page;
    (void)quillet::CopyFromRaster(img, page, 300);
    return page;
}

}  // namespace fields_test
