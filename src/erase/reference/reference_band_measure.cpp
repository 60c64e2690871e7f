// The bit count one bit at a time: see reference_band_measure.h.
#include "erase/reference/reference_band_measure.h"

namespace reference {

int64_t CountSetBits(const uint8_t* bytes, int64_t n) {
    int64_t count = 0;
    for (int64_t i = 0; i < n; ++i)
        for (int32_t bit = 0; bit < 8; ++bit) count += (bytes[i] >> bit) & 1;
    return count;
}

}  // namespace reference
