// Colour to gray: turns a 24-bit image (bytes blue, green, red) into an 8-bit gray
// image by one of thirteen conversion types (standard luminance, single channels,
// colour-dropping variants that whiten ink of a dominant colour).
#pragma once

#include <cstdint>

#include "image/image_filter.h"

class CGrayConverter : public CImageFilter {
public:
    explicit CGrayConverter(CRasterImage* sourceImage) : CImageFilter(sourceImage) {}

    // Recreates destination as the 8-bit gray image (resolution 300). Returns 0,
    // with the destination untouched, when the source has no pixels, is not
    // 24-bit or is the destination itself; 0 with the destination empty when it
    // cannot be created.
    [[nodiscard]] int32_t Apply(CRasterImage& destination) override;
    // Replaces a 24-bit source by its gray image, made beside it. Always
    // returns 1; the source keeps its pixels when it is not 24-bit or memory runs out.
    int32_t ApplyInPlace() override;

    int32_t type = 0;  // conversion type; numbers outside 1..12 mean 0

    // Converts W x H blue-green-red rows into gray rows with conversion `type`;
    // types 0, 5 and 12 by vector kernels chosen at run time for the machine.
    // reference::ConvertPixels (image/reference/reference_gray_converter.h) is the
    // per-pixel conversion the golden tests compare them with.
    static void ConvertPixels(int32_t type, const uint8_t* const* bgr, uint8_t* const* gray, int32_t width,
                              int32_t height);
};
