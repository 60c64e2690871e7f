// Check boxes: closed rectangles of four straight chain items become lines.
#pragma once

#include <cstdint>

#include "forms/form_page.h"

// Check boxes are at least this long a side, and their sides at most this wide
// (pixels at 300 dpi): the bars and bowls of bold letters are thicker.
inline constexpr int32_t kCheckBoxMinSide = 24;
inline constexpr int32_t kCheckBoxMaxWidth = 4;
// Boxes whose sides are wider than that limit at a low resolution (up to
// CheckBoxWidthFloor) are at least this many halves of the least side: the
// bowls of small letters are smaller.
inline constexpr int32_t kThickBoxSideFactor = 3;

// Adds the sides of check boxes, closed rectangles of four straight chain items
// from `minSide` to `maxSide` long and at most `maxWidth` wide, as lines, and tags
// them as check-box sides (on found lines too).
// With `marked`, boxes whose sides a tick or cross drawn through the corners
// cuts short are found too (their sides are checked against the page's ink).
// Sides up to `thickWidth` (at least maxWidth) make boxes from kThickBoxSideFactor
// halves of minSide on.
void AddCheckBoxSides(FormPage& f, int32_t minSide, int32_t maxSide, int32_t maxWidth, bool marked = false,
                      int32_t thickWidth = 0);
