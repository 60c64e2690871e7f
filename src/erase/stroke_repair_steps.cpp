// The shared steps of stroke repair: see stroke_repair_steps.h.
#include "erase/stroke_repair_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dirline/candidate_fit.h"
#include "erase/erase_geometry.h"
#include "erase/try_append.h"
#include "image/bit_pixels.h"
#include "platform/try_alloc.h"

namespace stroke_repair {

namespace {

// Rows next to the band that may hold bridged gaps, and the rows beyond them over
// which the direction of an arriving stroke is read.
constexpr int32_t kBridgeRows = 2;
constexpr int32_t kSlopeRows = 3;
// Two arriving strokes are one crossing stroke when they point at the same place
// on the band's middle row within this many cells, plus half the wider one's
// width at the band's edge.
constexpr double kPairSlack = 2.0;
// A stroke arriving at the end of a horizontal rule drifting at least this many
// cells per row toward it is slanted: no vertical rule of the box's corner.
constexpr double kCornerStrokeSlant = 0.5;
// One stroke arriving at an edge of the band: window columns i0 .. i1 on the row
// next to the band; its cells lo .. hi on row `row`, a little away from the band,
// where the path through the band starts; and where its centre would lie on the
// band's middle row when it goes on in the direction it arrives from.
struct Arrival {
    int32_t i0;
    int32_t i1;
    int32_t row;
    int32_t lo;
    int32_t hi;
    double predicted;
    double drift;  // cells per row toward the band
};

// Whether cell k of column i or of a column beside it is black.
bool InkAcross(const Repair& r, int32_t i, int32_t k) { return r.Cur(i - 1, k) || r.Cur(i, k) || r.Cur(i + 1, k); }

}  // namespace

void CellXY(const BandWindow& w, int32_t i, int32_t k, int32_t& x, int32_t& y) {
    const int32_t t = w.t0 + i;
    const int32_t c = w.base[static_cast<size_t>(i)] + k;
    x = w.horizontal != 0 ? t : c;
    y = w.horizontal != 0 ? c : t;
}

void WriteCell(CRasterImage& img, const Repair& r, int32_t i, int32_t k) {
    int32_t x = 0;
    int32_t y = 0;
    CellXY(r.w, i, k, x, y);
    SetBitAt(img, x, y, r.cur[r.At(i, k)] != 0);
}

bool RepairableWindow(const CRasterImage& img, const BandWindow& window) {
    if (!img.HasPixels() || img.bitCount != 1 || window.count <= 0 || window.span <= 0) return false;
    const size_t cells = static_cast<size_t>(window.count) * static_cast<size_t>(window.span);
    return window.before.size() == cells && window.base.size() == static_cast<size_t>(window.count);
}

bool PrepareRepair(Repair& r, RepairCells& c) {
    const size_t cells = static_cast<size_t>(r.w.count) * static_cast<size_t>(r.w.span);
    const size_t columns = static_cast<size_t>(r.w.count);
    c.restored.clear();
    c.keep.clear();
    if (!TryResize(r.cur, cells) || !TryResize(c.restored, cells) || !TryResize(c.keep, cells) ||
        !TryResize(r.b0, columns) || !TryResize(r.b1, columns) || !TryResize(r.clearedLo, columns) ||
        !TryResize(r.clearedHi, columns))
        return false;
    std::fill(r.b0.begin(), r.b0.end(), -1);
    std::fill(r.b1.begin(), r.b1.end(), -1);
    return true;
}

int32_t HistogramRank(const std::vector<int32_t>& hist, int32_t rank) {
    int32_t seen = 0;
    for (size_t v = 0; v < hist.size(); ++v) {
        seen += hist[v];
        if (seen > rank) return static_cast<int32_t>(v);
    }
    return static_cast<int32_t>(hist.size()) - 1;
}

bool NoteClearedColumns(Repair& r, int32_t limit, std::vector<int32_t>& lo, std::vector<int32_t>& hi) {
    const BandWindow& w = r.w;
    lo.assign(static_cast<size_t>(w.count), -1);
    hi.assign(static_cast<size_t>(w.count), -1);
    for (int32_t i = 0; i < w.count; ++i) {
        const int32_t a = r.clearedLo[static_cast<size_t>(i)];
        const int32_t b = r.clearedHi[static_cast<size_t>(i)];
        if (a < 0) continue;
        if (r.first < 0) r.first = i;
        r.last = i;
        if (b - a + 1 <= limit) {
            lo[static_cast<size_t>(i)] = a;
            hi[static_cast<size_t>(i)] = b;
        }
    }
    return r.first >= 0;
}

int32_t BandRestorer::From() const { return std::max(r_.first - 1, 0); }
int32_t BandRestorer::To() const { return std::min(r_.last + 1, r_.w.count - 1); }

bool BandRestorer::Candidate(int32_t i, int32_t k) const {
    return i >= 0 && i < r_.w.count && k >= 0 && k < r_.w.span && r_.BandKnown(i) && r_.Outside(i, k) &&
           r_.Before(i, k) && r_.cur[r_.At(i, k)] == 0;
}

bool BandRestorer::InkNear(int32_t i, int32_t k) const {
    for (int32_t di = -1; di <= 1; ++di)
        for (int32_t dk = -1; dk <= 1; ++dk)
            if ((di != 0 || dk != 0) && r_.Cur(i + di, k + dk) && r_.Outside(i + di, k + dk)) return true;
    return false;
}

bool BandRestorer::Restore(int32_t i, int32_t k) {
    if (!TryRoomForOne(queue_) || !TryRoomForOne(r_.restoredCells)) return false;
    r_.cur[r_.At(i, k)] = 1;
    restored_[r_.At(i, k)] = 1;
    queue_.push_back(static_cast<int32_t>(r_.At(i, k)));
    r_.restoredCells.push_back(static_cast<int32_t>(r_.At(i, k)));
    return true;
}

bool BandRestorer::SeedCleared(int32_t i, int32_t k0, int32_t k1) {
    // Only cells erasure cleared can be candidates; that is tested first.
    for (int32_t k = k0; k <= k1; ++k) {
        if (!r_.Before(i, k) || r_.cur[r_.At(i, k)] != 0) continue;
        if (Candidate(i, k) && InkNear(i, k) && !Restore(i, k)) return false;
    }
    return true;
}

bool BandRestorer::Grow() {
    while (!queue_.empty()) {
        const int32_t cell = queue_.back();
        queue_.pop_back();
        const int32_t i = cell / r_.w.span;
        const int32_t k = cell % r_.w.span;
        for (int32_t di = -1; di <= 1; ++di)
            for (int32_t dk = -1; dk <= 1; ++dk)
                if (Candidate(i + di, k + dk) && !Restore(i + di, k + dk)) return false;
    }
    return true;
}

void BandRestorer::DropRidges() {
    for (int32_t i = From(); i <= To(); ++i) {
        // A bar's cells beyond the band are the glyph's, however thin.
        if (!r_.BandKnown(i) || r_.Bar(i)) continue;
        const int32_t above = r_.b0[static_cast<size_t>(i)] - 1;
        const int32_t below = r_.b1[static_cast<size_t>(i)] + 1;
        if (restored_[r_.At(i, above)] != 0 && !InkAcross(r_, i, above - 1)) r_.cur[r_.At(i, above)] = 0;
        if (restored_[r_.At(i, below)] != 0 && !InkAcross(r_, i, below + 1)) r_.cur[r_.At(i, below)] = 0;
    }
}

namespace {

// The run of black cells of row k within columns lo .. hi whose centre is
// nearest to `centre`, into a .. b. Returns false when there is none.
bool NearestInk(const Repair& r, int32_t k, int32_t lo, int32_t hi, double centre, int32_t& a, int32_t& b) {
    bool found = false;
    int32_t i = std::max(lo, 0);
    hi = std::min(hi, r.w.count - 1);
    while (i <= hi) {
        if (!r.Cur(i, k)) {
            ++i;
            continue;
        }
        int32_t j = i;
        while (j + 1 <= hi && r.Cur(j + 1, k)) ++j;
        if (!found || std::fabs(0.5 * (i + j) - centre) < std::fabs(0.5 * (a + b) - centre)) {
            a = i;
            b = j;
            found = true;
        }
        i = j + 1;
    }
    return found;
}

// The strokes arriving at the band's upper (side < 0) or lower edge. A stroke's
// width and direction are read on rows kBridgeRows and more away from the edge:
// nearer rows may hold the gaps that detection bridged between it and the rule.
std::vector<Arrival> FindArrivals(const Repair& r, int32_t side) {
    std::vector<Arrival> out;
    auto edgeRow = [&](int32_t i) {
        return side < 0 ? r.b0[static_cast<size_t>(i)] - 1 : r.b1[static_cast<size_t>(i)] + 1;
    };
    // Columns first .. last lie in the window, and a known band leaves its edge
    // rows in the window: the cell is read without bounds tests.
    auto edgeInk = [&](int32_t i) {
        return r.b0[static_cast<size_t>(i)] >= 0 && r.cur[r.At(i, edgeRow(i))] != 0;
    };
    int32_t i = r.first;
    while (i <= r.last) {
        if (!edgeInk(i)) {
            ++i;
            continue;
        }
        int32_t j = i;
        while (j + 1 <= r.last && edgeInk(j + 1)) ++j;
        const double centre = 0.5 * (i + j);
        const int32_t mid = (i + j) / 2;
        const int32_t edge = edgeRow(mid);
        Arrival a{i, j, edge, i, j, centre, 0.0};
        // Rows from the edge row to the band's middle row.
        const double toMiddle = 0.5 * (r.b1[static_cast<size_t>(mid)] - r.b0[static_cast<size_t>(mid)] + 2);
        const int32_t roomOut = side < 0 ? edge : r.w.span - 1 - edge;
        const int32_t nearRow = std::min(kBridgeRows, roomOut);
        const int32_t d = std::min(kSlopeRows, roomOut - nearRow);
        const int32_t reach = 2 * (nearRow + d) + 2;
        int32_t n0 = 0;
        int32_t n1 = 0;
        if (NearestInk(r, edge + side * nearRow, i - reach, j + reach, centre, n0, n1)) {
            a.row = edge + side * nearRow;
            a.lo = n0;
            a.hi = n1;
            const double nearC = 0.5 * (n0 + n1);
            a.predicted = nearC;
            int32_t f0 = 0;
            int32_t f1 = 0;
            // Cells of drift per row toward the band.
            if (d > 0 && NearestInk(r, edge + side * (nearRow + d), n0 - reach, n1 + reach, nearC, f0, f1)) {
                a.drift = (nearC - 0.5 * (f0 + f1)) / d;
                a.predicted = nearC + a.drift * (nearRow + toMiddle);
            }
        }
        out.push_back(a);
        i = j + 1;
    }
    return out;
}

// Marks, in `keep`, the cells on the straight path from arrival u (upper edge)
// to arrival v (lower edge), its edges interpolated row by row between the
// stroke's cells on the rows where the two were read.
void MarkPath(const Repair& r, const Arrival& u, const Arrival& v, std::vector<uint8_t>& keep) {
    if (v.row <= u.row) return;
    for (int32_t k = u.row + 1; k < v.row; ++k) {
        const double f = static_cast<double>(k - u.row) / (v.row - u.row);
        const double lo = u.lo + (v.lo - u.lo) * f;
        const double hi = u.hi + (v.hi - u.hi) * f;
        const int32_t a = std::max(static_cast<int32_t>(std::floor(lo + 0.5)), 0);
        const int32_t b = std::min(static_cast<int32_t>(std::floor(hi + 0.5)), r.w.count - 1);
        for (int32_t i = a; i <= b; ++i) keep[r.At(i, k)] = 1;
    }
}

// Marks, in `keep`, the cells of a stroke that ends on the band from its upper
// (side < 0) or lower edge: its width, along its direction, over the half of the
// band nearer to it, or over r.strokeEndDepth percent of the band when that is
// given. Printed letters sitting on a rule dip into it about half way; strokes
// ending on a thin rule (descenders, feet, pen strokes) often reach through it,
// and on a 1-bit page nothing tells where they stop. Nothing is kept at the ends
// of the erased stretch of a horizontal rule but for slanted strokes, when
// r.slantedCornerStrokes is set.
void MarkStrokeEnd(const Repair& r, const Arrival& a, int32_t side, std::vector<uint8_t>& keep) {
    const int32_t mid = (a.i0 + a.i1) / 2;
    const int32_t across = r.b1[static_cast<size_t>(mid)] - r.b0[static_cast<size_t>(mid)] + 2;
    // What meets a horizontal rule at its very end is the corner of a box: the
    // vertical rule, erased later. Vertical rules are erased after the horizontal
    // ones, so what meets them at their ends is ink.
    // A slanted stroke there (a tick or cross drawn through the corner) is no
    // vertical rule: with r.slantedCornerStrokes it keeps its end as elsewhere.
    const bool atEnd = a.i0 - r.first <= across || r.last - a.i1 <= across;
    const bool slanted = r.slantedCornerStrokes && std::fabs(a.drift) >= kCornerStrokeSlant;
    if (r.w.horizontal != 0 && atEnd && !slanted) return;
    const int32_t depth = r.strokeEndDepth > 0 ? across * r.strokeEndDepth / 100 : across / 2;
    const int32_t edge = side < 0 ? r.b0[static_cast<size_t>(mid)] - 1 : r.b1[static_cast<size_t>(mid)] + 1;
    for (int32_t step = 1; step <= depth; ++step) {
        const int32_t k = edge - side * step;
        const double shift = a.drift * std::abs(k - a.row);
        // The stroke's cells on the edge row are kept too: a stroke lying along
        // the rule touches it over all of them.
        const int32_t lo = std::max(std::min(static_cast<int32_t>(std::floor(a.lo + shift + 0.5)), a.i0), 0);
        const int32_t hi = std::min(std::max(static_cast<int32_t>(std::floor(a.hi + shift + 0.5)), a.i1), r.w.count - 1);
        for (int32_t i = lo; i <= hi; ++i) keep[r.At(i, k)] = 1;
    }
}

}  // namespace

bool MarkCrossingStrokes(const Repair& r, std::vector<uint8_t>& keep) {
    const std::vector<Arrival> up = FindArrivals(r, -1);
    const std::vector<Arrival> down = FindArrivals(r, 1);
    struct Pair {
        double cost;
        size_t u;
        size_t v;
    };
    std::vector<Pair> pairs;
    for (size_t a = 0; a < up.size(); ++a) {
        for (size_t b = 0; b < down.size(); ++b) {
            const Arrival& u = up[a];
            const Arrival& v = down[b];
            const double slack = kPairSlack + 0.5 * std::max(u.i1 - u.i0 + 1, v.i1 - v.i0 + 1);
            const double cost = std::fabs(u.predicted - v.predicted);
            if (cost > slack) continue;
            if (!TryRoomForOne(pairs)) return false;
            pairs.push_back({cost, a, b});
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.cost < y.cost; });
    std::vector<uint8_t> usedUp(up.size(), 0);
    std::vector<uint8_t> usedDown(down.size(), 0);
    for (const Pair& p : pairs) {
        if (usedUp[p.u] != 0 || usedDown[p.v] != 0) continue;
        usedUp[p.u] = 1;
        usedDown[p.v] = 1;
        MarkPath(r, up[p.u], down[p.v], keep);
    }
    for (size_t a = 0; a < up.size(); ++a)
        if (usedUp[a] == 0) MarkStrokeEnd(r, up[a], -1, keep);
    for (size_t b = 0; b < down.size(); ++b)
        if (usedDown[b] == 0) MarkStrokeEnd(r, down[b], 1, keep);
    return true;
}

bool RepairSpan(const CDirLine& ex, const LinePiece& piece, int32_t index, int32_t& from, int32_t& to) {
    if (index < 0 || index >= ex.lineCount || static_cast<size_t>(index) >= ex.lines.size()) return false;
    const FrameLine& line = ex.lines[static_cast<size_t>(index)];
    const bool horizontal = ex.direction != 0;
    const int32_t w = std::clamp(TruncateToInt32(line.width), 0, 1000);
    // Items are erased whole, so the window reaches from the line's start to its
    // end, and the end caps beyond the stretch.
    const int64_t lineStart = horizontal ? std::min(line.x1, line.x2) : std::min(line.y1, line.y2);
    const int64_t lineEnd = horizontal ? std::max(line.x1, line.x2) : std::max(line.y1, line.y2);
    const int64_t a = horizontal ? piece.from.x : piece.from.y;
    const int64_t b = horizontal ? piece.to.x : piece.to.y;
    const int64_t first = std::min(std::min(a, b), lineStart) - w - kAlongMargin;
    const int64_t lastLine = std::max(std::max(a, b), lineEnd) + w + kAlongMargin;
    from = static_cast<int32_t>(std::max<int64_t>(first, INT32_MIN));
    to = static_cast<int32_t>(std::min<int64_t>(lastLine, INT32_MAX));
    return true;
}

bool SizeBandWindow(const CDirLine& ex, const CRasterImage& img, int32_t index, int32_t from, int32_t to,
                    BandWindow& window) {
    window = BandWindow{};
    if (index < 0 || index >= ex.lineCount || static_cast<size_t>(index) >= ex.lines.size() || !img.HasPixels())
        return false;
    const FrameLine& line = ex.lines[static_cast<size_t>(index)];
    const int32_t scanLines = ex.direction != 0 ? img.width : img.height;
    const int32_t acrossLines = ex.direction != 0 ? img.height : img.width;
    from = std::max(from, 0);
    to = std::min(to, scanLines - 1);
    const double width = std::clamp(line.width, 0.0, 1000.0);  // a fit gone wild stays a sane window
    if (to < from || !(width == width)) return false;
    const int32_t reach = static_cast<int32_t>(std::ceil(width)) + kWindowMargin;
    BandWindow w;
    w.horizontal = ex.direction != 0 ? 1 : 0;
    w.t0 = from;
    w.count = to - from + 1;
    w.span = 2 * reach + 1;
    if (!TryResize(w.base, static_cast<size_t>(w.count)) ||
        !TryResize(w.before, static_cast<size_t>(w.count) * static_cast<size_t>(w.span)))
        return false;
    auto setBases = [&](auto crossAt) {
        for (int32_t i = 0; i < w.count; ++i) {
            const double c = crossAt(static_cast<double>(from + i));
            // Windows off the page read as white; the clamp only keeps the sums in range.
            const double centre =
                std::clamp(std::floor(c + 0.5), -2.0 * w.span, static_cast<double>(acrossLines) + w.span);
            w.base[static_cast<size_t>(i)] = (centre == centre ? static_cast<int32_t>(centre) : 0) - reach;
        }
    };
    // The line's fit, its terms computed once: CandidateFit gives CrossAt's value to the bit.
    if (line.candidate >= 0 && line.candidate < ex.candidateCount &&
        static_cast<size_t>(line.candidate) < ex.candidates.size()) {
        const CandidateFit fit(ex.candidates[static_cast<size_t>(line.candidate)]);
        setBases([&fit](double t) { return fit.At(t); });
    } else {
        setBases([&](double t) { return ex.CrossAt(line, t); });
    }
    window = std::move(w);
    return true;
}

}  // namespace stroke_repair
