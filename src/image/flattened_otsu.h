// Method 7: background flattening, then one global threshold of maximal
// between-class variance (Otsu) over the flattened histogram.
#pragma once

#include <cstdint>

#include "image/threshold_tools.h"

class CFlattenedOtsu {
public:
    // Binarizes W x H gray rows into 1-bit rows that start all white. Returns 1;
    // when the private copy cannot be had the output stays white.
    int32_t Run(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height) const;
    // The threshold of a histogram: level 128 unless another scores strictly higher,
    // then the lowest level with the highest score.
    static int32_t Threshold(const GrayHistogram& h);
};
