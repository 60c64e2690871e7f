// The test that a short vertical line is a box side or a comb tick and not the
// stem of a handwritten or printed character: the ink of a character goes on
// beyond the stem's ends (the bar of a T, the curve of a J), while beyond the
// end of a box side or tick there is only white paper or the rule it stands on,
// which is erased before the vertical lines are.
#pragma once

#include <cstdint>

#include "dirline/frame_line.h"
#include "image/image_data.h"

// True when, beyond both ends of the vertical line, the 1-bit page holds no more
// than a few black pixels outside the line's own columns. Pages of another depth
// and lines without pixels on the page count as free.
bool VerticalLineEndsFree(const CRasterImage& page, const FrameLine& line);

// The same test at one end only: the top one (smaller row) or the bottom one.
bool VerticalLineEndFree(const CRasterImage& page, const FrameLine& line, bool top);

// True when a stroke runs on along the line's axis past one of its ends, across
// the rule it ends on: a pen stroke crossing a rule, whose part on one side was
// taken for a tick, and not a box side or tick, beyond whose end the rule
// (erased before) leaves only paper. A continuation that is itself one of the
// `count` vertical lines of `lines` (stacked boxes, dashes) does not count.
// Pages of another depth than 1 bit never hold such a stroke.
bool StrokeRunsOnPastAnEnd(const CRasterImage& page, const FrameLine& line, const FrameLine* lines, int32_t count);

// A short vertical line is erased as a box side or comb tick when its ends are
// free and no stroke runs on past them (both tests above).
bool IsShortBoxSide(const CRasterImage& page, const FrameLine& line, const FrameLine* lines, int32_t count);
