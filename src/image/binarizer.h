// Gray to black-and-white: turns an 8-bit gray image into a 1-bit image by one of
// the numbered methods (0, 1, 2, 3, 5, 6, 7); 6 is the frame binarizer.
#pragma once

#include <cstdint>

#include "image/image_filter.h"

class CBinarizer : public CImageFilter {
public:
    explicit CBinarizer(CRasterImage* sourceImage) : CImageFilter(sourceImage) {}

    // Refuses (0, destination untouched) a source without pixels, not 8-bit, or
    // the destination itself. Otherwise recreates destination as an all-white
    // 1-bit image (resolution 300) and runs the method: returns its result, 0 for
    // a method number that does not exist (the destination then stays white).
    [[nodiscard]] int32_t Apply(CRasterImage& destination) override;
    // Replaces an 8-bit source by its 1-bit image, made beside it. Always returns 1;
    // other sources, and a source whose result cannot be had, are left as they are.
    int32_t ApplyInPlace() override;

    int32_t method = 6;

    // Runs one method on W x H gray rows into 1-bit rows that start all white.
    // Returns the method's result, or 0 for an unknown method number.
    static int32_t RunMethod(int32_t method, const uint8_t* const* gray, uint8_t* const* out, int32_t width,
                             int32_t height);
};
