// Boxes whose sides are checked by the page's ink: short rows of two or more
// closed cells that share their sides (the date and code boxes of a form), and
// the short ends of framed fields, become lines.
#pragma once

#include <cstdint>

#include "forms/form_page.h"

// Adds the sides of groups of 2 to `maxCells` adjacent boxes as lines and tags
// them as check-box sides: a straight row piece whose ends have column pieces
// leaving them to a row piece below (or above) it, split into cells of one
// pitch by a column piece at every cell boundary. Each cell is `minSide` to
// `maxSide` wide, at most twice as tall as wide and as wide as tall; the sides
// are at most `maxWidth` wide and no side is part of a longer found line.
void AddBoxGroupSides(FormPage& f, int32_t maxCells, int32_t minSide, int32_t maxSide, int32_t maxWidth);

// Adds the ends of framed fields as lines, tagged as check-box sides: two found
// horizontal lines of the same extent, `minHeight` to `maxHeight` apart with no
// found line between them, whose ends are joined by a column inked along its
// length and covered for 40 % by straight pieces at most `maxWidth` wide (the
// label's stem above a frame's left end joins that end into a line that stands
// on nothing). Ends that are found lines already stay as they are.
void AddFrameSides(FormPage& f, int32_t minHeight, int32_t maxHeight, int32_t maxWidth);
