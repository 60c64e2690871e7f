// Short vertical lines that end on no horizontal line. The sides of character
// boxes and the ticks of comb boxes end on the box's horizontal lines; a straight
// pen stroke that crosses a rule has both ends free, so it is no ruling line.
#include <algorithm>
#include <cmath>

#include "detect/frame_detector.h"
#include "detect/line_geometry.h"

namespace {

// An end lies on a horizontal line when it is within this many pixels of it,
// beyond half the two widths.
constexpr double kAnchorSlack = 4.0;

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

}  // namespace

void CFrameDetector::KeepAnchoredShortVerticals(int32_t span) {
    int32_t k = 0;
    while (k < vertical.lineCount) {
        const FrameLine& v = vertical.lines[static_cast<size_t>(k)];
        const bool isShort = std::abs(v.y2 - v.y1) < span;
        const bool anchored = OnHorizontalLine(horizontal, v.x1, v.y1, v.width) &&
                              OnHorizontalLine(horizontal, v.x2, v.y2, v.width);
        if (isShort && !anchored) vertical.RemoveLine(k);
        else ++k;
    }
}
