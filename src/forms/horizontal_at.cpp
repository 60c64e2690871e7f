#include "forms/horizontal_at.h"

#include <algorithm>
#include <cmath>

namespace {

// An end meets a horizontal line within this many pixels beyond half the widths.
constexpr double kMeetSlack = 2.0;

}  // namespace

int32_t HorizontalAt(const CDirLine& horizontal, double x, double y, double width) {
    for (int32_t i = 0; i < horizontal.lineCount; ++i) {
        const FrameLine& h = horizontal.lines[static_cast<size_t>(i)];
        const double slack = kMeetSlack + 0.5 * (h.width + width);
        if (x < std::min(h.x1, h.x2) - slack || x > std::max(h.x1, h.x2) + slack) continue;
        if (std::fabs(horizontal.CrossAt(h, x) - y) <= slack) return i;
    }
    return -1;
}
