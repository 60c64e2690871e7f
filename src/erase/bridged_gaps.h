// The page as binarized, less the erased lines. Detection bridges short white
// gaps of the working image in place (counters of small letters, gaps between
// strokes near a rule); where erasure did not clear them they would stay black
// on the page handed back. Keeping the binarized page beside the working image
// lets those pixels go white again after erasure.
#pragma once

#include <cstdint>

#include "image/image_data.h"

// Makes white every pixel of the 1-bit `page` that is white on `binarized`, the
// same page before detection. Returns the number of pixels made white, or -1
// (page unchanged) when the two are not 1-bit images of one size with pixels.
int64_t ClearBridgedPixels(CRasterImage& page, const CRasterImage& binarized);
