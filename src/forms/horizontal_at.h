// Which horizontal line a point lies on: the end of a vertical line meeting a
// rule, as the box-row tests ask it.
#pragma once

#include <cstdint>

#include "dirline/dir_line.h"

// Index of the first line of `horizontal` that (x, y), the end of a line `width`
// wide, lies on: within 2 pixels beyond half the two widths, across and along
// the line. -1 when there is none.
int32_t HorizontalAt(const CDirLine& horizontal, double x, double y, double width);
