// One run of a scan line, as the run finders and the valley finder produce it.
#pragma once

#include <cstdint>

struct ScanRun {
    int32_t line;   // t of the scan line; filled by the strip scan
    int32_t start;  // outer extent in c, inclusive
    int32_t end;
    int32_t lo;     // core in c, inclusive
    int32_t hi;
    uint8_t peak;   // gray level beside the run
    uint8_t valley; // darkest gray level in the run
};
