// Grown boxes of the lines and their filing by cell.
#include "erase/crossing_partners.h"

#include <algorithm>
#include <cmath>

#include "detect/line_geometry.h"
#include "platform/try_alloc.h"

namespace {

// Pixels added to every reach, far beyond the rounding of the distance sums.
constexpr double kReachSlack = 2.0;

}  // namespace

bool CCrossingPartners::EntryBefore(const Entry& a, const Entry& b) {
    if (a.cx != b.cx) return a.cx < b.cx;
    if (a.cy != b.cy) return a.cy < b.cy;
    return a.line < b.line;
}

int64_t CCrossingPartners::CellOf(double v) { return static_cast<int64_t>(std::floor(v / kCellSide)); }

bool CCrossingPartners::Wide(const Box& b) const {
    const double cells = (std::floor(b.x1 / kCellSide) - std::floor(b.x0 / kCellSide) + 1.0) *
                         (std::floor(b.y1 / kCellSide) - std::floor(b.y0 / kCellSide) + 1.0);
    return cells > static_cast<double>(kMaxCellsPerBox);
}

bool CCrossingPartners::Build(const std::vector<FrameLine>& lines, const std::vector<int32_t>& tolerances) {
    boxes.clear();
    entries.clear();
    wide.clear();
    const size_t n = lines.size();
    allPairs = n <= kAllPairsUpTo;
    if (allPairs) return TryResize(boxes, n);
    if (!TryReserve(boxes, n) || !TryResize(isWide, n) || !TryResize(seen, n)) return false;
    std::fill(isWide.begin(), isWide.end(), 0);
    std::fill(seen.begin(), seen.end(), 0);
    stamp = 0;
    size_t filed = 0;
    for (size_t i = 0; i < n; ++i) {
        const FrameLine& l = lines[i];
        const double t = tolerances[i];
        Box b{0.0, 0.0, 0.0, 0.0, t < 0.0};
        if (!b.empty) {
            const double length = PointDistance(l.x1, l.y1, l.x2, l.y2);
            const double reach = std::sqrt(t * length + t * t) + kReachSlack;
            b.x0 = std::min<double>(l.x1, l.x2) - reach;
            b.x1 = std::max<double>(l.x1, l.x2) + reach;
            b.y0 = std::min<double>(l.y1, l.y2) - reach;
            b.y1 = std::max<double>(l.y1, l.y2) + reach;
            if (Wide(b)) {
                isWide[i] = 1;
            } else {
                filed += static_cast<size_t>((CellOf(b.x1) - CellOf(b.x0) + 1) * (CellOf(b.y1) - CellOf(b.y0) + 1));
            }
        }
        boxes.push_back(b);
    }
    if (!TryReserve(entries, filed) || !TryReserve(wide, n)) return false;
    for (size_t i = 0; i < n; ++i) {
        const Box& b = boxes[i];
        if (b.empty) continue;
        if (isWide[i] != 0) {
            wide.push_back(static_cast<int32_t>(i));
            continue;
        }
        for (int64_t cx = CellOf(b.x0); cx <= CellOf(b.x1); ++cx)
            for (int64_t cy = CellOf(b.y0); cy <= CellOf(b.y1); ++cy)
                entries.push_back({cx, cy, static_cast<int32_t>(i)});
    }
    std::sort(entries.begin(), entries.end(), EntryBefore);
    return true;
}

bool CCrossingPartners::Overlap(int32_t a, int32_t b) const {
    const Box& p = boxes[static_cast<size_t>(a)];
    const Box& q = boxes[static_cast<size_t>(b)];
    return !p.empty && !q.empty && p.x0 <= q.x1 && q.x0 <= p.x1 && p.y0 <= q.y1 && q.y0 <= p.y1;
}

void CCrossingPartners::Take(int32_t i, int32_t j, std::vector<int32_t>& out) {
    if (j <= i || seen[static_cast<size_t>(j)] == stamp) return;
    seen[static_cast<size_t>(j)] = stamp;
    if (Overlap(i, j)) out.push_back(j);
}

void CCrossingPartners::PartnersOf(int32_t i, std::vector<int32_t>& out) {
    out.clear();
    const int32_t n = static_cast<int32_t>(boxes.size());
    if (allPairs) {
        for (int32_t j = i + 1; j < n; ++j) out.push_back(j);
        return;
    }
    const Box& b = boxes[static_cast<size_t>(i)];
    if (b.empty) return;
    if (isWide[static_cast<size_t>(i)] != 0) {
        for (int32_t j = i + 1; j < n; ++j)
            if (Overlap(i, j)) out.push_back(j);
        return;
    }
    if (++stamp == 0) {
        std::fill(seen.begin(), seen.end(), 0);
        stamp = 1;
    }
    for (int64_t cx = CellOf(b.x0); cx <= CellOf(b.x1); ++cx) {
        auto it = std::lower_bound(entries.begin(), entries.end(), Entry{cx, CellOf(b.y0), i + 1},
                                   EntryBefore);
        for (; it != entries.end() && it->cx == cx && it->cy <= CellOf(b.y1); ++it) Take(i, it->line, out);
    }
    for (const int32_t j : wide) Take(i, j, out);
    std::sort(out.begin(), out.end());
}
