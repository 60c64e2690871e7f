// Method 3: background flattening, then a local threshold of mean minus a fraction
// of the deviation over a square window around each pixel.
#pragma once

#include <cstdint>

class CLocalDeviationThreshold {
public:
    // Binarizes W x H gray rows into 1-bit rows that start all white. Returns 1;
    // when memory runs out the output stays white.
    int32_t Run(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height) const;
    // The window half-size used for a W x H page.
    int32_t HalfSize(int32_t width, int32_t height) const;

    int32_t halfSize = 7;
    double k = 0.2;
    int32_t thresholdCap = 255;
};
