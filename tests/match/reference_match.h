// The matcher written plainly, step by step, without any of the shortcuts of the
// library (squared-distance tests, cached lengths, the detected corner found once,
// the rotated size computed once). The tests compare the two on random line sets;
// coordinates stay small enough for plain int32 arithmetic.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dirline/frame_line.h"
#include "match/line_template.h"

namespace reference {

// Scores a page's lines against template records and picks the best record. Match turns copies of
// the page lines by the skew, then hands them to Score once per record. Score finds a corner in
// the template and in the page with Corner, moves both to a common origin, pairs lines in both
// directions with Pass, and turns the paired and unpaired lengths into a score from 0 to 1. The
// order matters: pairing compares absolute end points, so it means nothing before both corners sit
// at (0, 0).
struct Line {
    int32_t x1, y1, x2, y2;
    double quality;
};

// The root is cut to whole pixels, so a true distance of 149.9 counts as 149 and passes a "below
// 150" test. The squared sum must fit in int32.
inline int32_t Dist(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    const int32_t s = (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
    return static_cast<int32_t>(std::sqrt(static_cast<double>(s)));
}

inline int32_t Len(const Line& l) { return Dist(l.x1, l.y1, l.x2, l.y2); }

// Distance to the endless line through a and b, not to the segment, so a point far past either end
// can still be near. The two axis-parallel cases need no root, and the first also catches a == b,
// where the division would be by zero.
inline int32_t PointLine(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t px, int32_t py) {
    const int32_t dx = bx - ax;
    const int32_t dy = by - ay;
    if (dx == 0) {
        return std::abs(px - ax);
    }
    if (dy == 0) {
        return std::abs(py - ay);
    }
    return static_cast<int32_t>(std::abs(dx * (py - ay) - dy * (px - ax)) /
                                std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

// The row comes from the first horizontal line on which at least two long verticals begin, the
// column from the first vertical that has two long horizontals beginning near either of its ends.
// Index order decides, not the best fit. An empty set gives false, and on false one of the outputs
// may already be written.
inline bool Corner(const std::vector<Line>& h, const std::vector<Line>& v, int32_t& col, int32_t& row) {
    int32_t maxH = 0;
    int32_t maxV = 0;
    for (const Line& l : h) {
        maxH = std::max(maxH, Len(l));
    }
    for (const Line& l : v) {
        maxV = std::max(maxV, Len(l));
    }
    bool haveRow = false;
    for (const Line& a : h) {
        if (Len(a) >= maxH / 4 && a.quality >= 0.9) {
            int32_t n = 0;
            for (const Line& b : v) {
                if (Len(b) >= maxV / 2 && b.quality >= 0.9 && PointLine(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1) < 20) {
                    ++n;
                }
            }
            if (n >= 2) {
                row = std::min(a.y1, a.y2);
                haveRow = true;
                break;
            }
        }
    }
    bool haveCol = false;
    for (const Line& a : v) {
        if (Len(a) >= maxV / 4 && a.quality >= 0.9) {
            int32_t n = 0;
            for (const Line& b : h) {
                if (Len(b) >= maxH / 2 && b.quality >= 0.9 &&
                    (Dist(a.x1, a.y1, b.x1, b.y1) < 20 || Dist(a.x2, a.y2, b.x1, b.y1) < 20)) {
                    ++n;
                }
            }
            if (n >= 2) {
                col = std::min(a.x1, a.x2);
                haveCol = true;
                break;
            }
        }
    }
    return haveRow && haveCol;
}

// Each seeker chooses on its own, so several may share one candidate, and partner must already
// hold one slot per seeker. Horizontal pairs are not bounded at the second end, but its distance
// still adds to the cost: (0, 0)-(1000, 0) against (0, 100)-(900, 100) costs 100 + 141 + 100 =
// 341.
inline void Pass(const std::vector<Line>& seekers, std::vector<int32_t>& partner, const std::vector<Line>& cands,
                 bool vertical) {
    // Slightly under 0.9, so a quality of 0.9 passes even the strict test used in Score.
    const double q = 0.8999999761581421;
    for (size_t i = 0; i < seekers.size(); ++i) {
        partner[i] = -1;
        const Line& s = seekers[i];
        const bool ok = vertical ? (Len(s) >= 100 && s.quality >= q) : (s.quality >= q && Len(s) >= 400);
        if (!ok) {
            continue;
        }
        int32_t best = 2147483647;
        for (size_t j = 0; j < cands.size(); ++j) {
            const Line& c = cands[j];
            const int32_t d1 = Dist(s.x1, s.y1, c.x1, c.y1);
            const int32_t d2 = Dist(s.x2, s.y2, c.x2, c.y2);
            const int32_t delta = std::abs(Len(s) - Len(c));
            const bool pass = vertical ? (delta < 200 && d1 < 150 && d2 < 150) : (delta < 200 && d1 < 150);
            // Strictly less keeps the lower index when two candidates cost the same.
            if (pass && d1 + d2 + delta < best) {
                best = d1 + d2 + delta;
                partner[i] = static_cast<int32_t>(j);
            }
        }
    }
}

inline double Score(const LineTemplate& rec, const std::vector<FrameLine>& dh, const std::vector<FrameLine>& dv) {
    std::vector<Line> th;
    std::vector<Line> tv;
    std::vector<Line> h;
    std::vector<Line> v;
    for (int32_t i = 0; i < rec.horizontalCount; ++i) {
        const TemplateLine& l = rec.horizontalLines[i];
        th.push_back({l.x1, l.y1, l.x2, l.y2, l.quality});
    }
    for (int32_t i = 0; i < rec.verticalCount; ++i) {
        const TemplateLine& l = rec.verticalLines[i];
        tv.push_back({l.x1, l.y1, l.x2, l.y2, l.quality});
    }
    for (const FrameLine& l : dh) {
        h.push_back({l.x1, l.y1, l.x2, l.y2, l.quality});
    }
    for (const FrameLine& l : dv) {
        v.push_back({l.x1, l.y1, l.x2, l.y2, l.quality});
    }
    int32_t tc = 0;
    int32_t tr = 0;
    int32_t dc = 0;
    int32_t dr = 0;
    // Without a corner on both sides there is no common origin, so the score is 0 before any
    // pairing.
    if (!Corner(th, tv, tc, tr) || !Corner(h, v, dc, dr)) {
        return 0.0;
    }
    const auto shift = [](std::vector<Line>& set, int32_t c, int32_t r) {
        for (Line& l : set) {
            l.x1 -= c;
            l.x2 -= c;
            l.y1 -= r;
            l.y2 -= r;
        }
    };
    shift(th, tc, tr);
    shift(tv, tc, tr);
    shift(h, dc, dr);
    shift(v, dc, dr);
    std::vector<int32_t> pth(th.size()), ptv(tv.size()), ph(h.size()), pv(v.size());
    Pass(h, ph, th, false);
    Pass(th, pth, h, false);
    Pass(v, pv, tv, true);
    Pass(tv, ptv, v, true);
    const double q = 0.8999999761581421;
    uint32_t md = 0, ud = 0, mt = 0, ut = 0;
    // A line that is unpaired and too short or too faint enters neither sum, so it cannot lower
    // the score.
    for (size_t i = 0; i < h.size(); ++i) {
        const int32_t n = Len(h[i]);
        if (ph[i] != -1) {
            if (n >= 400) md += n;
        } else if (h[i].quality > q && n > 400) {
            ud += n;
        }
    }
    // A vertical of exactly 100 pixels may find a partner, yet adds nothing here.
    for (size_t i = 0; i < v.size(); ++i) {
        const int32_t n = Len(v[i]);
        if (pv[i] != -1) {
            if (n > 100) md += n;
        } else if (v[i].quality >= 0.9 && n > 100) {
            ud += n;
        }
    }
    for (size_t i = 0; i < th.size(); ++i) {
        const int32_t n = Len(th[i]);
        if (pth[i] != -1) {
            if (n > 400) mt += n;
        } else if (th[i].quality >= 0.9 && n > 400) {
            ut += n;
        }
    }
    // Unlike in the other three loops, an unpaired line of quality 0.9 is left out here, because
    // the test is strict.
    for (size_t i = 0; i < tv.size(); ++i) {
        const int32_t n = Len(tv[i]);
        if (ptv[i] != -1) {
            if (n > 100) mt += n;
        } else if (tv[i].quality > 0.9 && n > 100) {
            ut += n;
        }
    }
    const uint32_t td = md + ud;
    const uint32_t tt = mt + ut;
    // Must come before the zero checks below, which would give 0 for a template without counted
    // length.
    if (td < 2000 && tt == 0) {
        return 1.0;
    }
    if (td == 0 || tt == 0 || dv.empty() || dh.empty()) {
        return 0.0;
    }
    // Mean of the two paired shares: 1500 of 2000 template pixels paired and a fully paired page
    // give 0.5 * (0.75 + 1) = 0.875.
    return 0.5 * (static_cast<double>(mt) / tt + static_cast<double>(md) / td);
}

// Turns the four corners around the centre and takes the longer diagonal extent on each axis.
// Halving in integers loses a little: w = 2480 gives hw = 1239 and, at angle 0, a width of 2478.
inline void RotatedSize(int32_t w, int32_t h, double t, int32_t& ow, int32_t& oh) {
    const int32_t hw = (w - 1) / 2;
    const int32_t hh = (h - 1) / 2;
    const int32_t a[4] = {-hw, hw, -hw, hw};
    const int32_t b[4] = {-hh, -hh, hh, hh};
    double x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = a[i] * std::cos(t) + b[i] * std::sin(t);
        y[i] = b[i] * std::cos(t) - a[i] * std::sin(t);
    }
    ow = std::max(std::abs(static_cast<int32_t>(x[2] - x[1])), std::abs(static_cast<int32_t>(x[3] - x[0])));
    oh = std::max(std::abs(static_cast<int32_t>(y[2] - y[1])), std::abs(static_cast<int32_t>(y[3] - y[0])));
}

inline void Rotate(int32_t x, int32_t y, double t, int32_t w, int32_t h, int32_t& ox, int32_t& oy) {
    // Needed for more than speed: at angle 0 and w = 2480 the formula below would move x = 100 to
    // 99.
    if (std::fabs(t) < 1e-7 || std::isnan(t)) {
        ox = x;
        oy = y;
        return;
    }
    int32_t rw, rh;
    RotatedSize(w, h, t, rw, rh);
    const double c = std::cos(t);
    const double s = std::sin(t);
    // Turns the point about the page centre, then places it relative to the centre of the turned
    // page; (rw - 1) / 2 is an integer division.
    const double fx = (rw - 1) / 2 - 0.5 * (w - 1) * c + 0.5 * (h - 1) * s + x * c - y * s;
    const double fy = (rh - 1) / 2 - 0.5 * ((h - 1) * c + (w - 1) * s) + x * s + y * c;
    // The cast cuts toward zero, so 2.6 becomes 3 but -2.6 becomes -2.
    ox = static_cast<int32_t>(fx + 0.5);
    oy = static_cast<int32_t>(fy + 0.5);
}

// Best identifier and score over `store`, record 0 first, strict best rule.
inline void Match(const std::vector<LineTemplate>& store, const std::vector<FrameLine>& h,
                  const std::vector<FrameLine>& v, int32_t w, int32_t hgt, double skew, int32_t& id, double& score) {
    std::vector<FrameLine> ch = h;
    std::vector<FrameLine> cv = v;
    for (auto* set : {&ch, &cv}) {
        for (FrameLine& l : *set) {
            int32_t x, y;
            Rotate(l.x1, l.y1, skew, w, hgt, x, y);
            l.x1 = x;
            l.y1 = y;
            Rotate(l.x2, l.y2, skew, w, hgt, x, y);
            l.x2 = x;
            l.y2 = y;
        }
    }
    // If no record scores above 0, the first record's id is returned with score 0; equal scores
    // keep the earlier record.
    double best = 0.0;
    size_t bestIndex = 0;
    for (size_t i = 0; i < store.size(); ++i) {
        const double s = Score(store[i], ch, cv);
        if (s > best) {
            best = s;
            bestIndex = i;
        }
    }
    id = store.empty() ? -1 : store[bestIndex].id;
    score = best;
}

}  // namespace reference
