// The black test of line building's image checks, shared with the detector's
// walks along found lines.
#pragma once

#include <cstdint>

#include "image/image_data.h"

// Gray pages: a pixel darker than this counts as black.
inline constexpr uint8_t kDarkLevel = 128;

// 1 when the pixel at along-coordinate t and cross-coordinate c is black;
// pixels outside the image read as white. In gray and colour pages the first
// byte of a pixel (the byte the strip scan reads) decides.
inline int32_t BlackAt(const CRasterImage& image, bool horizontal, int32_t t, int32_t c) {
    const int32_t x = horizontal ? t : c;
    const int32_t y = horizontal ? c : t;
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0;
    if (image.bitCount == 1) return (image.rows[y][x >> 3] >> (7 - (x & 7))) & 1;
    const int32_t bytes = image.bitCount == 24 ? 3 : 1;
    return image.rows[y][static_cast<size_t>(x) * bytes] < kDarkLevel ? 1 : 0;
}
