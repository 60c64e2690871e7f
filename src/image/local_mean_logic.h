// Method 2: a pixel is black when the local means a few pixels away on both sides
// are clearly brighter than it, along a horizontal or vertical pair and along one
// of the two diagonal pairs.
#pragma once

#include <cstdint>

class CLocalMeanLogic {
public:
    // Binarizes W x H gray rows into 1-bit rows that start all white. Pixels closer
    // than 2a to the border stay white. Returns 1, leaving the output white when the
    // window sums cannot be allocated.
    int32_t Run(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height) const;

    int32_t a = 4;        // half-size of the mean window and distance of the probes
    double contrast = 20.0;  // a probe holds when its mean exceeds the pixel by more
};
