// The per-pixel colour to gray conversions: the gray value of one pixel for each
// conversion type, from which CGrayConverter converts what its vector kernels do
// not, and reference::ConvertPixels (image/reference/reference_gray_converter.h)
// whole pages.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

namespace gray_pixels {

// The three products of the luminance, one table per channel. Each entry is the
// same double the expression computes, so the sums round identically.
struct LumaTables {
    std::array<double, 256> g{}, r{}, b{};
    LumaTables() {
        for (int32_t v = 0; v < 256; ++v) {
            g[v] = 0.587 * v;
            r[v] = 0.299 * v;
            b[v] = 0.114 * v;
        }
    }
};

inline const LumaTables& Luma() {
    static const LumaTables tables;
    return tables;
}

inline uint8_t LumaY(const LumaTables& t, int32_t b, int32_t g, int32_t r) {
    return static_cast<uint8_t>(static_cast<int32_t>((t.g[g] + t.r[r]) + t.b[b]));
}

// Integer luminance: each quotient truncates on its own; white gives 254.
inline int32_t LumaL(int32_t b, int32_t g, int32_t r) { return 11 * b / 100 + 59 * g / 100 + 30 * r / 100; }

// Gray value of one pixel for the integer types 1..12 except 4, which carries state.
template <int32_t kType>
inline uint8_t Pixel(int32_t b, int32_t g, int32_t r, const LumaTables& t) {
    if constexpr (kType == 1) {
        return static_cast<uint8_t>(r);
    } else if constexpr (kType == 2) {
        return static_cast<uint8_t>(g);
    } else if constexpr (kType == 3) {
        return static_cast<uint8_t>(b);
    } else if constexpr (kType == 5) {
        const int32_t k = 3 * r - b - g;
        if (k > 240) return 255;
        if (b - g > 70 && b - r > 70 && b > 100) return 255;  // strongly blue ink drops out too
        if (k <= 0) return 0;
        return static_cast<uint8_t>(LumaL(b, g, r));
    } else if constexpr (kType == 6) {
        const int32_t k = 3 * g - b - r;
        if (k > 160) return 255;
        if (k <= 0) return 0;
        return static_cast<uint8_t>(LumaL(b, g, r));
    } else if constexpr (kType == 7) {
        const int32_t k = 3 * b - g - r;
        if (k > 160) return 255;
        if (k <= 0) return 0;
        return static_cast<uint8_t>(LumaL(b, g, r));
    } else if constexpr (kType == 8) {
        const int32_t k = 3 * b - g - r;
        if (k > 160) return 255;
        if (k <= 0) return 0;
        if (2 * g - 5 > b + r) return 245;
        return static_cast<uint8_t>(LumaL(b, g, r));
    } else if constexpr (kType == 9) {
        const int32_t k = b >= r ? 3 * b - g - r : 3 * r - b - g;
        if (k > 160) return 255;
        if (k <= 0) return 0;
        return static_cast<uint8_t>(LumaL(b, g, r));
    } else if constexpr (kType == 10) {
        if (b == 255 && g == 255 && r == 255) return 245;
        return LumaY(t, b, g, r);
    } else if constexpr (kType == 11) {
        return static_cast<uint8_t>(std::min({b, g, r}));
    } else if constexpr (kType == 12) {
        int32_t v = (r - b) / 4 + g - b;
        if (v < 0) v = v / 4;
        return static_cast<uint8_t>(std::clamp(std::max(g, r) + v, 0, 255));
    } else {
        return LumaY(t, b, g, r);
    }
}

// Type 4: the running value is the largest max(B, G) seen so far in walking order;
// a pixel whose red reaches max(B, G) takes min(B, G), any other the running value.
inline void ConvertRowsType4(const uint8_t* const* src, uint8_t* const* dst, int32_t width, int32_t height) {
    uint8_t v = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = src[y];
        uint8_t* out = dst[y];
        for (int32_t x = 0; x < width; ++x, in += 3) {
            const uint8_t b = in[0], g = in[1], r = in[2];
            const uint8_t mx = std::max(b, g), mn = std::min(b, g);
            if (mx > v) v = mx;
            out[x] = r >= mx ? mn : v;
        }
    }
}

// Calls convert(std::integral_constant<int32_t, T>{}) with T the conversion type
// `type` names (numbers outside 1 .. 12 name 0); type 4, which carries state
// from pixel to pixel, is ConvertRowsType4's.
template <class Convert>
void WithType(int32_t type, Convert convert) {
    switch (type) {
        case 1: convert(std::integral_constant<int32_t, 1>{}); break;
        case 2: convert(std::integral_constant<int32_t, 2>{}); break;
        case 3: convert(std::integral_constant<int32_t, 3>{}); break;
        case 5: convert(std::integral_constant<int32_t, 5>{}); break;
        case 6: convert(std::integral_constant<int32_t, 6>{}); break;
        case 7: convert(std::integral_constant<int32_t, 7>{}); break;
        case 8: convert(std::integral_constant<int32_t, 8>{}); break;
        case 9: convert(std::integral_constant<int32_t, 9>{}); break;
        case 10: convert(std::integral_constant<int32_t, 10>{}); break;
        case 11: convert(std::integral_constant<int32_t, 11>{}); break;
        case 12: convert(std::integral_constant<int32_t, 12>{}); break;
        default: convert(std::integral_constant<int32_t, 0>{}); break;
    }
}

}  // namespace gray_pixels
