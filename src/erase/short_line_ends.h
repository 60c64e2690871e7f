// The test that a short vertical line is a box side or a comb tick and not the
// stem of a handwritten or printed character: the ink of a character goes on
// beyond the stem's ends (the bar of a T, the curve of a J), while beyond the
// end of a box side or tick there is only white paper or the rule it stands on,
// which is erased before the vertical lines are.
#pragma once

#include "dirline/frame_line.h"
#include "image/image_data.h"

// True when, beyond both ends of the vertical line, the 1-bit page holds no more
// than a few black pixels outside the line's own columns. Pages of another depth
// and lines without pixels on the page count as free.
bool VerticalLineEndsFree(const CRasterImage& page, const FrameLine& line);
