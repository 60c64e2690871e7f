// Colour to gray conversion. Every type is one pass over the pixels, rows top to
// bottom and pixels left to right; the type is chosen once per image so the inner
// loops carry no dispatch. Type 0 evaluates (0.587 G + 0.299 R) + 0.114 B in double
// precision exactly as written, from tables of the three products. Types 0, 5 and
// 12 run as vector kernels (gray_kernels.h), the per-pixel functions (gray_pixels.h)
// converting the pixels after their last whole vector.
#include "image/gray_converter.h"

#include "image/gray_kernels.h"
#include "image/gray_pixels.h"

namespace {

// The kernel converts the leading pixels of each row and the per-pixel function
// the rest.
template <int32_t kType>
void ConvertRows(const uint8_t* const* src, uint8_t* const* dst, int32_t width, int32_t height) {
    const gray_pixels::LumaTables& t = gray_pixels::Luma();
    constexpr bool kKernel = kType == 0 || kType == 5 || kType == 12;
    for (int32_t y = 0; y < height; ++y) {
        const int32_t done = kKernel ? GrayRowVector(kType, src[y], dst[y], width) : 0;
        const uint8_t* in = src[y] + 3 * static_cast<size_t>(done);
        uint8_t* out = dst[y];
        for (int32_t x = done; x < width; ++x, in += 3) out[x] = gray_pixels::Pixel<kType>(in[0], in[1], in[2], t);
    }
}

}  // namespace

void CGrayConverter::ConvertPixels(int32_t type, const uint8_t* const* bgr, uint8_t* const* gray, int32_t width,
                                   int32_t height) {
    if (type == 4) {
        gray_pixels::ConvertRowsType4(bgr, gray, width, height);
        return;
    }
    gray_pixels::WithType(type, [&](auto kType) { ConvertRows<decltype(kType)::value>(bgr, gray, width, height); });
}

int32_t CGrayConverter::Apply(CRasterImage& destination) {
    if (source == nullptr || !source->HasPixels() || source->bitCount != 24) return 0;
    // Writing into the source would read pixels already overwritten.
    if (&destination == source) return 0;
    if (destination.Create(source->width, source->height, 8, 300) == 0) return 0;
    ConvertPixels(type, source->rows, destination.rows, source->width, source->height);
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
