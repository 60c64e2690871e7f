// The line record helpers: segment angles, the cross-coordinate of a fit or a line
// at an along-coordinate, filling a line from its candidate, and the edits of the
// line set (deletion, the skew filter, growth by the shared capacity counter).
#include <cmath>

#include "dirline/dir_line.h"
#include "dirline/process_state.h"
#include "platform/try_alloc.h"

namespace {

// Lines further than 7 degrees from the page skew are dropped.
constexpr double kSkewTolerance = 0.12217304763611113;

}  // namespace

double LineAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x2 == x1) {
        if (y2 < y1) return kHalfPi;
        if (y2 > y1) return -kHalfPi;
        return 0.0;
    }
    const double a = std::atan(static_cast<double>(y1 - y2) / static_cast<double>(x2 - x1));
    if (x2 > x1) return a;
    // Right to left: the half turn is added above the axis and subtracted on and
    // below it, so a leftward segment along a row gets -pi.
    return y2 < y1 ? a + kPi : a - kPi;
}

double CDirLine::CrossAt(const FrameLine& line, double t) const {
    // A candidate index outside the array cannot be evaluated; such a line is
    // read by its end points like one without a candidate.
    if (line.candidate >= 0 && line.candidate < candidateCount &&
        line.candidate < static_cast<int32_t>(candidates.size()))
        return FitCrossAt(candidates[static_cast<size_t>(line.candidate)], t);
    if (direction == 1) {
        if (line.x1 == line.x2) return line.y1;
        return line.y1 + (t - line.x1) * (line.y2 - line.y1) / (line.x2 - line.x1);
    }
    if (line.y1 == line.y2) return line.x1;
    return line.x1 + (t - line.y1) * (line.x2 - line.x1) / (line.y2 - line.y1);
}

void CDirLine::FillLine(FrameLine& out, const LineCandidate& cand) {
    if (direction == 1) {
        out.x1 = cand.start;
        out.y1 = cand.crossStart;
        out.x2 = cand.end;
        out.y2 = cand.crossEnd;
    } else {
        out.x1 = cand.crossStart;
        out.y1 = cand.start;
        out.x2 = cand.crossEnd;
        out.y2 = cand.end;
    }
    out.angle = LineAngle(out.x1, out.y1, out.x2, out.y2);
    out.width = cand.width;
    out.quality = cand.quality;
    out.kind = 0;
    out.offSkew = 0;
    out.reliable = 0;
}

void CDirLine::RemoveLine(int32_t index) {
    // An index outside the set deletes nothing.
    if (index < 0 || index >= lineCount) return;
    for (int32_t i = index; i + 1 < lineCount; ++i) lines[static_cast<size_t>(i)] = lines[static_cast<size_t>(i) + 1];
    --lineCount;
}

int32_t CDirLine::KeepNearSkew(double skew) {
    int32_t i = 0;
    while (i < lineCount) {
        const double a = lines[static_cast<size_t>(i)].angle;
        const double dev = direction == 1 ? std::fabs(a - skew) : std::fabs(a + kHalfPi - skew);
        if (dev > kSkewTolerance) RemoveLine(i);
        else ++i;
    }
    return 0;
}

int32_t CDirLine::AllocateLines() {
    lines.clear();
    lines.shrink_to_fit();
    lineCount = 0;
    return TryResize(lines, static_cast<size_t>(SharedState().lineCapacity)) ? 0 : -1;
}

int32_t CDirLine::GrowLinesIfFull() {
    ExtractorShared& shared = SharedState();
    const bool atCounter = lineCount >= shared.lineCapacity;
    // The array may also be smaller than the counter when it was allocated before
    // another extractor raised the counter; it then grows to the counter as well.
    if (!atCounter && lineCount < static_cast<int32_t>(lines.size())) return 0;
    if (atCounter) shared.lineCapacity += kLineCapacityStep;
    if (!TryResize(lines, static_cast<size_t>(shared.lineCapacity))) return -1;
    return 0;
}
