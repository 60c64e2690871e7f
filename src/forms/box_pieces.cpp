#include "forms/box_pieces.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace box_pieces {

std::vector<Piece> StraightPieces(const CDirLine& set, double maxLength, double maxWidth) {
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

double NearestCross(const std::vector<Piece>& pieces, double lo, double hi, double t0, double t1, double near) {
    auto from = std::lower_bound(pieces.begin(), pieces.end(), lo, [](const Piece& p, double v) { return p.c < v; });
    double best = near;
    double bestDistance = -1.0;
    for (auto p = from; p != pieces.end() && p->c <= hi; ++p) {
        if (p->t1 < t0 || p->t0 > t1) continue;
        const double d = std::fabs(p->c - near);
        if (bestDistance < 0.0 || d < bestDistance) {
            bestDistance = d;
            best = p->c;
        }
    }
    return best;
}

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
    return reach;
}

int32_t FoundLineThrough(const CDirLine& set, const ChainItem& it, double slack, double maxLength) {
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

void TagSide(LineTags& tags, const CDirLine& set, int32_t line) {
    if (LineTag* t = tags.At(set.direction, set.lines[static_cast<size_t>(line)].candidate)) t->checkBoxSide = 1;
}

void AddSides(CDirLine& set, std::vector<int32_t> chosen, LineTags& tags, double maxLength) {
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    std::vector<int32_t> fresh;
    for (int32_t item : chosen) {
        const int32_t found = FoundLineThrough(set, set.items[static_cast<size_t>(item)], kCornerSlack, maxLength);
        if (found < 0) fresh.push_back(item);
        else TagSide(tags, set, found);
    }
    for (int32_t item : fresh) {
        const int32_t at = set.AddLineFromItem(item);
        if (at >= 0) TagSide(tags, set, at);
    }
}

}  // namespace box_pieces
