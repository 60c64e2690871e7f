// Drawing of corpus pages: rules into the role layer with their truth records,
// glyphs and pen strokes into the text layer, the turn of both layers with the
// fixtures' nearest-neighbour rotation, and the raster of each depth.
#include "corpus_page.h"

#include <algorithm>
#include <cmath>

namespace quality {

namespace {

constexpr double kDegree = 3.1415926535 / 180.0;

// Catmull-Rom point between p1 and p2 at t in [0, 1].
double Spline(double p0, double p1, double p2, double p3, double t) {
    // At t = 0 this gives p1 and at t = 1 it gives p2, so consecutive segments join without a gap;
    // p0 and p3 only bend the curve. For values 0, 10, 20, 30 at t = 0.5 the sum is 0.5 * (20 + 10
    // + 0 + 0) = 15.
    const double t2 = t * t, t3 = t2 * t;
    return 0.5 * ((2 * p1) + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 + (-p0 + 3 * p1 - 3 * p2 + p3) * t3);
}

}  // namespace

// A value outside the enumerators, such as the 0 of an empty layer pixel, falls through to "?".
const char* RoleName(RuleRole role) {
    switch (role) {
        case RuleRole::kTable: return "table";
        case RuleRole::kUnderline: return "underline";
        case RuleRole::kBoxSide: return "box side";
        case RuleRole::kCombTick: return "comb tick";
        case RuleRole::kCheckSide: return "check box";
        case RuleRole::kSeparator: return "separator";
    }
    return "?";
}

const char* KindName(RuleKind kind) {
    switch (kind) {
        case RuleKind::kSolid: return "solid";
        case RuleKind::kDashed: return "dashed";
        case RuleKind::kDotted: return "dotted";
    }
    return "?";
}

// Distance between the end points of the centre line, so a solid rule covering pixels 0 to 9 has
// length 9, not 10.
double TruthRule::Length() const { return std::hypot(x2 - x1, y2 - y1); }

void CorpusPage::TurnPoint(double x, double y, double& tx, double& ty) const {
    // The inverse of the mapping fixtures::Rotate uses from the turned page back to the source.
    const double a = skewDegrees * kDegree;
    const double c = std::cos(a), s = std::sin(a);
    // The turn is about the centre of the pixel grid, 1239.5 for a width of 2480. It is taken from
    // the rule layer, so the layers must exist before points are mapped.
    const double cx = (rules.width - 1) / 2.0, cy = (rules.height - 1) / 2.0;
    const double dx = x - cx, dy = y - cy;
    tx = c * dx + s * dy + cx;
    // y grows downward, so the minus sign makes lines rise to the right: at 1 degree a point 1000
    // pixels right of the centre moves up by about 17.5 pixels.
    ty = -s * dx + c * dy + cy;
}

void CorpusPage::UnturnPoint(double x, double y, double& ux, double& uy) const {
    const double a = skewDegrees * kDegree;
    const double c = std::cos(a), s = std::sin(a);
    const double cx = (rules.width - 1) / 2.0, cy = (rules.height - 1) / 2.0;
    const double dx = x - cx, dy = y - cy;
    // Same centre and angle as TurnPoint with the sign of the sine swapped. The two must change
    // together or they stop being inverses.
    ux = c * dx - s * dy + cx;
    uy = s * dx + c * dy + cy;
}

namespace {

// [1 2 1] x [1 2 1] / 16 over one channel, edges repeated.
void Blur(std::vector<uint8_t>& c, int32_t w, int32_t h) {
    std::vector<uint8_t> t(c.size());
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* r = c.data() + static_cast<size_t>(y) * w;
        uint8_t* o = t.data() + static_cast<size_t>(y) * w;
        // The + 2 rounds the division by 4. One dark pixel of 25 between neighbours of 235 becomes
        // (235 + 50 + 235 + 2) / 4 = 130.
        for (int32_t x = 0; x < w; ++x) o[x] = static_cast<uint8_t>((r[std::max(0, x - 1)] + 2 * r[x] + r[std::min(w - 1, x + 1)] + 2) / 4);
    }
    // The vertical pass reads the copy and writes the channel, so no row is averaged from rows
    // already finished.
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* a = t.data() + static_cast<size_t>(std::max(0, y - 1)) * w;
        const uint8_t* m = t.data() + static_cast<size_t>(y) * w;
        const uint8_t* b = t.data() + static_cast<size_t>(std::min(h - 1, y + 1)) * w;
        uint8_t* o = c.data() + static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) o[x] = static_cast<uint8_t>((a[x] + 2 * m[x] + b[x] + 2) / 4);
    }
}

}  // namespace

CRasterImage RenderPage(const CorpusPage& page) {
    const RasterLook& look = page.look;
    CRasterImage img;
    const int32_t w = page.rules.width, h = page.rules.height;
    // When Create reports 0 the image is returned undrawn, and the caller has to check for that.
    if (img.Create(w, h, look.bits, page.dpi) == 0) return img;
    // Noise and specks depend only on the look and the page size, so rendering the same page twice
    // gives the same image.
    Rng rng(look.seed ^ 0x9e3779b9u);
    if (look.bits == 1) {
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                // One bit per pixel, leftmost pixel in the highest bit, set for ink: x = 10 goes
                // to byte 1 with mask 0x20. Paper, ink levels, blur and jitter play no part at
                // this depth.
                if (page.rules.label[i] != 0 || page.text.label[i] != 0) img.rows[y][x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
            }
        }
    } else {
        // Channels blue, green, red (one gray channel at 8 bits) before blur and noise.
        const int32_t channels = look.bits == 8 ? 1 : 3;
        std::vector<std::vector<uint8_t>> ch(channels, std::vector<uint8_t>(static_cast<size_t>(w) * h));
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                // Paper darkens slightly toward the right, as under an uneven scanner lamp.
                int32_t v[3];
                // The drop goes from 0 at the left to 11 at the right edge: with paper 235 and
                // width 2480, x = 1240 gives 229 and x = 2479 gives 224.
                v[0] = v[1] = v[2] = look.paper - static_cast<int32_t>(12LL * x / w);
                // Text is tested before rules, so where both layers have ink the pixel takes the
                // text level.
                if (page.text.label[i] != 0) {
                    v[0] = v[1] = v[2] = look.ink;
                } else if (page.rules.label[i] != 0) {
                    if (look.colourRules && channels == 3) {
                        // Rule ink 25 gives blue 135, green 55, red 25. Sums beyond 255 are cut
                        // here or by the clamp below.
                        v[0] = std::min(255, look.ruleInk + 110);
                        v[1] = look.ruleInk + 30;
                        v[2] = look.ruleInk;
                    } else {
                        v[0] = v[1] = v[2] = look.ruleInk;
                    }
                }
                for (int32_t c = 0; c < channels; ++c) ch[c][i] = static_cast<uint8_t>(std::clamp(v[channels == 1 ? 1 : c], 0, 255));
            }
        }
        // Blur comes before the noise; the other way round it would smooth the noise away as well.
        if (look.blur)
            for (auto& c : ch) Blur(c, w, h);
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* row = img.rows[y];
            for (int32_t x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                // One draw serves all channels of a pixel, so the noise is gray. Without jitter
                // nothing is drawn from the generator, hence jitter also shifts where the specks
                // fall.
                const int32_t n = look.jitter > 0 ? rng.Range(-look.jitter, look.jitter) : 0;
                for (int32_t c = 0; c < channels; ++c) row[channels * x + c] = static_cast<uint8_t>(std::clamp(ch[c][i] + n, 0, 255));
            }
        }
    }
    // Isolated specks of dirt, one or two pixels across.
    const int64_t specks = static_cast<int64_t>(look.speckles) * w * h / 1000000;
    // The count scales with area and rounds down: 20 per million on 2480 x 1754 pixels gives 86
    // specks.
    for (int64_t k = 0; k < specks; ++k) {
        // The upper limit w - 3 keeps a two-pixel speck inside the image, which requires pages at
        // least 3 pixels wide and high.
        const int32_t sx = rng.Range(0, w - 3), sy = rng.Range(0, h - 3), size = rng.Range(1, 2);
        for (int32_t y = sy; y < sy + size; ++y) {
            for (int32_t x = sx; x < sx + size; ++x) {
                if (look.bits == 1) img.rows[y][x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
                else if (look.bits == 8) img.rows[y][x] = static_cast<uint8_t>(look.ink);
                else img.rows[y][3 * x] = img.rows[y][3 * x + 1] = img.rows[y][3 * x + 2] = static_cast<uint8_t>(look.ink);
            }
        }
    }
    return img;
}

// The font slots start empty and are filled on first use. At 200 dpi a page of 2480 x 1754 units
// becomes 1653 x 1169 pixels.
CPageBuilder::CPageBuilder(std::string name, int32_t dpi, int32_t width300, int32_t height300, uint32_t seed)
    : scale(dpi / 300.0), rng(seed ^ 0x5bd1e995u), fonts(kFontCount) {
    page.name = std::move(name);
    page.dpi = dpi;
    const int32_t w = static_cast<int32_t>(std::lround(width300 * scale));
    const int32_t h = static_cast<int32_t>(std::lround(height300 * scale));
    // Both layers must have the same size, because RenderPage reads them with one shared index.
    page.rules = fixtures::Page(w, h);
    page.text = fixtures::Page(w, h);
}

int32_t CPageBuilder::Px(double length300, int32_t minimum) const {
    // Rounds to the nearest pixel, then applies the minimum, so thin lines survive low
    // resolutions: 0.9 units at 150 dpi is 0.45, rounds to 0 and becomes 1.
    return std::max(minimum, static_cast<int32_t>(std::lround(length300 * scale)));
}

CGlyphFont& CPageBuilder::Font(int32_t which) {
    // An index out of range falls back to font 0. Each font is loaded once and owned by the
    // builder, so the reference must not outlive it.
    const int32_t i = which < 0 || which >= kFontCount ? 0 : which;
    if (!fonts[i]) fonts[i] = std::make_unique<CGlyphFont>(FontPath(i));
    return *fonts[i];
}

void CPageBuilder::Rule(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, RuleKind kind, RuleRole role,
                        int32_t on, int32_t off) {
    // Equal y values decide the direction; for a vertical rule x1 is ignored.
    const bool horizontal = y0 == y1;
    if (horizontal && x1 < x0) std::swap(x0, x1);
    if (!horizontal && y1 < y0) std::swap(y0, y1);
    const auto label = static_cast<fixtures::Label>(role);
    const int32_t from = horizontal ? x0 : y0, to = horizontal ? x1 : y1;
    // A solid rule is a single run. For dashes from 0 to 20 with on 6 and off 4 the step is 10 and
    // the runs are 0-5, 10-15 and 20-20. The floor of 1 keeps the loop advancing when on or off is
    // 0.
    const int32_t step = kind == RuleKind::kSolid ? (to - from + 1) : std::max(1, on) + std::max(1, off);
    const int32_t run = kind == RuleKind::kSolid ? (to - from + 1) : std::max(1, on);
    for (int32_t t = from; t <= to; t += step) {
        const int32_t e = std::min(to, t + run - 1);
        if (horizontal) page.rules.FillRect(t, y0, e, y0 + width - 1, label);
        else page.rules.FillRect(x0, t, x0 + width - 1, e, label);
    }
    // With wear at 0 the generator is not touched, so it leaves later random draws unchanged.
    if (wear > 0.0 && rng.Chance(wear)) {
        if (horizontal) Wear(x0, y0, x1, y0 + width - 1, true, label);
        else Wear(x0, y0, x0 + width - 1, y1, false, label);
    }
    // The record holds the nominal width and the full span, including gaps between dashes and any
    // breaks made by wear.
    TruthRule r;
    r.horizontal = horizontal;
    r.width = width;
    r.kind = kind;
    r.role = role;
    // Centre of the thickness: width 3 at y0 = 100 fills rows 100 to 102 and is recorded at 101,
    // width 2 at 100.5.
    const double mid = (width - 1) / 2.0;
    r.x1 = horizontal ? x0 : x0 + mid;
    r.x2 = horizontal ? x1 : x0 + mid;
    r.y1 = horizontal ? y0 + mid : y0;
    r.y2 = horizontal ? y0 + mid : y1;
    page.lines.push_back(r);
}

void CPageBuilder::Wear(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool horizontal, fixtures::Label label) {
    // Along the rule: a bump of one pixel on either edge now and then, and for
    // rules of one or two pixels a rare break one or two pixels long.
    const int32_t from = horizontal ? x0 : y0, to = horizontal ? x1 : y1;
    const int32_t thick = horizontal ? y1 - y0 + 1 : x1 - x0 + 1;
    for (int32_t t = from; t <= to; ++t) {
        if (page.rules.At(horizontal ? t : x0, horizontal ? y0 : t) == 0) continue;  // between dashes
        const double u = rng.Unit();
        // Each inked position has a 5% chance of a bump and, on thin rules, 0.2% of a break:
        // roughly 50 bumps and 2 breaks in 1000 pixels.
        if (u < 0.05) {
            const bool before = rng.Chance(0.5);
            const int32_t len = rng.Range(2, 6);
            for (int32_t k = t; k < t + len && k <= to; ++k) {
                if (horizontal) page.rules.Set(k, before ? y0 - 1 : y1 + 1, label);
                else page.rules.Set(before ? x0 - 1 : x1 + 1, k, label);
            }
        } else if (u < 0.052 && thick <= 2) {
            const int32_t len = rng.Range(1, 2);
            for (int32_t k = t; k < t + len && k <= to; ++k) {
                for (int32_t c = 0; c < thick; ++c) {
                    uint8_t& v = horizontal ? page.rules.label[static_cast<size_t>(y0 + c) * page.rules.width + k]
                                            : page.rules.label[static_cast<size_t>(k) * page.rules.width + x0 + c];
                    // Clears the pixel whatever its label, so a break also cuts a rule drawn
                    // earlier across this spot, while one drawn later covers it again.
                    v = 0;
                }
            }
            t += len;
        }
    }
}

void CPageBuilder::Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, RuleRole role) {
    Rule(x0, y0, x1, y0, width, RuleKind::kSolid, role);
    // The rule thickens downward from its coordinate, so the far sides start width - 1 earlier: y1
    // = 50 with width 3 fills rows 48 to 50.
    Rule(x0, y1 - width + 1, x1, y1 - width + 1, width, RuleKind::kSolid, role);
    Rule(x0, y0, x0, y1, width, RuleKind::kSolid, role);
    Rule(x1 - width + 1, y0, x1 - width + 1, y1, width, RuleKind::kSolid, role);
}

int32_t CPageBuilder::Text(const std::string& s, int32_t x, int32_t baseline, int32_t pixelSize, int32_t font) {
    std::vector<std::pair<int32_t, int32_t>> pixels;
    fixtures::Page& layer = page.text;
    const int32_t end = Font(font).Draw(s, x, baseline, pixelSize, [&](int32_t px, int32_t py) {
        if (px < 0 || py < 0 || px >= layer.width || py >= layer.height) return;
        // Printed ink overwrites pen ink, and PenDot leaves printed ink alone, so print wins in
        // either drawing order.
        layer.label[static_cast<size_t>(py) * layer.width + px] = kPrintedInk;
        pixels.emplace_back(px, py);
    });
    // Text without visible pixels, such as blanks, leaves no record but still returns its end
    // position.
    if (pixels.empty()) return end;
    TextLine line;
    line.text = s;
    line.pixelSize = pixelSize;
    line.x0 = line.x1 = pixels[0].first;
    line.y0 = line.y1 = pixels[0].second;
    for (const auto& [px, py] : pixels) {
        line.x0 = std::min(line.x0, px);
        line.x1 = std::max(line.x1, px);
        line.y0 = std::min(line.y0, py);
        line.y1 = std::max(line.y1, py);
    }
    page.textLines.push_back(line);
    // Pushed together with the text line, since Finish pairs the two lists by index.
    linePixels.push_back(std::move(pixels));
    return end;
}

int32_t CPageBuilder::MeasureText(const std::string& s, int32_t pixelSize, int32_t font) {
    return Font(font).Measure(s, pixelSize);
}

void CPageBuilder::PenDot(double x, double y, double pen) {
    const double r = pen / 2.0;
    const int32_t x0 = static_cast<int32_t>(std::floor(x - r)), x1 = static_cast<int32_t>(std::ceil(x + r));
    const int32_t y0 = static_cast<int32_t>(std::floor(y - r)), y1 = static_cast<int32_t>(std::ceil(y + r));
    fixtures::Page& layer = page.text;
    for (int32_t py = y0; py <= y1; ++py) {
        for (int32_t px = x0; px <= x1; ++px) {
            if (px < 0 || py < 0 || px >= layer.width || py >= layer.height) continue;
            const double dx = px - x, dy = py - y;
            // The extra 0.25 fills out small discs: centred on a pixel, pen 1 inks that pixel
            // alone and pen 3 inks the full 3 x 3 square.
            if (dx * dx + dy * dy > r * r + 0.25) continue;
            uint8_t& v = layer.label[static_cast<size_t>(py) * layer.width + px];
            if (v == 0) v = kPenInk;
        }
    }
}

void CPageBuilder::Pen(const std::vector<std::pair<double, double>>& pts, double pen) {
    if (pts.empty()) return;
    if (pts.size() == 1) {
        PenDot(pts[0].first, pts[0].second, pen);
        return;
    }
    const size_t n = pts.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        // At both ends of the stroke the missing neighbour is replaced by the end point itself.
        const auto& p0 = pts[i == 0 ? 0 : i - 1];
        const auto& p1 = pts[i];
        const auto& p2 = pts[i + 1];
        const auto& p3 = pts[i + 2 < n ? i + 2 : n - 1];
        const double len = std::hypot(p2.first - p1.first, p2.second - p1.second);
        // About three discs per pixel of distance leave no holes in the stroke. The minimum of 1
        // avoids dividing by zero when two points coincide.
        const int32_t steps = std::max(1, static_cast<int32_t>(len * 3));
        for (int32_t k = 0; k <= steps; ++k) {
            const double t = static_cast<double>(k) / steps;
            PenDot(Spline(p0.first, p1.first, p2.first, p3.first, t),
                   Spline(p0.second, p1.second, p2.second, p3.second, t), pen);
        }
    }
}

CorpusPage CPageBuilder::Finish(double skewDegrees, const RasterLook& look) {
    // A text line is at a rule when one of its pixels lies on or beside rule ink.
    for (size_t i = 0; i < page.textLines.size(); ++i) {
        // Tested before the turn, because the stored pixels are in unturned coordinates, and only
        // here, so that rules drawn after the text count too.
        bool touches = false;
        for (const auto& [px, py] : linePixels[i]) {
            for (int32_t dy = -1; dy <= 1 && !touches; ++dy)
                for (int32_t dx = -1; dx <= 1 && !touches; ++dx) touches = page.rules.At(px + dx, py + dy) != 0;
            if (touches) break;
        }
        page.textLines[i].atRule = touches;
    }
    // Must be set before the records are mapped, since TurnPoint reads the angle from the page.
    page.skewDegrees = skewDegrees;
    page.look = look;
    if (skewDegrees != 0.0) {
        page.rules = fixtures::Rotate(page.rules, skewDegrees * kDegree);
        page.text = fixtures::Rotate(page.text, skewDegrees * kDegree);
        for (TruthRule& r : page.lines) {
            // Source coordinates are passed by value, so writing the result back into the same
            // fields is fine. The boxes of the text lines are left unturned.
            page.TurnPoint(r.x1, r.y1, r.x1, r.y1);
            page.TurnPoint(r.x2, r.y2, r.x2, r.y2);
        }
    }
    // Moves the page out of the builder, so a builder makes one page and is not drawn on
    // afterwards.
    return std::move(page);
}

}  // namespace quality
