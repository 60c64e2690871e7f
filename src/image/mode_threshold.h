// Method 0: one global threshold found from the histogram mode of the page's inner
// region, walking from the far end of the gray scale toward the mode.
#pragma once

#include <cstdint>

class CModeThreshold {
public:
    // Binarizes W x H gray rows into 1-bit rows that start all white. Returns 1.
    int32_t Run(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height) const;
    // The threshold the walk chooses for these rows.
    int32_t Threshold(const uint8_t* const* gray, int32_t width, int32_t height) const;

    int32_t margin = 100;        // pixels left out at every side of the histogram region
    int32_t fractionDivisor = 33; // the walk stops once it has passed 1/33 of that region
    int32_t minDistance = 20;    // ... or once it comes this close to the mode
    int32_t brightSplit = 100;   // a mode at or above this level means a bright page
};
