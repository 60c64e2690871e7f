// Check boxes: small closed squares and rectangles of thin lines. Their sides are
// too short to be found as lines by their length, but four straight chain items
// that close a rectangle are plainly a printed box; their sides become lines so
// that erasure removes them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "detect/frame_detector.h"

namespace {

// A box is at most this many times as tall as it is wide, and as wide as tall.
constexpr double kMaxAspect = 2.0;
// A side is found when chain items along it cover this share of its length (a
// tick or cross drawn through a side cuts its chain into pieces).
constexpr double kMinSideCover = 0.7;
// A side leans by at most this many pixels per pixel of length, beyond one pixel.
constexpr double kMaxLean = 0.1;
// Ends and corners meet within this many pixels plus this share of the side.
constexpr double kCornerSlack = 3.0;
constexpr double kCornerShare = 0.12;

// One straight chain item of an extractor, as a span [t0, t1] at cross c.
struct Piece {
    int32_t item;
    double t0, t1, c;
};

// The straight thin items of `set` no longer than `maxLength`, sorted by their cross.
std::vector<Piece> StraightPieces(const CDirLine& set, int32_t maxLength, double maxWidth) {
    std::vector<Piece> pieces;
    for (int32_t i = 0; i < set.itemCount && static_cast<size_t>(i) < set.items.size(); ++i) {
        const ChainItem& it = set.items[static_cast<size_t>(i)];
        const int32_t length = it.end - it.start + 1;
        if (length > maxLength || it.pointCount < 2 || it.width >= maxWidth) continue;
        if (std::abs(it.crossEnd - it.crossStart) > 1.0 + kMaxLean * length) continue;
        pieces.push_back({i, static_cast<double>(it.start), static_cast<double>(it.end),
                          0.5 * (it.crossStart + it.crossEnd)});
    }
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.c < b.c; });
    return pieces;
}

// The longest piece within `slack` of cross c inside [t0, t1], when the pieces
// there together cover at least kMinSideCover of it; otherwise -1. One item is
// enough for erasure to find the side; the others are the corners' stubs.
int32_t SideAt(const std::vector<Piece>& pieces, double c, double t0, double t1, double slack) {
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
    return covered >= kMinSideCover * (t1 - t0) ? longest : -1;
}

// How far the column pieces within `slack` of cross x reach from t on in the
// direction of `step` (1: down, -1: up), across gaps up to `slack` (a side cut by
// a tick or cross is several pieces). t itself when no piece starts there.
double ColumnReach(const std::vector<Piece>& columns, double x, double t, int32_t step, double slack) {
    auto from = std::lower_bound(columns.begin(), columns.end(), x - slack,
                                 [](const Piece& p, double v) { return p.c < v; });
    std::vector<std::pair<double, double>> spans;  // along `step`, from t
    for (auto p = from; p != columns.end() && p->c <= x + slack; ++p)
        spans.emplace_back(step > 0 ? p->t0 - t : t - p->t1, step > 0 ? p->t1 - t : t - p->t0);
    std::sort(spans.begin(), spans.end());
    double reach = 0.0;
    for (const auto& [a, b] : spans) {
        if (b <= reach) continue;
        if (a > reach + slack) break;
        if (a >= -slack) reach = b;
    }
    return t + step * reach;
}

// The first found line of `set` longer than `maxLength` that runs through the
// item's middle (0: any found line), or -1.
int32_t FoundLineThrough(const CDirLine& set, const ChainItem& it, double slack, double maxLength = 0.0) {
    const double t = 0.5 * (it.start + it.end);
    const double c = 0.5 * (it.crossStart + it.crossEnd);
    for (int32_t i = 0; i < set.lineCount; ++i) {
        const FrameLine& l = set.lines[static_cast<size_t>(i)];
        const double a = set.direction == 1 ? std::min(l.x1, l.x2) : l.y1;
        const double b = set.direction == 1 ? std::max(l.x1, l.x2) : l.y2;
        if (t < a || t > b || b - a <= maxLength) continue;
        if (std::fabs(set.CrossAt(l, t) - c) <= slack) return i;
    }
    return -1;
}

bool OnFoundLine(const CDirLine& set, const ChainItem& it, double slack, double maxLength = 0.0) {
    return FoundLineThrough(set, it, slack, maxLength) >= 0;
}

// Adds the chosen items of `set` that no found line covers, as lines. The
// candidates of the sides, found before or added, go to `sides` (sorted).
void AddSides(CDirLine& set, std::vector<int32_t> chosen, std::vector<int32_t>& sides) {
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    std::vector<int32_t> fresh;
    for (int32_t item : chosen) {
        const int32_t found = FoundLineThrough(set, set.items[static_cast<size_t>(item)], kCornerSlack);
        if (found < 0) fresh.push_back(item);
        else sides.push_back(set.lines[static_cast<size_t>(found)].candidate);
    }
    for (int32_t item : fresh) {
        const int32_t at = set.AddLineFromItem(item);
        if (at >= 0) sides.push_back(set.lines[static_cast<size_t>(at)].candidate);
    }
    std::sort(sides.begin(), sides.end());
    sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
}

}  // namespace

void CFrameDetector::AddCheckBoxSides(int32_t minSide, int32_t maxSide, int32_t maxWidth) {
    if (minSide <= 0 || maxSide < minSide || maxWidth <= 0) return;
    const int32_t longest = maxSide + static_cast<int32_t>(std::ceil(kCornerSlack + kCornerShare * maxSide));
    const std::vector<Piece> rows = StraightPieces(horizontal, longest, maxWidth + 0.5);
    const std::vector<Piece> columns = StraightPieces(vertical, longest, maxWidth + 0.5);
    std::vector<int32_t> chosenRows, chosenColumns;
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
                const double reach = ColumnReach(columns, x, seed.c, step, slack);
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
        // A side that is part of a longer line (a comb's rule under a written
        // letter, a table's rule) makes no box.
        const double span = std::max(w, bottom - top.c) + 2.0 * slack;
        auto longer = [&](const CDirLine& set, int32_t item) {
            return OnFoundLine(set, set.items[static_cast<size_t>(item)], kCornerSlack, span);
        };
        if (longer(horizontal, roof) || longer(horizontal, base) || longer(vertical, left) || longer(vertical, right))
            continue;
        chosenRows.insert(chosenRows.end(), {roof, base});
        chosenColumns.insert(chosenColumns.end(), {left, right});
    }
    // Lines are added once all boxes are chosen, since each addition moves the lines.
    AddSides(horizontal, std::move(chosenRows), checkBoxSides[1]);
    AddSides(vertical, std::move(chosenColumns), checkBoxSides[0]);
}

bool CFrameDetector::IsCheckBoxSide(int32_t direction, const FrameLine& line) const {
    const std::vector<int32_t>& sides = checkBoxSides[direction != 0 ? 1 : 0];
    return line.candidate >= 0 && std::binary_search(sides.begin(), sides.end(), line.candidate);
}
