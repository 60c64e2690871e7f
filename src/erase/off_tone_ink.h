// Ink of another tone than the rule's. On a gray or colour page a rule's ink has
// a darkness and colour of its own across its band; where a stroke of darker or
// other-coloured ink (typed text, a pen) crosses or touches it, the pixels they
// share take the darker of the two inks. After erasure, pixels cleared from the
// black-and-white page whose value on the page as scanned is darker than the
// rule's ink around them, in gray or in any colour channel, are put back when
// they join ink that erasure left.
#pragma once

#include <cstdint>

#include "image/image_data.h"

// `page` is the erased 1-bit page, `binarized` the same page before detection and
// erasure, `tone` the page as scanned (8 or 24 bits, the same size). Pixels black
// on `binarized` and white on `page` are the cleared ones; the rule's ink is the
// median value of the cleared pixels in each tile of the page (per channel), and
// a cleared pixel at least `margin` levels darker than it in some channel is put
// back when it touches (8-connected, through other such pixels) ink of `page`.
// Returns the number of pixels put back, or -1 (page unchanged) when the images
// do not fit together or memory runs out. reference::RestoreOffToneInk
// (erase/reference/reference_off_tone_ink.h) reads every tile a pixel at a time.
int64_t RestoreOffToneInk(CRasterImage& page, const CRasterImage& binarized, const CRasterImage& tone, int32_t margin);
