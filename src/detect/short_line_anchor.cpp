// Short lines that do not end on lines of the other direction. The sides of
// character boxes end on the box's top and bottom; a straight pen stroke that
// crosses a rule, or stands on it, has a free end, and so has the bar of a
// handprinted T, E or 5 inside a box: no ruling line. The pieces of a dashed rule
// have free ends too, but continue each other.
#include <algorithm>
#include <cmath>
#include <vector>

#include "detect/frame_detector.h"
#include "detect/line_geometry.h"

namespace {

// An end lies on a line when it is within this many pixels of it, beyond half
// the two widths.
constexpr double kAnchorSlack = 2.0;

// Along- and cross-coordinate of (x, y) in the frame of the lines of `set`.
double AlongOf(const CDirLine& set, double x, double y) { return set.direction == 1 ? x : y; }
double CrossOf(const CDirLine& set, double x, double y) { return set.direction == 1 ? y : x; }

// 1 when (x, y) lies on one of the lines of `other`, or within the slack of one.
bool OnOtherLine(const CDirLine& other, double x, double y, double width) {
    const double t = AlongOf(other, x, y);
    const double c = CrossOf(other, x, y);
    for (int32_t i = 0; i < other.lineCount; ++i) {
        const FrameLine& o = other.lines[static_cast<size_t>(i)];
        const double slack = kAnchorSlack + 0.5 * (o.width + width);
        const double a1 = AlongOf(other, o.x1, o.y1);
        const double a2 = AlongOf(other, o.x2, o.y2);
        if (t < std::min(a1, a2) - slack || t > std::max(a1, a2) + slack) continue;
        if (std::fabs(other.CrossAt(o, t) - c) <= slack) return true;
    }
    return false;
}

// 1 when another line of `own` runs on the prolongation of line `k`: the dashes
// of a dashed rule continue each other, a pen stroke stands alone.
bool ContinuedByAnother(const CDirLine& own, int32_t k) {
    const FrameLine& v = own.lines[static_cast<size_t>(k)];
    for (int32_t i = 0; i < own.lineCount; ++i) {
        if (i == k) continue;
        const FrameLine& o = own.lines[static_cast<size_t>(i)];
        const double slack = kAnchorSlack + 0.5 * (o.width + v.width);
        if (std::fabs(own.CrossAt(o, AlongOf(own, v.x1, v.y1)) - CrossOf(own, v.x1, v.y1)) <= slack &&
            std::fabs(own.CrossAt(o, AlongOf(own, v.x2, v.y2)) - CrossOf(own, v.x2, v.y2)) <= slack)
            return true;
    }
    return false;
}

// Drops the lines of `own` shorter than `span` whose ends do not both lie on
// lines of `other` and that no line of `own` continues. Decided on the set as
// found, then applied, so that the pieces of one dashed rule keep each other.
void KeepAnchored(CDirLine& own, const CDirLine& other, int32_t span) {
    std::vector<uint8_t> drop(static_cast<size_t>(std::max(own.lineCount, 0)), 0);
    for (int32_t k = 0; k < own.lineCount; ++k) {
        const FrameLine& v = own.lines[static_cast<size_t>(k)];
        const bool isShort = std::abs(AlongOf(own, v.x2, v.y2) - AlongOf(own, v.x1, v.y1)) < span;
        const bool anchored = OnOtherLine(other, v.x1, v.y1, v.width) && OnOtherLine(other, v.x2, v.y2, v.width);
        drop[static_cast<size_t>(k)] = isShort && !anchored && !ContinuedByAnother(own, k) ? 1 : 0;
    }
    for (int32_t k = own.lineCount - 1; k >= 0; --k)
        if (drop[static_cast<size_t>(k)] != 0) own.RemoveLine(k);
}

}  // namespace

void CFrameDetector::KeepAnchoredShortVerticals(int32_t span) { KeepAnchored(vertical, horizontal, span); }

void CFrameDetector::KeepAnchoredShortHorizontals(int32_t span) { KeepAnchored(horizontal, vertical, span); }
