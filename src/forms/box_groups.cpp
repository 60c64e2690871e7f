// Groups of adjacent boxes. A group of two to a few cells is too short for its
// rows to be found by their length, and none of its cells is a check box, since
// their top and bottom are the group's whole rows; but a row piece and a row
// piece parallel to it, joined at both ends and at every cell boundary of one
// pitch by straight column pieces, are plainly printed boxes.
#include "forms/box_groups.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// A letter written against a side cuts its chain: straight pieces need cover
// only this share of a side when the page's ink lies along this share of it.
constexpr double kMinPieceCover = 0.4;
constexpr double kMinInkCover = 0.9;
// The row piece of a group's first cell is at least this share of the least side.
constexpr double kSeedShare = 0.6;
// Pieces of a side lie within this many pixels beyond the ink's reach of its line
// (the stem of a letter written beside a side does not).
constexpr double kOnSide = 1.0;
// A frame's row runs on past its end when the page is inked along this share of
// a few pixels beyond it.
constexpr double kRunOnInk = 0.5;
// Cells a group has at least: a lone cell checked by its ink alone may be a
// handprinted 0 drawn in straight strokes; lone boxes are the check-box pass's.
constexpr int32_t kMinCells = 2;

// The sides of one group: row pieces along its top and bottom, and the longest
// column piece of every cell boundary.
struct Group {
    std::vector<int32_t> rows, columns;
    double span = 0.0;  // its length along the rows
    // The cells walked from the seed, found a group or not: x from left to right,
    // rows at top and bottom (at left) leaning `slope`; right < left when no walk ran.
    double left = 0.0, right = -1.0, top = 0.0, bottom = 0.0, slope = 0.0;
};

struct Limits {
    int32_t maxCells;
    double minSide, maxSide;
};

// Share of [t0, t1] that the pieces lying on the straight line through (t0, c0)
// leaning `lean` pixels per pixel cover: their middles within `near` of it, none
// running on past the span by more than `slack`. The pieces go to `out`.
double PiecesOnLine(const std::vector<Piece>& pieces, double c0, double lean, double t0, double t1, double near,
                    double slack, std::vector<int32_t>& out) {
    const double lo = std::min(c0, c0 + lean * (t1 - t0)) - near;
    const double hi = std::max(c0, c0 + lean * (t1 - t0)) + near;
    auto p = std::lower_bound(pieces.begin(), pieces.end(), lo, [](const Piece& q, double v) { return q.c < v; });
    std::vector<std::pair<double, double>> spans;
    for (; p != pieces.end() && p->c <= hi; ++p) {
        if (p->t0 < t0 - slack || p->t1 > t1 + slack || p->t1 < t0 || p->t0 > t1) continue;
        const double mid = 0.5 * (p->t0 + p->t1);
        if (std::fabs(p->c - (c0 + lean * (mid - t0))) > near) continue;
        spans.emplace_back(std::max(p->t0, t0), std::min(p->t1, t1));
        out.push_back(p->item);
    }
    std::sort(spans.begin(), spans.end());
    double covered = 0.0, reach = t0;
    for (const auto& [a, b] : spans) {
        if (b > reach) covered += b - std::max(a, reach);
        reach = std::max(reach, b);
    }
    return t1 > t0 ? covered / (t1 - t0) : 0.0;
}

// True when the page holds ink within `reach` of the straight line through
// (t0, c0) leaning `lean` pixels per pixel along `share` of t0 .. t1 (columns
// when `direction` is 1, rows when 0). Stops as soon as the share is out of reach.
bool InkedAlong(const CRasterImage& page, int32_t direction, double c0, double lean, double t0, double t1,
                int32_t reach, double share) {
    const int32_t first = TruncateToInt32(std::ceil(t0));
    const int32_t last = TruncateToInt32(std::floor(t1));
    if (last < first) return false;
    const int32_t n = last - first + 1;
    const int32_t allowedMisses = n - static_cast<int32_t>(std::ceil(share * n - 1e-9));
    int32_t misses = 0;
    for (int32_t t = first; t <= last; ++t) {
        const int32_t c = TruncateToInt32(std::floor(c0 + lean * (t - t0) + 0.5));
        bool inked = false;
        for (int32_t d = -reach; d <= reach && !inked; ++d)
            inked = direction == 1 ? BitBlackAt(page, t, c + d) : BitBlackAt(page, c + d, t);
        if (!inked && ++misses > allowedMisses) return false;
    }
    return true;
}

// The cell boundary near cross x from top to bottom: inked along kMinInkCover of
// it on the columns' lean, where the straight column pieces are (a letter
// touching the side merges its runs with the side's, so that stretch has none).
// The pieces go to `out`; false when the boundary is not inked.
bool BoundaryAt(const CRasterImage& page, const std::vector<Piece>& columns, double x, double top, double bottom,
                double lean, double slack, int32_t reach, std::vector<int32_t>& out) {
    if (!InkedAlong(page, 0, x, lean, top, bottom, reach, kMinInkCover)) return false;
    (void)PiecesOnLine(columns, x, lean, top, bottom, reach + kOnSide, slack, out);
    return true;
}

// The middle of the band of columns around x (within `slack`) inked from top to
// bottom, on the columns' lean, for kMinInkCover of it: the side's centre. The
// band nearest to x is taken; `found` is false when there is none.
double InkedBandNear(const CRasterImage& page, double x, double slack, double top, double bottom, double lean,
                     int32_t reach, bool& found) {
    auto inked = [&](double c) { return InkedAlong(page, 0, c, lean, top, bottom, reach, kMinInkCover); };
    const int32_t span = TruncateToInt32(std::ceil(slack));
    for (int32_t d = 0; d <= span; ++d) {
        for (int32_t sign : {1, -1}) {
            const double c = x + sign * d;
            if (!inked(c)) continue;
            double lo = c, hi = c;
            while (hi - c < 2 * reach + slack && inked(hi + 1.0)) hi += 1.0;
            while (c - lo < 2 * reach + slack && inked(lo - 1.0)) lo -= 1.0;
            found = true;
            return 0.5 * (lo + hi);
        }
    }
    found = false;
    return x;
}

// The first side of a long row piece's first cell: the inked band around the
// first column piece from x0 + minSide to x0 + maxSide that overlaps the cell's
// rows, or x0 when there is none.
double FirstInkedColumn(const CRasterImage& page, const std::vector<Piece>& columns, double x0, double top,
                        double bottom, double lean, const Limits& k, int32_t reach) {
    auto p = std::lower_bound(columns.begin(), columns.end(), x0 + k.minSide,
                              [](const Piece& q, double v) { return q.c < v; });
    for (; p != columns.end() && p->c <= x0 + k.maxSide; ++p) {
        if (p->t1 < top || p->t0 > bottom) continue;
        bool found = false;
        const double c = InkedBandNear(page, p->c, kCornerSlack, top, bottom, lean, reach, found);
        if (found) return c;
    }
    return x0;
}

// The group of boxes that has row piece `seed` as the top or bottom of one of
// its cells: columns standing at the seed's ends (one of them leaving it to the
// cell's far row) give the cell; from it cells of the same pitch follow both ways
// while their boundaries and rows are inked.
Group GroupFrom(const CRasterImage& page, const CDirLine& horizontal, const std::vector<Piece>& rows,
                const std::vector<Piece>& columns, const Piece& seed, const Limits& k) {
    Group g;
    const double w = seed.t1 - seed.t0;
    if (w < kSeedShare * k.minSide || w > k.maxCells * k.maxSide) return g;
    const double slack = kCornerSlack + kCornerShare * w;
    const ChainItem& it = horizontal.items[static_cast<size_t>(seed.item)];
    const double slope = it.end > it.start ? (FitCrossAt(it, it.end) - FitCrossAt(it, it.start)) / (it.end - it.start) : 0.0;
    const int32_t reach = std::clamp(TruncateToInt32(it.width), 1, 16) / 2 + 1;
    for (int32_t step : {1, -1}) {
        const double h = std::max(ColumnReach(columns, seed.t0, seed.c, step, slack),
                                  ColumnReach(columns, seed.t1, seed.c, step, slack));
        if (h < k.minSide / kMaxAspect || h > k.maxSide * kMaxAspect) continue;
        const double top = step > 0 ? seed.c : seed.c - h;
        const double bottom = top + h;
        // Straight pieces cover the cell's far row under (or over) the seed as they
        // cover a side: most strokes of text that pass so far have none there, and
        // are left before the ink is read.
        std::vector<int32_t> far;
        if (PiecesOnLine(rows, seed.c + step * h, slope, seed.t0, seed.t1, slack, w + 2.0 * slack, far) < kMinPieceCover)
            continue;
        bool found = false;
        const double x0 = InkedBandNear(page, NearestCross(columns, seed.t0 - 2.0 * slack, seed.t0 + slack, top, bottom, seed.t0),
                                        slack, top, bottom, -slope, reach, found);
        if (!found) continue;
        // A seed as long as a cell ends at the next boundary (the extractor splits
        // rows where columns meet them); a longer one is the row of several cells,
        // whose first boundary is the first inked column a cell's width on.
        const double x1 = w <= k.maxSide
                              ? InkedBandNear(page, seed.t1 + 0.5 * slack, 1.5 * slack, top + slope * w, bottom + slope * w,
                                              -slope, reach, found)
                              : FirstInkedColumn(page, columns, x0, top, bottom, -slope, k, reach);
        const double pitch = x1 - x0;
        if (pitch < k.minSide || pitch > k.maxSide || h < pitch / kMaxAspect || h > pitch * kMaxAspect) continue;
        const double cellSlack = kCornerSlack + kCornerShare * pitch;
        // The columns lean against the rows: x drifts by -slope per row downwards.
        const double lean = -slope;
        std::vector<int32_t> boundaries;
        if (!BoundaryAt(page, columns, x0, top, bottom, lean, cellSlack, reach, boundaries) ||
            !BoundaryAt(page, columns, x1, top + slope * pitch, bottom + slope * pitch, lean, cellSlack, reach,
                        boundaries))
            continue;
        double left = x0, right = x1;
        int32_t cells = 1;
        for (int32_t dir : {1, -1}) {
            double at = dir > 0 ? x1 : x0;
            while (cells < k.maxCells) {
                const double guess = at + dir * pitch;
                const double dy = slope * (guess - x0);
                const double x = InkedBandNear(page, guess, cellSlack, top + dy, bottom + dy, lean, reach, found);
                if (!found) break;
                // The new cell's rows are inked too: a gap between two groups may be a pitch wide.
                const double from = std::min(at, x), to = std::max(at, x);
                const double rise = slope * (from - x0);
                if (!InkedAlong(page, 1, top + rise, slope, from, to, reach, kMinInkCover) ||
                    !InkedAlong(page, 1, bottom + rise, slope, from, to, reach, kMinInkCover))
                    break;
                if (!BoundaryAt(page, columns, x, top + dy, bottom + dy, lean, cellSlack, reach, boundaries)) break;
                at = x;
                ++cells;
            }
            (dir > 0 ? right : left) = at;
        }
        g.left = left;
        g.right = right;
        g.top = top + slope * (left - x0);
        g.bottom = bottom + slope * (left - x0);
        g.slope = slope;
        if (cells < kMinCells) continue;
        // Both rows are inked from end to end, and straight pieces cover part of them.
        const double dyLeft = slope * (left - x0);
        std::vector<int32_t> rowPieces;
        bool inked = true;
        for (double c : {top, bottom}) {
            const double c0 = c + dyLeft;
            if (!InkedAlong(page, 1, c0, slope, left, right, reach, kMinInkCover) ||
                PiecesOnLine(rows, c0, slope, left, right, reach + kOnSide, slack, rowPieces) < kMinPieceCover)
                inked = false;
        }
        if (!inked) continue;
        g.rows = std::move(rowPieces);
        g.columns = std::move(boundaries);
        g.span = std::max(right - left, h) + 2.0 * slack;
        return g;
    }
    return g;
}

// Marks the row pieces along the top and bottom of the cells walked for `g`.
void MarkWalked(const std::vector<Piece>& rows, const Group& g, std::vector<uint8_t>& taken) {
    const double drift = std::fabs(g.slope) * (g.right - g.left) + kCornerSlack;
    for (double c : {g.top, g.bottom}) {
        const double lo = std::min(c, c + g.slope * (g.right - g.left)) - drift;
        const double hi = std::max(c, c + g.slope * (g.right - g.left)) + drift;
        auto p = std::lower_bound(rows.begin(), rows.end(), lo, [](const Piece& q, double v) { return q.c < v; });
        for (; p != rows.end() && p->c <= hi; ++p) {
            if (p->t0 < g.left - kCornerSlack || p->t1 > g.right + kCornerSlack) continue;
            if (std::fabs(p->c - (c + g.slope * (0.5 * (p->t0 + p->t1) - g.left))) > kCornerSlack) continue;
            taken[static_cast<size_t>(p->item)] = 1;
        }
    }
}

// True when one of the group's sides is part of a found line longer than the group.
bool PartOfLongerLine(const CDirLine& horizontal, const CDirLine& vertical, const Group& g) {
    auto longer = [&](const CDirLine& set, int32_t item) {
        return FoundLineThrough(set, set.items[static_cast<size_t>(item)], kCornerSlack, g.span) >= 0;
    };
    for (int32_t r : g.rows)
        if (longer(horizontal, r)) return true;
    for (int32_t c : g.columns)
        if (longer(vertical, c)) return true;
    return false;
}

// Adds the chosen items of `set` that no found line covers as lines, tagged as
// box sides; found lines are left as they are.
void AddFreshSides(CDirLine& set, std::vector<int32_t> chosen, LineTags& tags) {
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    std::vector<int32_t> fresh;
    for (int32_t item : chosen)
        if (FoundLineThrough(set, set.items[static_cast<size_t>(item)], kCornerSlack, -1.0) < 0) fresh.push_back(item);
    for (int32_t item : fresh) {
        const int32_t at = set.AddLineFromItem(item);
        if (at >= 0) TagSide(tags, set, at);
    }
}

// True when a found line of `set` other than `a` and `b` lies between them over
// most of the span [t0, t1]: they are not the two rows of one frame.
bool LineBetween(const CDirLine& set, int32_t a, int32_t b, double t0, double t1) {
    const FrameLine& la = set.lines[static_cast<size_t>(a)];
    const FrameLine& lb = set.lines[static_cast<size_t>(b)];
    const double mid = 0.5 * (t0 + t1);
    const double ca = set.CrossAt(la, mid), cb = set.CrossAt(lb, mid);
    for (int32_t i = 0; i < set.lineCount; ++i) {
        if (i == a || i == b) continue;
        const FrameLine& l = set.lines[static_cast<size_t>(i)];
        const double l0 = std::min(l.x1, l.x2), l1 = std::max(l.x1, l.x2);
        if (std::min(l1, t1) - std::max(l0, t0) < 0.5 * (t1 - t0)) continue;
        const double c = set.CrossAt(l, std::clamp(mid, l0, l1));
        if (c > ca + kCornerSlack && c < cb - kCornerSlack) return true;
    }
    return false;
}

// The last column, from x outwards (`end` -1: to the left, 1: to the right), of
// the band inked from y0 to y1 for kMinInkCover on the lean.
double OuterEdge(const CRasterImage& page, double x, int32_t end, double y0, double y1, double lean, int32_t reach) {
    double c = x;
    for (int32_t k = 0; k < 64 && InkedAlong(page, 0, c + end, lean, y0, y1, reach, kMinInkCover); ++k) c += end;
    return c;
}

// True when a found vertical line runs through (x, y).
bool FoundColumnThrough(const CDirLine& vertical, double x, double y) {
    for (int32_t i = 0; i < vertical.lineCount; ++i) {
        const FrameLine& l = vertical.lines[static_cast<size_t>(i)];
        if (y < l.y1 || y > l.y2) continue;
        if (std::fabs(vertical.CrossAt(l, y) - x) <= kCornerSlack) return true;
    }
    return false;
}

}  // namespace

void AddBoxGroupSides(FormPage& f, int32_t maxCells, int32_t minSide, int32_t maxSide, int32_t maxWidth) {
    if (maxCells < 2 || minSide <= 0 || maxSide < minSide || maxWidth <= 0) return;
    if (f.image == nullptr || !f.image->HasPixels() || f.image->bitCount != 1) return;
    const Limits k{std::min(maxCells, 64), static_cast<double>(minSide), static_cast<double>(maxSide)};
    const double longestRow = k.maxCells * k.maxSide + 2.0 * (kCornerSlack + kCornerShare * k.maxSide);
    const double longestColumn = k.maxSide * kMaxAspect + 2.0 * (kCornerSlack + kCornerShare * k.maxSide);
    const std::vector<Piece> rows = StraightPieces(f.horizontal, longestRow, maxWidth + 0.5);
    const std::vector<Piece> columns = StraightPieces(f.vertical, longestColumn, maxWidth + 0.5);
    std::vector<int32_t> chosenRows, chosenColumns;
    // Row pieces of a group already chosen give the same group again.
    std::vector<uint8_t> taken(static_cast<size_t>(std::max(f.horizontal.itemCount, 0)), 0);
    for (const Piece& seed : rows) {
        if (taken[static_cast<size_t>(seed.item)] != 0) continue;
        const Group g = GroupFrom(*f.image, f.horizontal, rows, columns, seed, k);
        // The other row pieces of the cells walked would walk the same cells again.
        if (g.right > g.left) MarkWalked(rows, g, taken);
        if (g.columns.empty() || PartOfLongerLine(f.horizontal, f.vertical, g)) continue;
        chosenRows.insert(chosenRows.end(), g.rows.begin(), g.rows.end());
        chosenColumns.insert(chosenColumns.end(), g.columns.begin(), g.columns.end());
    }
    // Lines are added once all groups are chosen, since each addition moves the lines.
    AddSides(f.horizontal, std::move(chosenRows), f.tags, -1.0);
    AddSides(f.vertical, std::move(chosenColumns), f.tags, -1.0);
}

void AddFrameSides(FormPage& f, int32_t minHeight, int32_t maxHeight, int32_t maxWidth) {
    if (maxHeight <= 0 || maxHeight < minHeight || maxWidth <= 0) return;
    if (f.image == nullptr || !f.image->HasPixels() || f.image->bitCount != 1) return;
    const CDirLine& rows = f.horizontal;
    const double slack = kCornerSlack + kCornerShare * maxHeight;
    const std::vector<Piece> columns = StraightPieces(f.vertical, maxHeight + 2.0 * slack, maxWidth + 0.5);
    std::vector<int32_t> chosen;
    const int32_t n = std::min(rows.lineCount, static_cast<int32_t>(rows.lines.size()));
    for (int32_t a = 0; a < n; ++a) {
        const FrameLine& top = rows.lines[static_cast<size_t>(a)];
        const double a0 = std::min(top.x1, top.x2), a1 = std::max(top.x1, top.x2);
        for (int32_t b = 0; b < n; ++b) {
            const FrameLine& base = rows.lines[static_cast<size_t>(b)];
            const double b0 = std::min(base.x1, base.x2), b1 = std::max(base.x1, base.x2);
            if (b == a || std::fabs(a0 - b0) > slack || std::fabs(a1 - b1) > slack) continue;
            const double h = rows.CrossAt(base, 0.5 * (b0 + b1)) - rows.CrossAt(top, 0.5 * (b0 + b1));
            if (h < minHeight || h > maxHeight || LineBetween(rows, a, b, std::max(a0, b0), std::min(a1, b1))) continue;
            const double lean = a1 > a0 ? -(rows.CrossAt(top, a1) - rows.CrossAt(top, a0)) / (a1 - a0) : 0.0;
            const int32_t reach = std::clamp(TruncateToInt32(std::max(top.width, base.width)), 1, 16) / 2 + 1;
            // Each end: the column from the top row to the bottom one, inked along
            // its length, whose straight pieces become lines.
            for (int32_t end : {-1, 1}) {
                const double x = end < 0 ? 0.5 * (a0 + b0) : 0.5 * (a1 + b1);
                const double y0 = rows.CrossAt(top, x), y1 = rows.CrossAt(base, x);
                bool found = false;
                // The rows end at the side: it is sought only a corner's slack around their ends.
                const double mid = InkedBandNear(*f.image, x, kCornerSlack + reach, y0, y1, lean, reach, found);
                if (!found) continue;
                // A letter written against the end merges its stem into the band:
                // the frame's end is the band's outer edge.
                const double c = OuterEdge(*f.image, mid, end, y0, y1, lean, reach) - end * (reach + 0.5 * top.width);
                if (FoundColumnThrough(f.vertical, c, 0.5 * (y0 + y1))) continue;
                // Rows that run on past the column were cut there by a letter, not
                // closed by a frame's end.
                const double from = c + end * (2 * reach + 1), to = from + end * (3 * reach + 4);
                const double r0 = std::min(from, to), r1 = std::max(from, to);
                if (InkedAlong(*f.image, 1, y0 + (r0 - x) * -lean, -lean, r0, r1, reach, kRunOnInk) ||
                    InkedAlong(*f.image, 1, y1 + (r0 - x) * -lean, -lean, r0, r1, reach, kRunOnInk))
                    continue;
                std::vector<int32_t> pieces;
                if (PiecesOnLine(columns, c, lean, y0, y1, 0.5 * top.width + kOnSide, slack, pieces) >= kMinPieceCover)
                    chosen.insert(chosen.end(), pieces.begin(), pieces.end());
            }
        }
    }
    AddFreshSides(f.vertical, std::move(chosen), f.tags);
}
