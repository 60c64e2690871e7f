// Tables that spread the eight bits of a byte into the eight bytes of a 64-bit
// word, as 0 or 1, so that adding or storing words handles eight pixels at once.
#pragma once

#include <array>
#include <cstdint>

namespace byte_spread {

// `pixelOrder`: bit 7 - j (pixel j of a page byte) goes to byte j; otherwise
// bit j (j = 0 the lowest) does.
constexpr std::array<uint64_t, 256> MakeTable(bool pixelOrder) {
    std::array<uint64_t, 256> t{};
    for (int32_t v = 0; v < 256; ++v) {
        uint64_t word = 0;
        for (int32_t j = 0; j < 8; ++j) {
            const int32_t bit = pixelOrder ? 7 - j : j;
            word |= static_cast<uint64_t>((v >> bit) & 1) << (8 * j);
        }
        t[static_cast<size_t>(v)] = word;
    }
    return t;
}

// Pixel j of a page byte to byte j.
inline constexpr std::array<uint64_t, 256> kPixels = MakeTable(true);
// Bit j of a byte to byte j.
inline constexpr std::array<uint64_t, 256> kLowBits = MakeTable(false);

}  // namespace byte_spread
