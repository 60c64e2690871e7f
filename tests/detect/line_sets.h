// Hand-made line sets for the detector's tests: lines without a candidate (kind
// 3, so merging joins them by their end points) placed straight into an
// extractor's line set.
#pragma once

#include <cstdint>
#include <vector>

#include "detect/frame_detector.h"

namespace testlines {

// A line from (x1, y1) to (x2, y2) with the angle of its end points.
inline FrameLine Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double quality = 1.0) {
    FrameLine l{};
    l.candidate = -1;
    l.kind = 3;
    l.x1 = x1;
    l.y1 = y1;
    l.x2 = x2;
    l.y2 = y2;
    l.angle = LineAngle(x1, y1, x2, y2);
    l.width = 3.0;
    l.quality = quality;
    return l;
}

// The same end points with an angle of the test's choosing.
inline FrameLine WithAngle(FrameLine l, double angle) {
    l.angle = angle;
    return l;
}

// Replaces the extractor's line set; direction 1 holds horizontal lines.
inline void SetLines(CDirLine& d, int32_t direction, const std::vector<FrameLine>& lines) {
    DirLineParams p{};
    p.maxGap = 15;
    (void)d.SetParameters(direction, p);
    d.lines = lines;
    d.lines.resize(lines.size() + 50);  // room like a real set has
    d.lineCount = static_cast<int32_t>(lines.size());
}

inline std::vector<FrameLine> LinesOf(const CDirLine& d) {
    return std::vector<FrameLine>(d.lines.begin(), d.lines.begin() + d.lineCount);
}

}  // namespace testlines
