// Off-tone ink as first written: every tile of the page read pixel by pixel for
// its cleared pixels, a histogram of three channels made for each tile that has
// enough of them, and its cleared pixels read again for the darker ones. The
// golden tests compare RestoreOffToneInk (erase/off_tone_ink.h), which counts
// the cleared pixels a word at a time and reads a tile again only when its
// histogram holds darker ones, with it; nothing in the library calls it.
#pragma once

#include <cstdint>

#include "image/image_data.h"

namespace reference {

// RestoreOffToneInk (erase/off_tone_ink.h), a pixel at a time.
int64_t RestoreOffToneInk(CRasterImage& page, const CRasterImage& binarized, const CRasterImage& tone, int32_t margin);

}  // namespace reference
