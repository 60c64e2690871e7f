// Turning a cleaned page straight by its skew, with Leptonica's rotation.
#pragma once

#include "image/image_data.h"

namespace quillet {

// Turns the 1-bit `page` in place by -skew (skew counter-clockwise, positive when
// lines rise to the right), about its centre, white brought in at the corners, size
// kept. A skew of 0 changes nothing. Returns false, leaving the page as it was, when
// memory runs out.
bool TurnPageStraight(CImageData& page, double skew);

}  // namespace quillet
