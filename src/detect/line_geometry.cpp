// Point distances and the meeting point of two line segments, in double
// precision on the end point coordinates.
#include "detect/line_geometry.h"

#include <cmath>
#include <limits>

namespace {

// Rounds a finite value to an int32 as value + 0.5 truncated toward zero,
// saturating outside the int32 range instead of overflowing.
int32_t RoundToInt32(double v) {
    const double r = v + 0.5;
    if (!(r > -2147483648.0)) {
        return std::numeric_limits<int32_t>::min();
    }
    if (r >= 2147483648.0) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(r);
}

}  // namespace

int32_t RoundedDistance(LinePoint a, LinePoint b) {
    const double dx = static_cast<double>(int64_t{a.x} - b.x);
    const double dy = static_cast<double>(int64_t{a.y} - b.y);
    // Exact for any distance on a page: the squares stay below 2^53.
    const double s = dx * dx + dy * dy;
    return RoundToInt32(std::sqrt(s));
}

double PointDistance(double x1, double y1, double x2, double y2) {
    const double dy = y1 - y2;
    const double dx = x1 - x2;
    return std::sqrt(dy * dy + dx * dx);
}

int32_t CrossPoint(FrameLine a, FrameLine b, LinePoint& q, int32_t tolerance) {
    const double d = std::fabs(a.angle - b.angle);
    if (d < kTenDegrees || std::fabs(d - kPi) < kTenDegrees) {
        return kCrossParallel;
    }
    const double ax1 = a.x1, ay1 = a.y1, bx1 = b.x1, by1 = b.y1;
    const double dxA = static_cast<double>(a.x2) - ax1;
    const double dyA = static_cast<double>(a.y2) - ay1;
    const double dxB = static_cast<double>(b.x2) - bx1;
    const double dyB = static_cast<double>(b.y2) - by1;
    if (dxB * dyA == dyB * dxA) {
        return kCrossParallel;  // also every degenerate segment of length 0
    }
    double x;
    double y;
    if (dxA == 0.0) {
        // dxB is not 0 here: both 0 would have made the two products equal.
        x = ax1;
        y = by1 + (ax1 - bx1) * dyB / dxB;
    } else {
        x = ((by1 - ay1) * dxB * dxA - dyB * dxA * bx1 + dxB * dyA * ax1) / (dxB * dyA - dyB * dxA);
        y = (dyA * (x - ax1) + dxA * ay1) / dxA;
    }
    q.x = RoundToInt32(x);
    q.y = RoundToInt32(y);
    // Twice the distance by which the point lies beyond the nearer end of a segment.
    const double allowed = 2.0 * tolerance;
    const double lengthA = PointDistance(ax1, ay1, a.x2, a.y2);
    if (std::fabs(PointDistance(x, y, ax1, ay1) + PointDistance(x, y, a.x2, a.y2) - lengthA) > allowed) {
        return kCrossOutside;
    }
    const double lengthB = PointDistance(bx1, by1, b.x2, b.y2);
    if (std::fabs(PointDistance(x, y, bx1, by1) + PointDistance(x, y, b.x2, b.y2) - lengthB) > allowed) {
        return kCrossOutside;
    }
    return kCrossMeets;
}
