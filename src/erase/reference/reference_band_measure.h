// Band measurement's bit count as first written, for the golden tests of the
// vector kernel behind CountSetBits (erase/band_measure.h).
#pragma once

#include <cstdint>

namespace reference {

// Set bits of bytes[0 .. n - 1], one bit at a time (0 for n <= 0).
int64_t CountSetBits(const uint8_t* bytes, int64_t n);

}  // namespace reference
