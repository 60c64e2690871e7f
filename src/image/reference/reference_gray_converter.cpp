// Colour to gray a pixel at a time: see reference_gray_converter.h.
#include "image/reference/reference_gray_converter.h"

#include <cstddef>

#include "image/gray_pixels.h"

namespace reference {

namespace {

template <int32_t kType>
void PixelRows(const uint8_t* const* src, uint8_t* const* dst, int32_t width, int32_t height) {
    const gray_pixels::LumaTables& t = gray_pixels::Luma();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = src[y];
        for (int32_t x = 0; x < width; ++x, in += 3) dst[y][x] = gray_pixels::Pixel<kType>(in[0], in[1], in[2], t);
    }
}

}  // namespace

void ConvertPixels(int32_t type, const uint8_t* const* bgr, uint8_t* const* gray, int32_t width, int32_t height) {
    if (type == 4) {
        gray_pixels::ConvertRowsType4(bgr, gray, width, height);
        return;
    }
    gray_pixels::WithType(type, [&](auto kType) { PixelRows<decltype(kType)::value>(bgr, gray, width, height); });
}

int32_t ConvertToGray(const CRasterImage& source, int32_t type, CRasterImage& destination) {
    if (!source.HasPixels() || source.bitCount != 24 || &destination == &source) return 0;
    if (destination.Create(source.width, source.height, 8, 300) == 0) return 0;
    reference::ConvertPixels(type, source.rows, destination.rows, source.width, source.height);
    return 1;
}

}  // namespace reference
