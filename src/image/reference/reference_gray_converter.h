// Colour to gray conversion a pixel at a time, with no vector kernels: the
// reference that the golden tests and the image benchmark compare
// CGrayConverter's kernels with.
#pragma once

#include <cstdint>

#include "image/image_data.h"

namespace reference {

// CGrayConverter::ConvertPixels, every pixel by the per-pixel function of its type.
void ConvertPixels(int32_t type, const uint8_t* const* bgr, uint8_t* const* gray, int32_t width, int32_t height);

// CGrayConverter::Apply with the conversion above: destination becomes the 8-bit
// gray image (resolution 300) of the 24-bit source. Returns 1, or 0 with the
// destination untouched when the source has no pixels, is not 24-bit or is the
// destination itself, 0 with the destination empty when it cannot be created.
int32_t ConvertToGray(const CRasterImage& source, int32_t type, CRasterImage& destination);

}  // namespace reference
