// Ink beyond the ends of a vertical line, counted in a small box past each end
// with the line's own columns left out.
#include "erase/short_line_ends.h"

#include <algorithm>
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

// Black pixels on rows from .. to (either order) around column x, the columns
// within `axis` of x left out.
int32_t InkBeside(const CRasterImage& img, int32_t x, int32_t from, int32_t to, int32_t axis, int32_t reach) {
    int32_t n = 0;
    for (int32_t y = std::min(from, to); y <= std::max(from, to); ++y)
        for (int32_t dx = -reach; dx <= reach; ++dx)
            if ((dx < -axis || dx > axis) && BitBlackAt(img, x + dx, y)) ++n;
    return n;
}

}  // namespace

bool VerticalLineEndsFree(const CRasterImage& page, const FrameLine& line) {
    if (!page.HasPixels() || page.bitCount != 1) return true;
    const int32_t w = std::clamp(TruncateToInt32(line.width), 1, 64);
    const int32_t axis = w / 2 + kAxisSlack;
    const int32_t reach = w / 2 + kSideColumns;
    const int32_t allowance = w + kInkAllowance;
    const bool topFirst = line.y1 <= line.y2;
    const int32_t topX = topFirst ? line.x1 : line.x2;
    const int32_t topY = std::min(line.y1, line.y2);
    const int32_t bottomX = topFirst ? line.x2 : line.x1;
    const int32_t bottomY = std::max(line.y1, line.y2);
    const int32_t beyond = w + kBeyondRows;
    return InkBeside(page, topX, topY + kInsideRows, topY - beyond, axis, reach) <= allowance &&
           InkBeside(page, bottomX, bottomY - kInsideRows, bottomY + beyond, axis, reach) <= allowance;
}
