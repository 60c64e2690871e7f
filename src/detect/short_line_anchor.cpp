// Short vertical lines that do not end on horizontal lines. The sides of
// character boxes end on the box's top and bottom; a straight pen stroke that
// crosses a rule, or stands on it, has a free end, so it is no ruling line. The
// pieces of a dashed rule have free ends too, but continue each other.
#include <algorithm>
#include <cmath>
#include <vector>

#include "detect/frame_detector.h"
#include "detect/line_geometry.h"

namespace {

// An end lies on a horizontal line when it is within this many pixels of it,
// beyond half the two widths.
constexpr double kAnchorSlack = 2.0;

// 1 when (x, y) lies on one of the horizontal lines, or within the slack of one.
bool OnHorizontalLine(const CDirLine& horizontal, double x, double y, double width) {
    for (int32_t i = 0; i < horizontal.lineCount; ++i) {
        const FrameLine& h = horizontal.lines[static_cast<size_t>(i)];
        const double slack = kAnchorSlack + 0.5 * (h.width + width);
        if (x < std::min(h.x1, h.x2) - slack || x > std::max(h.x1, h.x2) + slack) continue;
        if (std::fabs(horizontal.CrossAt(h, x) - y) <= slack) return true;
    }
    return false;
}

// 1 when another vertical line runs on the prolongation of line `k`: the dashes
// of a dashed rule continue each other, a pen stroke stands alone.
bool ContinuedByAnother(const CDirLine& vertical, int32_t k) {
    const FrameLine& v = vertical.lines[static_cast<size_t>(k)];
    for (int32_t i = 0; i < vertical.lineCount; ++i) {
        if (i == k) continue;
        const FrameLine& o = vertical.lines[static_cast<size_t>(i)];
        const double slack = kAnchorSlack + 0.5 * (o.width + v.width);
        if (std::fabs(vertical.CrossAt(o, v.y1) - v.x1) <= slack && std::fabs(vertical.CrossAt(o, v.y2) - v.x2) <= slack)
            return true;
    }
    return false;
}

}  // namespace

void CFrameDetector::KeepAnchoredShortVerticals(int32_t span) {
    // Decided on the set as found, then applied, so that the pieces of one dashed
    // rule keep each other.
    std::vector<uint8_t> drop(static_cast<size_t>(std::max(vertical.lineCount, 0)), 0);
    for (int32_t k = 0; k < vertical.lineCount; ++k) {
        const FrameLine& v = vertical.lines[static_cast<size_t>(k)];
        const bool isShort = std::abs(v.y2 - v.y1) < span;
        const bool anchored = OnHorizontalLine(horizontal, v.x1, v.y1, v.width) &&
                              OnHorizontalLine(horizontal, v.x2, v.y2, v.width);
        drop[static_cast<size_t>(k)] = isShort && !anchored && !ContinuedByAnother(vertical, k) ? 1 : 0;
    }
    for (int32_t k = vertical.lineCount - 1; k >= 0; --k)
        if (drop[static_cast<size_t>(k)] != 0) vertical.RemoveLine(k);
}
