// Where the found lines of the other direction meet or cross a line's band, as
// stretches of its scan lines: stroke repair takes no letter's bar there, since
// the foot of such a line makes the rule's run thicker just as a bar does.
#pragma once

#include <cstdint>
#include <vector>

#include "dirline/dir_line.h"
#include "erase/stroke_repair.h"

// Into `out`, the scan lines of line l (columns for a horizontal line, rows for a
// vertical one) covered by each line of `other` marked in `qualified` (those that
// qualify for erasure: a letter's stroke found as a line, such as the stem of an
// L standing on its foot, mostly does not) that reaches l's band or runs across
// it, widened by the other line's width on each side. False, with `out`
// holding the spans found so far, when memory runs out.
bool CrossingSpans(const FrameLine& l, bool isHorizontal, const CDirLine& other, const std::vector<uint8_t>& qualified,
                   std::vector<AlongSpan>& out);
