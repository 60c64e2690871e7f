// The gray path of the strip scan: profiles of one column or row of an 8- or
// 24-bit image, and the valley finder that turns a profile into runs.
#pragma once

#include <cstdint>

#include "dirline/scan_run.h"

// Copies the gray bytes of column x, rows y0 … y1 (24 bits: the first byte of
// each pixel) into profile entries, one per pixel. Returns 0, or -1 for a depth
// other than 8 or 24.
int32_t ReadColumnProfile(const uint8_t* bits, int32_t stride, int32_t x, int32_t y0, int32_t y1, int32_t* profile,
                          int32_t bitCount);
// The same for row y, columns x0 … x1.
int32_t ReadRowProfile(const uint8_t* bits, int32_t stride, int32_t y, int32_t x0, int32_t x1, int32_t* profile,
                       int32_t bitCount);

// The valleys of a profile whose entry k belongs to coordinate first + k: dips
// more than `depth` levels below their left shoulder. `work` needs room for
// last - first + 1 values, `out` for as many runs. Returns the run count.
int32_t FindValleys(const int32_t* profile, int32_t first, int32_t last, ScanRun* out, int32_t* work, int32_t depth,
                    int32_t maxWidth);
