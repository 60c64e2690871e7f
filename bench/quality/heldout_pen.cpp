// The stroke alphabet lives in a unit box (x right, y down); a character's
// points are sheared by the writer's slant, jittered, and put through PenStroke.
#include "heldout_pen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace quality {

namespace {

constexpr double kPi = 3.1415926535;

using Stroke = std::vector<SheetPoint>;
using Glyph = std::vector<Stroke>;

// Points of an ellipse arc, degrees measured clockwise from the right (y down).
Stroke Arc(double cx, double cy, double rx, double ry, double from, double to, int32_t n = 10) {
    Stroke s;
    for (int32_t i = 0; i <= n; ++i) {
        const double a = (from + (to - from) * i / n) * kPi / 180.0;
        s.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return s;
}

Stroke Join(Stroke a, const Stroke& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::map<char, Glyph>& Alphabet() {
    static const std::map<char, Glyph> a = {
        {'A', {{{0, 1}, {0.5, 0}, {1, 1}}, {{0.22, 0.62}, {0.78, 0.62}}}},
        {'B', {{{0, 1}, {0, 0}}, Join({{0, 0}, {0.55, 0}}, Join(Arc(0.55, 0.24, 0.3, 0.24, -90, 90, 6), Join({{0, 0.48}, {0.6, 0.48}}, Join(Arc(0.6, 0.74, 0.35, 0.26, -90, 90, 6), {{0, 1}}))))}},
        {'C', {Arc(0.55, 0.5, 0.48, 0.5, -40, -320, 14)}},
        {'D', {{{0, 0}, {0, 1}}, Join({{0, 0}, {0.4, 0}}, Join(Arc(0.4, 0.5, 0.55, 0.5, -90, 90, 10), {{0, 1}}))}},
        {'E', {{{0.9, 0}, {0, 0}, {0, 1}, {0.9, 1}}, {{0, 0.5}, {0.7, 0.5}}}},
        {'F', {{{0.9, 0}, {0, 0}, {0, 1}}, {{0, 0.5}, {0.7, 0.5}}}},
        {'G', {Join(Arc(0.55, 0.5, 0.48, 0.5, -40, -340, 14), {{1.0, 0.55}, {0.6, 0.55}})}},
        {'H', {{{0, 0}, {0, 1}}, {{1, 0}, {1, 1}}, {{0, 0.5}, {1, 0.5}}}},
        {'I', {{{0.5, 0}, {0.5, 1}}, {{0.2, 0}, {0.8, 0}}, {{0.2, 1}, {0.8, 1}}}},
        {'J', {Join({{0.8, 0}, {0.8, 0.7}}, Arc(0.45, 0.7, 0.35, 0.3, 0, 160, 6))}},
        {'K', {{{0, 0}, {0, 1}}, {{0.9, 0}, {0, 0.62}}, {{0.28, 0.42}, {0.95, 1}}}},
        {'L', {{{0, 0}, {0, 1}, {0.85, 1}}}},
        {'M', {{{0, 1}, {0.05, 0}, {0.5, 0.62}, {0.95, 0}, {1, 1}}}},
        {'N', {{{0, 1}, {0, 0}, {1, 1}, {1, 0}}}},
        {'O', {Arc(0.5, 0.5, 0.5, 0.5, -90, 275, 16)}},
        {'P', {Join({{0, 1}, {0, 0}, {0.55, 0}}, Join(Arc(0.55, 0.26, 0.35, 0.26, -90, 90, 6), {{0, 0.52}}))}},
        {'Q', {Arc(0.5, 0.5, 0.5, 0.5, -90, 275, 16), {{0.6, 0.68}, {1.05, 1.08}}}},
        {'R', {Join({{0, 1}, {0, 0}, {0.55, 0}}, Join(Arc(0.55, 0.26, 0.35, 0.26, -90, 90, 6), {{0, 0.52}})), {{0.4, 0.52}, {0.95, 1}}}},
        {'S', {Join(Arc(0.5, 0.25, 0.42, 0.25, -20, -270, 8), Arc(0.5, 0.75, 0.45, 0.25, -90, 160, 8))}},
        {'T', {{{0, 0}, {1, 0}}, {{0.5, 0}, {0.5, 1}}}},
        {'U', {Join({{0, 0}}, Join(Arc(0.5, 0.6, 0.5, 0.4, 180, 0, 10), {{1, 0}}))}},
        {'V', {{{0, 0}, {0.5, 1}, {1, 0}}}},
        {'W', {{{0, 0}, {0.22, 1}, {0.5, 0.35}, {0.78, 1}, {1, 0}}}},
        {'X', {{{0, 0}, {1, 1}}, {{1, 0}, {0, 1}}}},
        {'Y', {{{0, 0}, {0.5, 0.5}, {1, 0}}, {{0.5, 0.5}, {0.5, 1}}}},
        {'Z', {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}}},
        {'0', {Arc(0.5, 0.5, 0.42, 0.5, -90, 275, 16)}},
        {'1', {{{0.15, 0.25}, {0.55, 0}, {0.55, 1}}}},
        {'2', {Join(Arc(0.5, 0.28, 0.4, 0.28, 190, 380, 8), {{0.05, 1}, {0.95, 1}})}},
        {'3', {Join(Arc(0.48, 0.25, 0.38, 0.25, 200, 450, 8), Arc(0.48, 0.74, 0.44, 0.26, -90, 160, 8))}},
        {'4', {{{0.72, 1}, {0.72, 0}, {0, 0.7}, {1, 0.7}}}},
        {'5', {Join({{0.9, 0}, {0.15, 0}, {0.1, 0.45}}, Arc(0.48, 0.7, 0.42, 0.3, -120, 150, 8))}},
        {'6', {Join({{0.8, 0.02}}, Join(Arc(0.5, 0.5, 0.4, 0.5, -80, -180, 4), Arc(0.5, 0.72, 0.4, 0.28, 180, 540, 12)))}},
        {'7', {{{0, 0}, {1, 0}, {0.35, 1}}}},
        {'8', {Join(Arc(0.5, 0.24, 0.34, 0.24, 90, 450, 10), Arc(0.5, 0.74, 0.42, 0.26, -90, 270, 10))}},
        {'9', {Join(Arc(0.5, 0.28, 0.4, 0.28, 0, 360, 12), {{0.88, 0.6}, {0.6, 1.0}})}},
        {'/', {{{0.85, 0}, {0.15, 1}}}},
        {'-', {{{0.2, 0.55}, {0.8, 0.55}}}},
    };
    return a;
}

SheetPoint Bezier(SheetPoint p0, SheetPoint c0, SheetPoint c1, SheetPoint p1, double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * c0.x + c * c1.x + d * p1.x, a * p0.y + b * c0.y + c * c1.y + d * p1.y};
}

}  // namespace

double CHeldoutRandom::Normal() {
    const double u1 = std::max(1e-9, Unit()), u2 = Unit();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2 * kPi * u2);
}

Writer RandomWriter(CHeldoutRandom& rng, double nib) {
    Writer w;
    w.nib = nib * rng.Between(0.8, 1.25);
    w.slant = rng.Between(-0.05, 0.3);
    w.wobble = rng.Between(0.02, 0.06);
    w.pressure = rng.Between(0.15, 0.45);
    return w;
}

void PenStroke(CHeldoutSheet& sheet, CHeldoutRandom& rng, const Writer& w, const std::vector<SheetPoint>& pts) {
    if (pts.empty()) return;
    const double phase = rng.Between(0, 2 * kPi);
    auto nibAt = [&](double f) {
        // Lands thin, swells, lifts thin; a slow swing of pressure on top.
        const double land = std::min(1.0, 0.55 + 3.0 * f), lift = std::min(1.0, 0.55 + 3.0 * (1 - f));
        return std::max(1.0, w.nib * land * lift * (1 + w.pressure * 0.5 * std::sin(phase + 6 * f)));
    };
    auto dot = [&](SheetPoint p, double nib) {
        const SheetPoint q = sheet.ToPage(p);
        sheet.Disc(Ink::kPen, q.x, q.y, nib / 2);
    };
    if (pts.size() == 1) {
        dot(pts[0], w.nib);
        return;
    }
    double total = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) total += std::hypot(pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y);
    double done = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const SheetPoint p0 = pts[i], p1 = pts[i + 1];
        const SheetPoint before = pts[i == 0 ? 0 : i - 1], after = pts[i + 2 < pts.size() ? i + 2 : i + 1];
        // Tangents a third of the chord of the neighbours; sharper turns keep their corner.
        const double k = 1.0 / 6.0;
        const SheetPoint c0{p0.x + (p1.x - before.x) * k, p0.y + (p1.y - before.y) * k};
        const SheetPoint c1{p1.x - (after.x - p0.x) * k, p1.y - (after.y - p0.y) * k};
        const double len = std::hypot(p1.x - p0.x, p1.y - p0.y);
        const int32_t n = std::max(2, static_cast<int32_t>(len * 3));
        for (int32_t s = 0; s <= n; ++s) {
            const double t = static_cast<double>(s) / n;
            dot(Bezier(p0, c0, c1, p1, t), nibAt(total > 0 ? (done + t * len) / total : 0));
        }
        done += len;
    }
}

void HandChar(CHeldoutSheet& sheet, CHeldoutRandom& rng, const Writer& w, char c, double x, double y, double cw, double ch) {
    const auto& alphabet = Alphabet();
    const auto it = alphabet.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (it == alphabet.end()) return;
    // The whole character moves and scales a little; each point wobbles.
    const double sx = cw * rng.Between(0.85, 1.05), sy = ch * rng.Between(0.88, 1.05);
    const double ox = x + rng.Normal() * cw * 0.04, oy = y + rng.Normal() * ch * 0.04;
    for (const Stroke& s : it->second) {
        Stroke pts;
        for (const SheetPoint& p : s) {
            const double px = p.x + rng.Normal() * w.wobble, py = p.y + rng.Normal() * w.wobble;
            pts.push_back({ox + px * sx + (1 - py) * sy * w.slant, oy + py * sy});
        }
        PenStroke(sheet, rng, w, pts);
    }
}

double HandText(CHeldoutSheet& sheet, CHeldoutRandom& rng, const Writer& w, const std::string& text, double x, double baseline,
                double ch) {
    const double cw = ch * 0.62, gap = ch * 0.28;
    for (char c : text) {
        if (c == ' ') {
            x += cw * 1.3;
            continue;
        }
        const double bob = rng.Normal() * ch * 0.05;
        HandChar(sheet, rng, w, c, x, baseline - ch + bob, c == '1' || c == 'I' ? cw * 0.6 : cw, ch);
        x += cw + gap * rng.Between(0.7, 1.3);
    }
    return x;
}

void Signature(CHeldoutSheet& sheet, CHeldoutRandom& rng, const Writer& w, double x, double baseline, double length, double ch) {
    // An initial: a tall loop rising from below the baseline.
    Stroke first = {{x, baseline + ch * 0.3}, {x + ch * 0.3, baseline - ch * 1.2}, {x + ch * 0.55, baseline - ch * 0.9},
                    {x + ch * 0.2, baseline + ch * 0.1}, {x + ch * 0.6, baseline - ch * 0.2}};
    PenStroke(sheet, rng, w, first);
    // The body: an oscillation with uneven loops, some dipping through the baseline.
    Stroke body;
    double px = x + ch * 0.7;
    const double end = x + length * 0.85;
    bool up = true;
    while (px < end) {
        const double amp = ch * rng.Between(0.25, up ? 0.8 : 0.5);
        body.push_back({px, up ? baseline - amp : baseline + (rng.Chance(0.35) ? amp * 0.6 : -ch * 0.05)});
        px += ch * rng.Between(0.3, 0.6) * (rng.Chance(0.15) ? -0.4 : 1.0);
        up = !up;
    }
    PenStroke(sheet, rng, w, body);
    // The flourish: a long shallow stroke back through the name and across the line.
    Stroke tail = {{end, baseline - ch * 0.2}, {end + ch * 0.4, baseline + ch * 0.15}, {x + length * 0.5, baseline + ch * 0.25},
                   {x + ch * 0.2, baseline + ch * rng.Between(-0.1, 0.2)}};
    PenStroke(sheet, rng, w, tail);
}

void CheckMark(CHeldoutSheet& sheet, CHeldoutRandom& rng, const Writer& w, Mark mark, double x0, double y0, double x1, double y1) {
    const double s = x1 - x0;
    if (mark == Mark::kTick) {
        // Short arm down into the box, long arm up and out past the top right.
        const double over = rng.Between(0.2, 0.7);
        PenStroke(sheet, rng, w,
                  {{x0 + s * 0.12, y0 + s * 0.5}, {x0 + s * 0.4, y1 - s * rng.Between(-0.15, 0.12)},
                   {x0 + s * (0.75 + over * 0.3), y0 + s * 0.2}, {x1 + s * over * 0.6, y0 - s * over}});
    } else if (mark == Mark::kCross) {
        const double a = rng.Between(0.1, 0.35), b = rng.Between(0.1, 0.35);
        PenStroke(sheet, rng, w, {{x0 - s * a, y0 - s * a}, {(x0 + x1) / 2, (y0 + y1) / 2 + s * 0.03}, {x1 + s * b, y1 + s * b}});
        PenStroke(sheet, rng, w, {{x1 + s * b, y0 - s * a}, {(x0 + x1) / 2, (y0 + y1) / 2}, {x0 - s * a, y1 + s * b}});
    } else if (mark == Mark::kScribble) {
        Stroke z;
        for (int32_t k = 0; k < 6; ++k)
            z.push_back({k % 2 == 0 ? x0 + s * 0.1 : x1 - s * 0.05, y0 + s * (0.12 + 0.16 * k) + rng.Normal() * s * 0.03});
        PenStroke(sheet, rng, w, z);
    }
}

}  // namespace quality
