// Reading and writing single pixels of a 1-bit page, for steps that look at
// pixels one by one. Pixels outside the page read as white and are never
// written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/image_data.h"

// 1 when pixel (x, y) of the 1-bit image is black.
inline bool BitBlackAt(const CRasterImage& img, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return false;
    const uint8_t byte = img.bits[static_cast<size_t>(y) * static_cast<size_t>(img.stride) + static_cast<size_t>(x / 8)];
    return ((byte >> (7 - x % 8)) & 1) != 0;
}

// Makes pixel (x, y) of the 1-bit image black or white.
inline void SetBitAt(CRasterImage& img, int32_t x, int32_t y, bool black) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    uint8_t& byte = img.bits[static_cast<size_t>(y) * static_cast<size_t>(img.stride) + static_cast<size_t>(x / 8)];
    const uint8_t bit = static_cast<uint8_t>(0x80u >> (x % 8));
    byte = black ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}
