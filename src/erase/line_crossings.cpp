// Lines of the other direction meeting a line's band: see line_crossings.h.
#include "erase/line_crossings.h"

#include <algorithm>
#include <cmath>

#include "erase/try_append.h"

namespace {

// How far beyond the band an end of the other line may stop and still meet it.
constexpr double kMeetReach = 3.0;

// Where line o, of the other direction, lies across at the along position `t` of
// a line (x of a vertical line at row t, y of a horizontal one at column t).
double AcrossAt(const FrameLine& o, bool otherHorizontal, double t) {
    const double a0 = otherHorizontal ? o.x1 : o.y1;
    const double a1 = otherHorizontal ? o.x2 : o.y2;
    const double c0 = otherHorizontal ? o.y1 : o.x1;
    const double c1 = otherHorizontal ? o.y2 : o.x2;
    if (a1 == a0) return c0;
    return c0 + (c1 - c0) * (t - a0) / (a1 - a0);
}

}  // namespace

bool CrossingSpans(const FrameLine& l, bool isHorizontal, const CDirLine& other, const std::vector<uint8_t>& qualified,
                   std::vector<AlongSpan>& out) {
    out.clear();
    const int32_t held = std::min(other.lineCount, static_cast<int32_t>(other.lines.size()));
    for (int32_t n = 0; n < held; ++n) {
        const FrameLine& o = other.lines[static_cast<size_t>(n)];
        if (static_cast<size_t>(n) >= qualified.size() || qualified[static_cast<size_t>(n)] == 0) continue;
        // Where o lies along l, and where l lies across there (o's own coordinates).
        const double along = AcrossAt(o, !isHorizontal, isHorizontal ? (static_cast<double>(l.y1) + l.y2) / 2.0 : (static_cast<double>(l.x1) + l.x2) / 2.0);
        const double across = AcrossAt(l, isHorizontal, along);
        const double reach = l.width / 2.0 + o.width / 2.0 + kMeetReach;
        const double o0 = isHorizontal ? std::min(o.y1, o.y2) : std::min(o.x1, o.x2);
        const double o1 = isHorizontal ? std::max(o.y1, o.y2) : std::max(o.x1, o.x2);
        const double l0 = isHorizontal ? std::min(l.x1, l.x2) : std::min(l.y1, l.y2);
        const double l1 = isHorizontal ? std::max(l.x1, l.x2) : std::max(l.y1, l.y2);
        if (o0 > across + reach || o1 < across - reach) continue;
        if (along < l0 - reach || along > l1 + reach) continue;
        const double half = o.width / 2.0 + o.width;  // o's band and its width again on each side
        if (!TryAppend(out, AlongSpan{static_cast<int32_t>(std::floor(along - half)),
                                      static_cast<int32_t>(std::ceil(along + half))}))
            return false;
    }
    return true;
}
