// Check boxes: small closed squares and rectangles of thin lines. Their sides are
// too short to be found as lines by their length, but four straight chain items
// that close a rectangle are plainly a printed box; their sides become lines so
// that erasure removes them.
#include "forms/check_boxes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "detect/form_hooks.h"
#include "forms/box_pieces.h"
#include "image/bit_pixels.h"

namespace {

using box_pieces::AddSides;
using box_pieces::kCornerShare;
using box_pieces::kCornerSlack;
using box_pieces::kMaxAspect;
using box_pieces::ColumnReach;
using box_pieces::FoundLineThrough;
using box_pieces::NearestCross;
using box_pieces::Piece;
using box_pieces::StraightPieces;
using box_pieces::TagSide;

// A side is found when chain items along it cover this share of its length (a
// tick or cross drawn through a side cuts its chain into pieces).
constexpr double kMinSideCover = 0.7;
// Marked boxes: a tick or cross drawn through a corner cuts both sides meeting
// there short of it, by up to this share of the side beyond the corner slack.
// Their pieces then cover less of each side: the straight ones at least
// kMinMarkedCover, and ink (the pen's included) lies along kMinInkCover of it.
// The row piece a box is sought from is at least kMarkedSeedShare of the least side.
constexpr double kCutShare = 0.25;
constexpr double kMinMarkedCover = 0.4;
constexpr double kMinInkCover = 0.9;
constexpr double kMarkedSeedShare = 0.6;

// The longest piece within `slack` of cross c inside [t0, t1], when the pieces
// there together cover at least `cover` of it; otherwise -1. One item is
// enough for erasure to find the side; the others are the corners' stubs.
int32_t SideAt(const std::vector<Piece>& pieces, double c, double t0, double t1, double slack,
               double cover = kMinSideCover) {
    auto from = std::lower_bound(pieces.begin(), pieces.end(), c - slack,
                                 [](const Piece& p, double v) { return p.c < v; });
    std::vector<std::pair<double, double>> spans;
    int32_t longest = -1;
    double longestLength = -1.0;
    for (auto p = from; p != pieces.end() && p->c <= c + slack; ++p) {
        if (p->t1 < t0 - slack || p->t0 > t1 + slack) continue;
        if (p->t0 < t0 - slack || p->t1 > t1 + slack) continue;  // runs on past the box: no side
        spans.emplace_back(std::max(p->t0, t0), std::min(p->t1, t1));
        if (p->t1 - p->t0 > longestLength) {
            longestLength = p->t1 - p->t0;
            longest = p->item;
        }
    }
    std::sort(spans.begin(), spans.end());
    double covered = 0.0, reach = t0;
    for (const auto& [a, b] : spans) {
        if (b > reach) covered += b - std::max(a, reach);
        reach = std::max(reach, b);
    }
    return covered >= cover * (t1 - t0) ? longest : -1;
}

// Where a box side leaves the end of a row piece: the column pieces whose cross
// lies in [lo, hi] and that start within `cut` of the row at t (a pen stroke
// through the corner cuts the side short), followed in the direction of `step`
// across gaps up to `cut`. `reach` is how far they go from t (0: none), `cross`
// the cross of the longest of them.
struct ColumnRun {
    double reach = 0.0;
    double cross = 0.0;
};

// A column piece as a span along `step` from the row, [a, b], at cross c.
struct Span {
    double a, b, c;
    bool operator<(const Span& o) const { return a != o.a ? a < o.a : (b != o.b ? b < o.b : c < o.c); }
};

ColumnRun ColumnFrom(const std::vector<Piece>& columns, double lo, double hi, double t, int32_t step, double slack,
                     double cut, std::vector<Span>& spans) {
    auto from = std::lower_bound(columns.begin(), columns.end(), lo, [](const Piece& p, double v) { return p.c < v; });
    // Spans ending at or before the row, or starting further than the slack
    // behind it, never count; the others are followed from the nearest.
    spans.clear();
    for (auto p = from; p != columns.end() && p->c <= hi; ++p) {
        const Span sp{step > 0 ? p->t0 - t : t - p->t1, step > 0 ? p->t1 - t : t - p->t0, p->c};
        if (sp.b > 0.0 && sp.a >= -slack) spans.push_back(sp);
    }
    std::sort(spans.begin(), spans.end());
    ColumnRun run;
    double longest = -1.0;
    for (const Span& sp : spans) {
        if (sp.b <= run.reach) continue;
        if (sp.a > (run.reach == 0.0 ? cut : run.reach + cut)) break;
        run.reach = sp.b;
        if (sp.b - sp.a > longest) {
            longest = sp.b - sp.a;
            run.cross = sp.c;
        }
    }
    return run;
}

// Share of the span [t0, t1] of chain item `item` of `set` along which the page
// holds ink within the item's half width plus a pixel of its fit, or of the
// side's cross `side` (a short piece's fit strays off the side far from it).
double InkCover(const CRasterImage& page, const CDirLine& set, int32_t item, double t0, double t1, double side) {
    const ChainItem& it = set.items[static_cast<size_t>(item)];
    const int32_t reach = std::clamp(TruncateToInt32(it.width), 1, 16) / 2 + 1;
    const int32_t first = TruncateToInt32(std::ceil(t0));
    const int32_t last = TruncateToInt32(std::floor(t1));
    if (last < first) return 0.0;
    const int32_t nominal = TruncateToInt32(std::floor(side + 0.5));
    auto inkNear = [&](int32_t t, int32_t c) {
        for (int32_t d = -reach; d <= reach; ++d)
            if (set.direction == 1 ? BitBlackAt(page, t, c + d) : BitBlackAt(page, c + d, t)) return true;
        return false;
    };
    int32_t inked = 0;
    for (int32_t t = first; t <= last; ++t) {
        const int32_t c = TruncateToInt32(std::floor(FitCrossAt(it, t) + 0.5));
        if (inkNear(t, c) || (nominal != c && inkNear(t, nominal))) ++inked;
    }
    return static_cast<double>(inked) / (last - first + 1);
}

bool OnFoundLine(const CDirLine& set, const ChainItem& it, double slack, double maxLength = 0.0) {
    return FoundLineThrough(set, it, slack, maxLength) >= 0;
}

// The four sides of a marked box (items; roof -1: no box) and the span beyond
// which a line its sides are part of is longer than the box.
struct MarkedBox {
    int32_t roof = -1, base = -1, left = -1, right = -1;
    double span = 0.0;
    double shorter = 0.0;  // the shorter of width and height
};

// The box a tick or cross may have cut short at its corners, sought from row
// piece `seed` as its top or bottom: column pieces leaving near its ends, up to a
// cut's length away, give the box's height and its true left and right; each
// side must then be covered by straight pieces for kMinMarkedCover and by ink for
// kMinInkCover.
MarkedBox MarkedBoxFrom(const CRasterImage& page, const CDirLine& horizontal, const CDirLine& vertical,
                        const std::vector<Piece>& rows, const std::vector<Piece>& columns, const Piece& seed,
                        int32_t minSide, int32_t maxSide, std::vector<Span>& spans) {
    MarkedBox box;
    const double w = seed.t1 - seed.t0;
    if (w < kMarkedSeedShare * minSide || w > maxSide) return box;
    const double slack = kCornerSlack + kCornerShare * w;
    const double cut = slack + kCutShare * w;
    for (int32_t step : {1, -1}) {
        const ColumnRun l = ColumnFrom(columns, seed.t0 - cut, seed.t0 + slack, seed.c, step, slack, cut, spans);
        const ColumnRun r = ColumnFrom(columns, seed.t1 - slack, seed.t1 + cut, seed.c, step, slack, cut, spans);
        if (l.reach == 0.0 && r.reach == 0.0) continue;
        // The column pieces may stop short of the far corner too: the far side is
        // the row piece nearest to where they stop, up to a cut beyond it. A
        // side without a piece leaving the seed's end lies up to a cut outside it.
        const double reach = std::max(l.reach, r.reach);
        const double far = seed.c + step * reach;
        const double farRow = NearestCross(rows, step > 0 ? far - slack : far - cut, step > 0 ? far + cut : far + slack,
                                           seed.t0 - cut, seed.t1 + cut, far);
        const double top = std::min(seed.c, farRow);
        const double bottom = std::max(seed.c, farRow);
        const double x0 = l.reach > 0.0 ? std::min(l.cross, seed.t0)
                                         : NearestCross(columns, seed.t0 - cut, seed.t0 + slack, top, bottom, seed.t0);
        const double x1 = r.reach > 0.0 ? std::max(r.cross, seed.t1)
                                         : NearestCross(columns, seed.t1 - slack, seed.t1 + cut, top, bottom, seed.t1);
        const double width = x1 - x0;
        const double h = bottom - top;
        if (width < minSide || width > maxSide + slack || h < width / kMaxAspect || h > width * kMaxAspect ||
            h > maxSide + slack)
            continue;
        const double s = kCornerSlack + kCornerShare * width;
        const int32_t roof = SideAt(rows, top, x0, x1, s, kMinMarkedCover);
        const int32_t base = SideAt(rows, bottom, x0, x1, s, kMinMarkedCover);
        const int32_t left = SideAt(columns, x0, top, bottom, s, kMinMarkedCover);
        const int32_t right = SideAt(columns, x1, top, bottom, s, kMinMarkedCover);
        if (roof < 0 || base < 0 || left < 0 || right < 0) continue;
        if (InkCover(page, horizontal, roof, x0, x1, top) < kMinInkCover ||
            InkCover(page, horizontal, base, x0, x1, bottom) < kMinInkCover ||
            InkCover(page, vertical, left, top, bottom, x0) < kMinInkCover ||
            InkCover(page, vertical, right, top, bottom, x1) < kMinInkCover)
            continue;
        box = {roof, base, left, right, std::max(width, h) + 2.0 * s, std::min(width, h)};
        return box;
    }
    return box;
}

}  // namespace

void AddCheckBoxSides(FormPage& f, int32_t minSide, int32_t maxSide, int32_t maxWidth, bool marked,
                      int32_t thickWidth) {
    CDirLine& horizontal = f.horizontal;
    CDirLine& vertical = f.vertical;
    const CRasterImage* image = f.image;
    if (minSide <= 0 || maxSide < minSide || maxWidth <= 0) return;
    // Summed in 64 bits and held at the int32 limit: a profile may give any side.
    const int64_t reach = int64_t{maxSide} + static_cast<int64_t>(std::ceil(kCornerSlack + kCornerShare * maxSide));
    const int32_t longest = static_cast<int32_t>(std::min<int64_t>(reach, std::numeric_limits<int32_t>::max()));
    const double widest = std::max(maxWidth, thickWidth) + 0.5;
    const std::vector<Piece> rows = StraightPieces(horizontal, longest, widest);
    const std::vector<Piece> columns = StraightPieces(vertical, longest, widest);
    // A box with a side wider than maxWidth is at least this long a side.
    const double thickSide = static_cast<double>(minSide) * kThickBoxSideFactor / 2.0;
    auto thick = [&](const CDirLine& set, int32_t item) {
        return set.items[static_cast<size_t>(item)].width >= maxWidth + 0.5;
    };
    std::vector<int32_t> chosenRows, chosenColumns;
    // A box whose four sides are there is chosen, unless one of them is part of a
    // longer line (a comb's rule under a written letter, a table's rule).
    auto choose = [&](int32_t roof, int32_t base, int32_t left, int32_t right, double span, double shorter) {
        if (shorter < thickSide && (thick(horizontal, roof) || thick(horizontal, base) || thick(vertical, left) ||
                                    thick(vertical, right)))
            return;
        auto longer = [&](const CDirLine& set, int32_t item) {
            return OnFoundLine(set, set.items[static_cast<size_t>(item)], kCornerSlack, span);
        };
        if (longer(horizontal, roof) || longer(horizontal, base) || longer(vertical, left) || longer(vertical, right))
            return;
        chosenRows.insert(chosenRows.end(), {roof, base});
        chosenColumns.insert(chosenColumns.end(), {left, right});
    };
    if (marked && image != nullptr && image->HasPixels() && image->bitCount == 1) {
        std::vector<Span> spans;  // scratch of the column search, kept across seeds
        for (const Piece& seed : rows) {
            const MarkedBox b = MarkedBoxFrom(*image, horizontal, vertical, rows, columns, seed, minSide, maxSide, spans);
            if (b.roof < 0) continue;
            choose(b.roof, b.base, b.left, b.right, b.span, b.shorter);
        }
    }
    // Each straight horizontal piece is tried as a box's top and as its bottom: a
    // column piece leaving one of its ends down or up gives the other one; then
    // all four sides must be there.
    for (const Piece& seed : rows) {
        const double w = seed.t1 - seed.t0;
        if (w < minSide || w > maxSide) continue;
        const double slack = kCornerSlack + kCornerShare * w;
        double other = -1.0;
        for (double x : {seed.t0, seed.t1}) {
            for (int32_t step : {1, -1}) {
                if (other >= 0.0) break;
                const double reach = seed.c + step * ColumnReach(columns, x, seed.c, step, slack);
                const double h = std::fabs(reach - seed.c);
                if (h >= w / kMaxAspect && h <= w * kMaxAspect && h <= maxSide + slack) other = reach;
            }
        }
        if (other < 0.0) continue;
        const Piece top{seed.item, seed.t0, seed.t1, std::min(seed.c, other)};
        const double bottom = std::max(seed.c, other);
        const int32_t roof = SideAt(rows, top.c, top.t0, top.t1, slack);
        const int32_t base = SideAt(rows, bottom, top.t0, top.t1, slack);
        const int32_t left = SideAt(columns, top.t0, top.c, bottom, slack);
        const int32_t right = SideAt(columns, top.t1, top.c, bottom, slack);
        if (roof < 0 || base < 0 || left < 0 || right < 0) continue;
        choose(roof, base, left, right, std::max(w, bottom - top.c) + 2.0 * slack, std::min(w, bottom - top.c));
    }
    // Lines are added once all boxes are chosen, since each addition moves the lines.
    AddSides(horizontal, std::move(chosenRows), f.tags, 0.0);
    AddSides(vertical, std::move(chosenColumns), f.tags, 0.0);
}
