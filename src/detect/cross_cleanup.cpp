// Cross-direction cleanup: joins the pieces of a ruling line that its extractor
// left apart. Two pieces on one line that run nearly parallel are joined when they
// overlap or leave a gap shorter than the join length, unless three or more lines
// of the other direction cross that gap near its middle.
#include "detect/frame_detector.h"

#include <algorithm>
#include <cmath>

namespace {

// Pieces farther apart than this across the line at the middle are separate lines.
constexpr double kCollinearTolerance = 5.0;
// A gap crossed by more lines of the other direction than this stays open.
constexpr int32_t kMaxGapCrossings = 2;
// Crossings count this far beyond either end of the gap.
constexpr int32_t kGapMargin = 3;

// Within k radians, with lines of opposite orientation counting as parallel.
bool WithinAngle(const FrameLine& a, const FrameLine& b, double k) {
    const double d = std::fabs(a.angle - b.angle);
    return d < k || std::fabs(d - kPi) < k;
}

}  // namespace

int32_t CFrameDetector::CleanCrossLines(int32_t joinLength) {
    CleanDirection(horizontal, vertical, joinLength);
    CleanDirection(vertical, horizontal, joinLength);
    return 0;
}

void CFrameDetector::CleanDirection(CDirLine& own, const CDirLine& other, int32_t joinLength) {
    const bool horizontalPass = &own == &horizontal;
    const double directAngle = horizontalPass ? kTwoDegrees : kTenDegrees;
    auto startOf = [&](const FrameLine& l) { return horizontalPass ? l.x1 : l.y1; };
    auto endOf = [&](const FrameLine& l) { return horizontalPass ? l.x2 : l.y2; };
    const int64_t join = joinLength;

    int32_t i = 0;
    while (i < own.lineCount) {
        // The copy stays as it is while line i grows during the inner walk.
        const FrameLine a = own.lines[i];
        bool merged = false;
        int32_t j = i + 1;
        while (j < own.lineCount) {
            const FrameLine b = own.lines[j];
            const int32_t lo = std::min(endOf(a), endOf(b));
            const int32_t hi = std::max(startOf(a), startOf(b));
            const int32_t m = static_cast<int32_t>((int64_t{lo} + hi) / 2);
            const double crossA = own.CrossAt(a, m);
            const double crossB = own.CrossAt(b, m);
            if (std::fabs(crossA - crossB) > kCollinearTolerance) {
                ++j;
                continue;
            }
            bool joinPair = false;
            if (lo >= hi && WithinAngle(a, b, directAngle)) {
                joinPair = true;
            } else if (int64_t{hi} < lo + join) {
                const int32_t g = std::min(RoundedDistance({a.x1, a.y1}, {b.x2, b.y2}),
                                           RoundedDistance({b.x1, b.y1}, {a.x2, a.y2}));
                if (g < joinLength && WithinAngle(a, b, kTenDegrees)) {
                    const double mid = (crossA + crossB) / 2;
                    // Truncated toward zero, saturating far outside any page.
                    const int32_t c = static_cast<int32_t>(std::max(-2147483648.0, std::min(2147483647.0, mid)));
                    const LinePoint p = horizontalPass ? LinePoint{m, c} : LinePoint{c, m};
                    int32_t crossings = 0;
                    for (int32_t k = 0; k < other.lineCount; ++k) {
                        LinePoint q{0, 0};
                        if (CrossPoint(a, other.lines[k], q, joinLength) != kCrossMeets) {
                            continue;
                        }
                        const int64_t along = horizontalPass ? q.x : q.y;
                        if (RoundedDistance(q, p) < joinLength / 2 && along > int64_t{lo} - kGapMargin &&
                            along < int64_t{hi} + kGapMargin) {
                            ++crossings;
                        }
                    }
                    joinPair = crossings <= kMaxGapCrossings;
                }
            }
            // A refused merge leaves line j in place; go on past it so the walk ends.
            const int32_t before = own.lineCount;
            if (joinPair && own.MergeLines(i, j, 1) == 0 && own.lineCount < before) {
                merged = true;  // line j is gone; the next line is now at j
                continue;
            }
            ++j;
        }
        if (!(horizontalPass && merged)) {
            ++i;
        }
    }
}
