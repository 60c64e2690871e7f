// Check boxes: closed rectangles of four straight chain items become lines.
#pragma once

#include <cstdint>

#include "forms/form_page.h"

// Adds the sides of check boxes, closed rectangles of four straight chain items
// from `minSide` to `maxSide` long and at most `maxWidth` wide, as lines, and tags
// them as check-box sides (on found lines too).
// With `marked`, boxes whose sides a tick or cross drawn through the corners
// cuts short are found too (their sides are checked against the page's ink).
// Sides up to `thickWidth` (at least maxWidth) make boxes from kThickBoxSideFactor
// halves of minSide on.
void AddCheckBoxSides(FormPage& f, int32_t minSide, int32_t maxSide, int32_t maxWidth, bool marked = false,
                      int32_t thickWidth = 0);
