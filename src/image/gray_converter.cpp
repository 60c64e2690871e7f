// Colour to gray conversion. Every type is one pass over the pixels, rows top to
// bottom and pixels left to right; the type is chosen once per image so the inner
// loops carry no dispatch. Type 0 evaluates (0.587 G + 0.299 R) + 0.114 B in double
// precision exactly as written, from tables of the three products. Types 0, 5 and
// 12 run as vector kernels (gray_kernels.h) unless asked for the per-pixel loops.
#include "image/gray_converter.h"

#include <algorithm>
#include <array>

#include "image/gray_kernels.h"

namespace {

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

const LumaTables& Luma() {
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

// With vector kernels, the kernel converts the leading pixels of each row and the
// per-pixel function the rest.
template <int32_t kType>
void ConvertRows(const uint8_t* const* src, uint8_t* const* dst, int32_t width, int32_t height, bool vectorKernels) {
    const LumaTables& t = Luma();
    const bool kernel = vectorKernels && (kType == 0 || kType == 5 || kType == 12);
    for (int32_t y = 0; y < height; ++y) {
        const int32_t done = kernel ? GrayRowVector(kType, src[y], dst[y], width) : 0;
        const uint8_t* in = src[y] + 3 * static_cast<size_t>(done);
        uint8_t* out = dst[y];
        for (int32_t x = done; x < width; ++x, in += 3) out[x] = Pixel<kType>(in[0], in[1], in[2], t);
    }
}

// Type 4: the running value is the largest max(B, G) seen so far in walking order;
// a pixel whose red reaches max(B, G) takes min(B, G), any other the running value.
void ConvertRowsType4(const uint8_t* const* src, uint8_t* const* dst, int32_t width, int32_t height) {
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

}  // namespace

void CGrayConverter::ConvertPixels(int32_t type, const uint8_t* const* bgr, uint8_t* const* gray, int32_t width,
                                   int32_t height, bool vectorKernels) {
    const bool v = vectorKernels;
    switch (type) {
        case 1: ConvertRows<1>(bgr, gray, width, height, v); break;
        case 2: ConvertRows<2>(bgr, gray, width, height, v); break;
        case 3: ConvertRows<3>(bgr, gray, width, height, v); break;
        case 4: ConvertRowsType4(bgr, gray, width, height); break;
        case 5: ConvertRows<5>(bgr, gray, width, height, v); break;
        case 6: ConvertRows<6>(bgr, gray, width, height, v); break;
        case 7: ConvertRows<7>(bgr, gray, width, height, v); break;
        case 8: ConvertRows<8>(bgr, gray, width, height, v); break;
        case 9: ConvertRows<9>(bgr, gray, width, height, v); break;
        case 10: ConvertRows<10>(bgr, gray, width, height, v); break;
        case 11: ConvertRows<11>(bgr, gray, width, height, v); break;
        case 12: ConvertRows<12>(bgr, gray, width, height, v); break;
        default: ConvertRows<0>(bgr, gray, width, height, v); break;
    }
}

int32_t CGrayConverter::Apply(CRasterImage& destination) {
    if (source == nullptr || !source->HasPixels() || source->bitCount != 24) return 0;
    // Writing into the source would read pixels already overwritten.
    if (&destination == source) return 0;
    if (destination.Create(source->width, source->height, 8, 300) == 0) return 0;
    ConvertPixels(type, source->rows, destination.rows, source->width, source->height, vectorKernels);
    return 1;
}

int32_t CGrayConverter::ApplyInPlace() {
    // Refused sources are left alone.
    if (source == nullptr || !source->HasPixels() || source->bitCount != 24) return 1;
    // The gray image is made beside the source and then takes its place: no copy of
    // the colour page. Without memory for it the source keeps its pixels.
    CRasterImage gray;
    if (Apply(gray) == 1) source->TakePixelsFrom(gray);
    return 1;
}
