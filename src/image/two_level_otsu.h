// Method 5: a between-class-variance (Otsu) threshold t1 over the whole histogram
// and a second one t2 over the levels below t1; the dark-run histograms at both
// levels decide between t1, t2 and their mean.
#pragma once

#include <cstdint>

#include "image/threshold_tools.h"

class CTwoLevelOtsu {
public:
    // Binarizes W x H gray rows into 1-bit rows that start all white. Returns 1.
    int32_t Run(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height) const;
    // The chosen threshold for these rows.
    int32_t Threshold(const uint8_t* const* gray, int32_t width, int32_t height) const;

    // Otsu over levels 0 .. K of h, normalised by their own count, with mu_T the
    // cumulative mean at K. Scores where w(1 - w) is 0 count as 0.
    // upperWinsTies: start at level 0 and let ties move up (t1); otherwise start at
    // `startLevel` with the score of level 0 and move only on a strictly higher score (t2).
    static int32_t OtsuLevel(const GrayHistogram& h, int32_t top, bool upperWinsTies, int32_t startLevel);

    int32_t longRunStart = 10;  // runs of this length or more count as long
};
