// Ink beyond the ends of a vertical line: beside its axis, counted in a small box
// past each end with the line's own columns left out, and on its axis, a few rows
// past the end, where a stroke crossing the rule goes on.
#include "erase/short_line_ends.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>

#include "image/bit_pixels.h"

namespace {

// The box past an end reaches this many rows beyond it, plus the line's width,
// and starts this many rows inside it (found ends fall a little short).
constexpr int32_t kBeyondRows = 4;
constexpr int32_t kInsideRows = 2;
// It reaches this many columns to each side beyond the line's half width.
constexpr int32_t kSideColumns = 8;
// Columns of the line's own continuation: its half width plus this.
constexpr int32_t kAxisSlack = 1;
// More black pixels than the line's width plus this beyond an end: a character.
constexpr int32_t kInkAllowance = 4;

// The look along the axis starts this many rows past an end, where a rule the
// line ends on has been erased, and spans kRunOnRows rows; a stroke runs on when
// at least kRunOnInked of them hold ink on the axis. A line's own short stub past
// its end fills fewer.
constexpr int32_t kRunOnFrom = 3;
constexpr int32_t kRunOnRows = 10;
constexpr int32_t kRunOnInked = 8;
// Another vertical line continues this one when it passes within this many
// columns of the axis beyond the half width, on the middle row of the look.
constexpr int32_t kContinuationSlack = 2;

// Black pixels on rows from .. to (either order) around column x, the columns
// within `axis` of x left out.
int32_t InkBeside(const CRasterImage& img, int32_t x, int32_t from, int32_t to, int32_t axis, int32_t reach) {
    int32_t n = 0;
    for (int32_t y = std::min(from, to); y <= std::max(from, to); ++y)
        for (int32_t dx = -reach; dx <= reach; ++dx)
            if ((dx < -axis || dx > axis) && BitBlackAt(img, x + dx, y)) ++n;
    return n;
}

// Column of the line's axis on row y, following its slope past its ends.
int32_t AxisColumnAt(const FrameLine& l, int32_t y) {
    if (l.y2 == l.y1) return l.x1;
    const double t = static_cast<double>(y - l.y1) / static_cast<double>(l.y2 - l.y1);
    return TruncateToInt32(std::floor(l.x1 + t * (l.x2 - l.x1) + 0.5));
}

// Rows of the look past the end at row `end` (step +1 downward, -1 upward) that
// hold ink on the axis, within `axis` columns of it.
int32_t InkedAxisRows(const CRasterImage& img, const FrameLine& l, int32_t end, int32_t step, int32_t axis) {
    int32_t rows = 0;
    for (int32_t k = 0; k < kRunOnRows; ++k) {
        const int32_t y = end + step * (kRunOnFrom + k);
        const int32_t x = AxisColumnAt(l, y);
        for (int32_t dx = -axis; dx <= axis; ++dx) {
            if (BitBlackAt(img, x + dx, y)) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

// True when one of the lines other than `self` passes row y within `reach`
// columns of column x.
bool OtherLineAt(const FrameLine* lines, int32_t count, const FrameLine& self, int32_t x, int32_t y, int32_t reach) {
    for (int32_t i = 0; i < count; ++i) {
        const FrameLine& o = lines[i];
        if (&o == &self) continue;
        if (y < std::min(o.y1, o.y2) || y > std::max(o.y1, o.y2)) continue;
        const int32_t half = std::clamp(TruncateToInt32(o.width), 1, 64) / 2;
        if (std::abs(AxisColumnAt(o, y) - x) <= reach + half) return true;
    }
    return false;
}

}  // namespace

bool StrokeRunsOnPastAnEnd(const CRasterImage& page, const FrameLine& line, const FrameLine* lines, int32_t count) {
    if (!page.HasPixels() || page.bitCount != 1) return false;
    const int32_t w = std::clamp(TruncateToInt32(line.width), 1, 64);
    const int32_t axis = w / 2 + kAxisSlack;
    const int32_t ends[2] = {std::min(line.y1, line.y2), std::max(line.y1, line.y2)};
    const int32_t steps[2] = {-1, 1};
    for (int32_t e = 0; e < 2; ++e) {
        if (InkedAxisRows(page, line, ends[e], steps[e], axis) < kRunOnInked) continue;
        const int32_t middle = ends[e] + steps[e] * (kRunOnFrom + kRunOnRows / 2);
        if (lines != nullptr && OtherLineAt(lines, count, line, AxisColumnAt(line, middle), middle, axis + kContinuationSlack))
            continue;
        return true;
    }
    return false;
}

bool VerticalLineEndFree(const CRasterImage& page, const FrameLine& line, bool top) {
    if (!page.HasPixels() || page.bitCount != 1) return true;
    const int32_t w = std::clamp(TruncateToInt32(line.width), 1, 64);
    const int32_t axis = w / 2 + kAxisSlack;
    const int32_t reach = w / 2 + kSideColumns;
    const int32_t allowance = w + kInkAllowance;
    const int32_t beyond = w + kBeyondRows;
    const bool topFirst = line.y1 <= line.y2;
    if (top) {
        const int32_t topX = topFirst ? line.x1 : line.x2;
        const int32_t topY = std::min(line.y1, line.y2);
        return InkBeside(page, topX, topY + kInsideRows, topY - beyond, axis, reach) <= allowance;
    }
    const int32_t bottomX = topFirst ? line.x2 : line.x1;
    const int32_t bottomY = std::max(line.y1, line.y2);
    return InkBeside(page, bottomX, bottomY - kInsideRows, bottomY + beyond, axis, reach) <= allowance;
}

bool VerticalLineEndsFree(const CRasterImage& page, const FrameLine& line) {
    return VerticalLineEndFree(page, line, true) && VerticalLineEndFree(page, line, false);
}

bool IsShortBoxSide(const CRasterImage& page, const FrameLine& line, const FrameLine* lines, int32_t count) {
    return VerticalLineEndsFree(page, line) && !StrokeRunsOnPastAnEnd(page, line, lines, count);
}
