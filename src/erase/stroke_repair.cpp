// Stroke repair after a rule is erased. Working on a window straightened along
// the line, it takes the rule's band on each scan line as the running median of
// the runs that erasure cleared as the rule alone, brings back the stroke pixels
// erasure cleared outside that band (strokes touching the rule), pairs each
// stroke arriving at one edge of the band with the one leaving the other edge
// along the same direction, and keeps inside the band only the pixels on the
// straight path between the two, so that crossing strokes stay joined and no
// piece of the rule is left on them.
#include "erase/stroke_repair.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "erase/erase_geometry.h"
#include "erase/try_append.h"
#include "image/bit_pixels.h"
#include "platform/try_alloc.h"

namespace {

// Cells of the window beyond the line's width on each side of its fitted centre:
// room for the rule's waviness, the lenient runs and the rows a stroke's direction
// is read from.
constexpr int32_t kWindowMargin = 8;
// The band of a scan line is the median over the clean scan lines this close.
constexpr int32_t kBandReachAlong = 20;
// A cleared run at most this much longer than the run limit is the rule alone.
constexpr int32_t kCleanExtra = 1;
// Rows next to the band that may hold bridged gaps, and the rows beyond them over
// which the direction of an arriving stroke is read.
constexpr int32_t kBridgeRows = 2;
constexpr int32_t kSlopeRows = 3;
// Two arriving strokes are one crossing stroke when they point at the same place
// on the band's middle row within this many cells, plus half the wider one's
// width at the band's edge.
constexpr double kPairSlack = 2.0;
// Scan lines of the window beyond the stretch and the line's ends.
constexpr int32_t kAlongMargin = 2;

// The page pixel of cell k of window column i.
void CellXY(const BandWindow& w, int32_t i, int32_t k, int32_t& x, int32_t& y) {
    const int32_t t = w.t0 + i;
    const int32_t c = w.base[static_cast<size_t>(i)] + k;
    x = w.horizontal != 0 ? t : c;
    y = w.horizontal != 0 ? c : t;
}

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

// The state of one repair: the window, its cells before and now, and the band.
struct Repair {
    const BandWindow& w;
    std::vector<uint8_t>& cur;
    std::vector<int32_t> b0;  // first and last band cell of each column; -1: unknown
    std::vector<int32_t> b1;
    int32_t first = -1;  // columns where erasure cleared something
    int32_t last = -1;
    bool plain = false;  // scans a cell at a time
    std::vector<int32_t> restoredCells;  // every cell restoring made black, in order
    std::vector<int32_t> clearedLo;  // first and last cell erasure cleared in each column; -1: none
    std::vector<int32_t> clearedHi;

    size_t At(int32_t i, int32_t k) const {
        return static_cast<size_t>(i) * static_cast<size_t>(w.span) + static_cast<size_t>(k);
    }
    bool Before(int32_t i, int32_t k) const { return w.before[At(i, k)] != 0; }
    bool Cur(int32_t i, int32_t k) const {
        return i >= 0 && i < w.count && k >= 0 && k < w.span && cur[At(i, k)] != 0;
    }
    bool BandKnown(int32_t i) const { return i >= 0 && i < w.count && b0[static_cast<size_t>(i)] >= 0; }
    bool Outside(int32_t i, int32_t k) const {
        return !BandKnown(i) || k < b0[static_cast<size_t>(i)] || k > b1[static_cast<size_t>(i)];
    }
};

// The k-th smallest value (0-based) of a histogram over 0 .. size - 1.
int32_t HistogramRank(const std::vector<int32_t>& hist, int32_t rank) {
    int32_t seen = 0;
    for (size_t v = 0; v < hist.size(); ++v) {
        seen += hist[v];
        if (seen > rank) return static_cast<int32_t>(v);
    }
    return static_cast<int32_t>(hist.size()) - 1;
}

// A histogram over 0 .. size - 1 whose k-th smallest value is found from the
// last one found: along the rule the medians move by a cell or two at most, so
// each query walks a few bins instead of the whole histogram.
class RunningRank {
public:
    explicit RunningRank(std::vector<int32_t>& hist) : hist_(hist) {}
    void Add(int32_t v, int32_t d) {
        hist_[static_cast<size_t>(v)] += d;
        total_ += d;
        if (v < value_) below_ += d;
    }
    // What HistogramRank (hist, rank) returns.
    int32_t Rank(int32_t rank) {
        const int32_t size = static_cast<int32_t>(hist_.size());
        if (rank >= total_) return HistogramRank(hist_, rank);
        // below_ counts the values under value_: move until below_ <= rank < below_ + hist_[value_].
        while (below_ > rank) {
            --value_;
            below_ -= hist_[static_cast<size_t>(value_)];
        }
        while (value_ < size - 1 && below_ + hist_[static_cast<size_t>(value_)] <= rank) {
            below_ += hist_[static_cast<size_t>(value_)];
            ++value_;
        }
        return value_;
    }

private:
    std::vector<int32_t>& hist_;
    int32_t total_ = 0;
    int32_t value_ = 0;
    int32_t below_ = 0;
};

// The first and last cell of column i that erasure cleared (black in `before`,
// white in `after`), into a .. b; a stays -1 when there is none.
void ClearedExtent(const Repair& r, const std::vector<uint8_t>& after, int32_t i, int32_t& a, int32_t& b) {
    const BandWindow& w = r.w;
    const uint8_t* was = &w.before[r.At(i, 0)];
    const uint8_t* now = &after[r.At(i, 0)];
    const uint8_t* wasEnd = w.before.data() + w.before.size();
    const uint8_t* nowEnd = after.data() + after.size();
    a = -1;
    b = -1;
    if (r.plain) {
        for (int32_t k = 0; k < w.span; ++k) {
            if (was[k] != 0 && now[k] == 0) {
                if (a < 0) a = k;
                b = k;
            }
        }
        return;
    }
    for (int32_t k = 0; k < w.span; k += 8) {
        const uint64_t m = CellWord(was + k, w.span - k, wasEnd) & ~CellWord(now + k, w.span - k, nowEnd);
        if (m == 0) continue;
        if (a < 0) a = k + (__builtin_ctzll(m) >> 3);
        b = k + ((63 - __builtin_clzll(m)) >> 3);
    }
}

// Finds the columns erasure cleared and the band: the running medians of the
// first and last cleared cell of the columns where the cleared cells fit the
// rule's own run. Returns false when nothing was cleared.
bool FindBand(Repair& r, const std::vector<uint8_t>& after, int32_t limit) {
    const BandWindow& w = r.w;
    std::vector<int32_t> lo(static_cast<size_t>(w.count), -1);
    std::vector<int32_t> hi(static_cast<size_t>(w.count), -1);
    for (int32_t i = 0; i < w.count; ++i) {
        int32_t a = -1;
        int32_t b = -1;
        ClearedExtent(r, after, i, a, b);
        r.clearedLo[static_cast<size_t>(i)] = a;
        r.clearedHi[static_cast<size_t>(i)] = b;
        if (a < 0) continue;
        if (r.first < 0) r.first = i;
        r.last = i;
        if (b - a + 1 <= limit) {
            lo[static_cast<size_t>(i)] = a;
            hi[static_cast<size_t>(i)] = b;
        }
    }
    if (r.first < 0) return false;
    std::vector<int32_t> loHist(static_cast<size_t>(w.span), 0);
    std::vector<int32_t> hiHist(static_cast<size_t>(w.span), 0);
    RunningRank loRank(loHist);
    RunningRank hiRank(hiHist);
    int32_t n = 0;
    auto add = [&](int32_t i, int32_t d) {
        if (i < 0 || i >= w.count || lo[static_cast<size_t>(i)] < 0) return;
        loRank.Add(lo[static_cast<size_t>(i)], d);
        hiRank.Add(hi[static_cast<size_t>(i)], d);
        n += d;
    };
    // Repair looks at the band of the cleared columns and of two columns beside
    // them (a restored cell's neighbours); the reference finds it everywhere.
    const int32_t from = r.plain ? 0 : std::max(r.first - 2, 0);
    const int32_t to = r.plain ? w.count - 1 : std::min(r.last + 2, w.count - 1);
    // Whether columns p and q add the same to the histograms (or both nothing).
    auto sameEntry = [&](int32_t p, int32_t q) {
        const bool hasP = p >= 0 && p < w.count && lo[static_cast<size_t>(p)] >= 0;
        const bool hasQ = q >= 0 && q < w.count && lo[static_cast<size_t>(q)] >= 0;
        if (hasP != hasQ) return false;
        return !hasP || (lo[static_cast<size_t>(p)] == lo[static_cast<size_t>(q)] &&
                         hi[static_cast<size_t>(p)] == hi[static_cast<size_t>(q)]);
    };
    for (int32_t i = from - kBandReachAlong; i < from + kBandReachAlong && i < w.count; ++i) add(i, 1);
    bool ranked = false;  // a and b are the medians of the histograms as they are
    int32_t a = 0;
    int32_t b = 0;
    for (int32_t i = from; i <= to; ++i) {
        // Along a straight rule the column coming in often matches the one going
        // out: the histograms, and so the medians, stay as they are.
        if (r.plain || !sameEntry(i + kBandReachAlong, i - kBandReachAlong - 1)) {
            add(i + kBandReachAlong, 1);
            add(i - kBandReachAlong - 1, -1);
            ranked = false;
        }
        if (n == 0) continue;
        if (!ranked) {
            a = r.plain ? HistogramRank(loHist, (n - 1) / 2) : loRank.Rank((n - 1) / 2);
            b = r.plain ? HistogramRank(hiHist, n / 2) : hiRank.Rank(n / 2);
            ranked = true;
        }
        // The band needs a cell on each side to tell strokes arriving at it.
        if (a < 1 || b > w.span - 2 || b < a) continue;
        r.b0[static_cast<size_t>(i)] = a;
        r.b1[static_cast<size_t>(i)] = b;
    }
    return true;
}

// Whether cell k of column i or of a column beside it is black.
bool InkAcross(const Repair& r, int32_t i, int32_t k) { return r.Cur(i - 1, k) || r.Cur(i, k) || r.Cur(i + 1, k); }

// Brings back the pixels erasure cleared outside the band that hang together with
// ink outside it (the parts of touching strokes a lenient run took), then drops
// the ones that only form a one-cell ridge along the band's edge. Returns false
// when memory runs out.
bool RestoreOutsideBand(Repair& r, std::vector<uint8_t>& restored) {
    const BandWindow& w = r.w;
    auto candidate = [&](int32_t i, int32_t k) {
        return i >= 0 && i < w.count && k >= 0 && k < w.span && r.BandKnown(i) && r.Outside(i, k) &&
               r.Before(i, k) && r.cur[r.At(i, k)] == 0;
    };
    auto inkNear = [&](int32_t i, int32_t k) {
        for (int32_t di = -1; di <= 1; ++di)
            for (int32_t dk = -1; dk <= 1; ++dk)
                if ((di != 0 || dk != 0) && r.Cur(i + di, k + dk) && r.Outside(i + di, k + dk)) return true;
        return false;
    };
    std::vector<int32_t> queue;
    const int32_t from = std::max(r.first - 1, 0);
    const int32_t to = std::min(r.last + 1, w.count - 1);
    bool fits = true;
    auto seed = [&](int32_t i, int32_t k) {
        if (!fits || !candidate(i, k) || !inkNear(i, k)) return;
        if (!TryRoomForOne(queue)) {
            fits = false;
            return;
        }
        if (!TryRoomForOne(r.restoredCells)) {
            fits = false;
            return;
        }
        r.cur[r.At(i, k)] = 1;
        restored[r.At(i, k)] = 1;
        queue.push_back(static_cast<int32_t>(r.At(i, k)));
        r.restoredCells.push_back(static_cast<int32_t>(r.At(i, k)));
    };
    for (int32_t i = from; i <= to; ++i) {
        const uint8_t* before = &w.before[r.At(i, 0)];
        const uint8_t* now = &r.cur[r.At(i, 0)];
        // Only cells erasure cleared can be candidates; test that first.
        auto seedCleared = [&](int32_t k0, int32_t k1) {
            for (int32_t k = k0; k <= k1; ++k)
                if (before[k] != 0 && now[k] == 0) seed(i, k);
        };
        if (r.plain) {
            seedCleared(0, w.span - 1);
        } else if (r.BandKnown(i) && r.clearedLo[static_cast<size_t>(i)] >= 0) {
            // Nor are the cells of the band, where most cleared cells lie: the
            // candidates are the cleared cells on either side of it.
            const int32_t a = r.clearedLo[static_cast<size_t>(i)];
            const int32_t b = r.clearedHi[static_cast<size_t>(i)];
            seedCleared(a, std::min(b, r.b0[static_cast<size_t>(i)] - 1));
            seedCleared(std::max(a, r.b1[static_cast<size_t>(i)] + 1), b);
        }
        if (!fits) return false;
    }
    while (!queue.empty()) {
        const int32_t cell = queue.back();
        queue.pop_back();
        const int32_t i = cell / w.span;
        const int32_t k = cell % w.span;
        for (int32_t di = -1; di <= 1; ++di) {
            for (int32_t dk = -1; dk <= 1; ++dk) {
                if (!candidate(i + di, k + dk)) continue;
                if (!TryRoomForOne(queue) || !TryRoomForOne(r.restoredCells))
                    return false;
                r.cur[r.At(i + di, k + dk)] = 1;
                restored[r.At(i + di, k + dk)] = 1;
                queue.push_back(static_cast<int32_t>(r.At(i + di, k + dk)));
                r.restoredCells.push_back(static_cast<int32_t>(r.At(i + di, k + dk)));
            }
        }
    }
    for (int32_t i = from; i <= to; ++i) {
        if (!r.BandKnown(i)) continue;
        const int32_t above = r.b0[static_cast<size_t>(i)] - 1;
        const int32_t below = r.b1[static_cast<size_t>(i)] + 1;
        if (restored[r.At(i, above)] != 0 && !InkAcross(r, i, above - 1)) r.cur[r.At(i, above)] = 0;
        if (restored[r.At(i, below)] != 0 && !InkAcross(r, i, below + 1)) r.cur[r.At(i, below)] = 0;
    }
    return true;
}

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
// band nearer to it. Letters sitting on a rule dip into it about that far; the
// rule's far half under them goes. Nothing is kept at the ends of the erased
// stretch of a horizontal rule.
void MarkStrokeEnd(const Repair& r, const Arrival& a, int32_t side, std::vector<uint8_t>& keep) {
    const int32_t mid = (a.i0 + a.i1) / 2;
    const int32_t across = r.b1[static_cast<size_t>(mid)] - r.b0[static_cast<size_t>(mid)] + 2;
    // What meets a horizontal rule at its very end is the corner of a box: the
    // vertical rule, erased later. Vertical rules are erased after the horizontal
    // ones, so what meets them at their ends is ink.
    if (r.w.horizontal != 0 && (a.i0 - r.first <= across || r.last - a.i1 <= across)) return;
    const int32_t depth = across / 2;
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

// Pairs the strokes arriving at the two edges, nearest pairs first, each stroke
// at most once, and marks the path of each pair.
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

}  // namespace

bool SnapshotBand(const CDirLine& ex, const CRasterImage& img, int32_t index, int32_t from, int32_t to,
                  BandWindow& window, bool plainScans) {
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
    for (int32_t i = 0; i < w.count; ++i) {
        const double c = ex.CrossAt(line, static_cast<double>(from + i));
        // Windows off the page read as white; the clamp only keeps the sums in range.
        const double centre = std::clamp(std::floor(c + 0.5), -2.0 * w.span, static_cast<double>(acrossLines) + w.span);
        w.base[static_cast<size_t>(i)] = (centre == centre ? static_cast<int32_t>(centre) : 0) - reach;
    }
    (plainScans ? ReadBandCellsPlain : ReadBandCells)(img, w, w.before.data());
    window = std::move(w);
    return true;
}

namespace {

// The window's cells as erasure left them, from the cells before it and the runs
// it cleared: each run's cells on the window go white. The same cells as reading
// the page again, since erasure only clears.
void ClearRunCells(const BandWindow& w, const ClearedRuns& cleared, uint8_t* cells) {
    std::memcpy(cells, w.before.data(), w.before.size());
    for (const ClearedRun& run : cleared.runs) {
        const int64_t i = int64_t{run.pos} - w.t0;
        if (i < 0 || i >= w.count || run.count <= 0) continue;
        const int64_t base = w.base[static_cast<size_t>(i)];
        const int64_t k0 = std::max<int64_t>(int64_t{run.from} - base, 0);
        const int64_t k1 = std::min<int64_t>(int64_t{run.from} + run.count - 1 - base, int64_t{w.span} - 1);
        if (k1 < k0) continue;
        std::memset(cells + static_cast<size_t>(i) * static_cast<size_t>(w.span) + static_cast<size_t>(k0), 0,
                    static_cast<size_t>(k1 - k0 + 1));
    }
}

// RepairStrokes, with the cells after erasure made from `cleared` when it is
// given and complete (the word-wise path only) instead of read from the page.
// The cells of `room`, from a caller's earlier repairs or new, are reused: the
// current cells are all written before they are read, the others start white.
int32_t RepairStrokesAfter(CRasterImage& img, const BandWindow& window, double width, bool plainScans,
                           const ClearedRuns* cleared, RepairCells* room) {
    if (!img.HasPixels() || img.bitCount != 1 || window.count <= 0 || window.span <= 0) return 0;
    const size_t cells = static_cast<size_t>(window.count) * static_cast<size_t>(window.span);
    if (window.before.size() != cells || window.base.size() != static_cast<size_t>(window.count)) return 0;
    std::vector<uint8_t> after;  // the cell-by-cell path: the window as erasure left it
    RepairCells own;
    RepairCells& c = room != nullptr ? *room : own;
    std::vector<uint8_t>& restored = c.restored;
    std::vector<uint8_t>& keep = c.keep;
    restored.clear();
    keep.clear();
    Repair r{window, c.cur, {}, {}, -1, -1, plainScans, {}, {}, {}};
    const size_t columns = static_cast<size_t>(window.count);
    if (!TryResize(r.cur, cells) || (plainScans && !TryResize(after, cells)) || !TryResize(restored, cells) ||
        !TryResize(keep, cells) || !TryResize(r.b0, columns) || !TryResize(r.b1, columns) ||
        !TryResize(r.clearedLo, columns) || !TryResize(r.clearedHi, columns))
        return -1;
    std::fill(r.b0.begin(), r.b0.end(), -1);
    std::fill(r.b1.begin(), r.b1.end(), -1);
    if (!plainScans && cleared != nullptr && cleared->complete)
        ClearRunCells(window, *cleared, r.cur.data());
    else
        (plainScans ? ReadBandCellsPlain : ReadBandCells)(img, window, r.cur.data());
    if (plainScans) std::copy(r.cur.begin(), r.cur.end(), after.begin());
    // Until restoring begins the cells are as erasure left them.
    if (!FindBand(r, r.cur, RunLimit(width) + kCleanExtra)) return 0;
    if (!RestoreOutsideBand(r, restored) || !MarkCrossingStrokes(r, keep)) return -1;
    int32_t changed = 0;
    auto write = [&](int32_t i, int32_t k) {
        int32_t x = 0;
        int32_t y = 0;
        CellXY(window, i, k, x, y);
        SetBitAt(img, x, y, r.cur[r.At(i, k)] != 0);
        ++changed;
    };
    // Inside the band only the crossing strokes stay. Restoring changed no cell
    // of the band, so there the cells still are as erasure left them.
    for (int32_t i = r.first; i <= r.last; ++i) {
        if (!r.BandKnown(i)) continue;
        for (int32_t k = r.b0[static_cast<size_t>(i)]; k <= r.b1[static_cast<size_t>(i)]; ++k) {
            const uint8_t kept = (r.Before(i, k) && keep[r.At(i, k)] != 0) ? 1 : 0;
            const bool differs = kept != r.cur[r.At(i, k)];
            r.cur[r.At(i, k)] = kept;
            if (differs && !plainScans) write(i, k);
        }
    }
    if (plainScans) {
        // Repair changes cells only in the columns erasure cleared.
        for (int32_t i = r.first; i <= r.last; ++i)
            for (int32_t k = 0; k < window.span; ++k)
                if (r.cur[r.At(i, k)] != after[r.At(i, k)]) write(i, k);
        return changed;
    }
    // Outside the band the cells changed are the restored ones that stayed black.
    for (const int32_t cell : r.restoredCells)
        if (r.cur[static_cast<size_t>(cell)] != 0) write(cell / window.span, cell % window.span);
    return changed;
}

}  // namespace

int32_t RepairStrokes(CRasterImage& img, const BandWindow& window, double width, bool plainScans) {
    return RepairStrokesAfter(img, window, width, plainScans, nullptr, nullptr);
}

int32_t EraseLinePieceKeepingStrokes(const CDirLine& ex, CRasterImage& img, const LinePiece& piece, int32_t index,
                                     bool plainScans, RepairCells* room) {
    if (img.bitCount != 1 || index < 0 || index >= ex.lineCount || static_cast<size_t>(index) >= ex.lines.size())
        return EraseLinePiece(ex, img, piece, index, 1);
    const FrameLine& line = ex.lines[static_cast<size_t>(index)];
    const bool horizontal = ex.direction != 0;
    const int32_t w = std::clamp(TruncateToInt32(line.width), 0, 1000);
    // Items are erased whole, so the window reaches from the line's start to its
    // end, and the end caps beyond the stretch.
    const int64_t lineStart = horizontal ? std::min(line.x1, line.x2) : std::min(line.y1, line.y2);
    const int64_t lineEnd = horizontal ? std::max(line.x1, line.x2) : std::max(line.y1, line.y2);
    const int64_t a = horizontal ? piece.from.x : piece.from.y;
    const int64_t b = horizontal ? piece.to.x : piece.to.y;
    const int64_t from = std::min(std::min(a, b), lineStart) - w - kAlongMargin;
    const int64_t to = std::max(std::max(a, b), lineEnd) + w + kAlongMargin;
    BandWindow window;
    const bool have = SnapshotBand(ex, img, index, static_cast<int32_t>(std::max<int64_t>(from, INT32_MIN)),
                                   static_cast<int32_t>(std::min<int64_t>(to, INT32_MAX)), window, plainScans);
    // The word-wise path takes the cells after erasure from the runs it cleared;
    // the reference reads them from the page.
    ClearedRuns own;
    ClearedRuns& cleared = room != nullptr ? room->cleared : own;
    cleared.runs.clear();
    cleared.complete = true;
    (void)EraseLinePiece(ex, img, piece, index, 1, have && !plainScans ? &cleared : nullptr);
    if (have) (void)RepairStrokesAfter(img, window, line.width, plainScans, plainScans ? nullptr : &cleared, room);
    return 0;
}
