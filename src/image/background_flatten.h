// Background flattening, the first step of methods 3 and 7: every pixel brighter
// than a level computed from the histogram is pulled down to the background gray.
#pragma once

#include <cstdint>

// Flattens W x H gray rows in place. Returns 1.
int32_t FlattenBackground(uint8_t* const* gray, int32_t width, int32_t height);

// The two values FlattenBackground works with: pixels above `level` become `gray`.
struct FlattenLevels {
    int32_t level = 0;
    int32_t gray = 0;
};
FlattenLevels ComputeFlattenLevels(const uint8_t* const* gray, int32_t width, int32_t height);
