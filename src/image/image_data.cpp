// Storage of the raster image: creation, release and copying of the pixel buffer
// and its row table.
#include "image/image_data.h"

#include <cstring>
#include <limits>

#include "image/image_codec.h"

namespace {
// Largest pixel buffer an image may have: byte counts are passed around as int32.
constexpr int64_t kMaxImageBytes = std::numeric_limits<int32_t>::max();
}  // namespace

CImageData::CImageData() : codec(CImageCodec::CreateNothrow()) {}

CImageData::CImageData(const CImageData& source) : codec(CImageCodec::CreateNothrow()) {
    // A constructor has no result to return, so a failed copy shows only as HasPixels() being
    // false. The codec is not shared: each image owns its own, which may be null.
    if (source.HasPixels()) (void)CopyFrom(source);
}

CImageData::~CImageData() { FreeBits(); }

int64_t CImageData::StrideFor(int64_t width, int32_t bitCount) {
    if (width < 0) return 0;
    switch (bitCount) {
        // Rounds up to whole 32-bit words: 33 one-bit pixels need 2 words, so 8 bytes.
        case 1: return (width + 31) / 32 * 4;
        case 8: return (width + 3) / 4 * 4;
        // Five pixels take 15 bytes, padded to 16.
        case 24: return (3 * width + 3) / 4 * 4;
        default: return 0;
    }
}

bool CImageData::CanCreate(int32_t width, int32_t height, int32_t bitCount) {
    if (bitCount != 1 && bitCount != 8 && bitCount != 24) return false;
    if (width <= 0 || height <= 0) return false;
    // Dividing the limit avoids the product of stride and height, which for extreme sizes would
    // overflow even 64 bits.
    return StrideFor(width, bitCount) <= kMaxImageBytes / height;
}

namespace {

// Resizes v to n elements; false, with v unchanged, when the memory cannot be had.
template <class Vector>
bool TryResizeStore(Vector& v, size_t n) noexcept {
    try {
        v.resize(n);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

int32_t CImageData::Allocate(int32_t newWidth, int32_t newHeight, int32_t newBitCount, int32_t resolution) {
    FreeBits();
    width = newWidth;
    height = newHeight;
    bitCount = newBitCount;
    if (!CanCreate(width, height, bitCount)) return 0;
    const int64_t rowBytes = StrideFor(width, bitCount);
    stride = static_cast<int32_t>(rowBytes);
    const size_t total = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
    // Both allocations or neither: a half-made image is released at once.
    if (!TryResizeStore(pixelStore, total) || !TryResizeStore(rowStore, static_cast<size_t>(height))) {
        FreeBits();
        return 0;
    }
    bits = pixelStore.data();
    rows = rowStore.data();
    for (int32_t i = 0; i < height; ++i) rows[i] = bits + static_cast<size_t>(i) * stride;
    xResolution = resolution;
    yResolution = resolution;
    return 1;
}

int32_t CImageData::Create(int32_t newWidth, int32_t newHeight, int32_t newBitCount, int32_t resolution) {
    if (Allocate(newWidth, newHeight, newBitCount, resolution) == 0) return 0;
    std::memset(bits, 0, static_cast<size_t>(stride) * static_cast<size_t>(height));
    return 1;
}

int32_t CImageData::CreateForOverwrite(int32_t newWidth, int32_t newHeight, int32_t newBitCount,
                                       int32_t resolution) {
    if (Allocate(newWidth, newHeight, newBitCount, resolution) == 0) return 0;
    const size_t used = static_cast<size_t>((static_cast<int64_t>(width) * bitCount + 7) / 8);
    const size_t padding = static_cast<size_t>(stride) - used;
    if (padding > 0)
        for (int32_t i = 0; i < height; ++i) std::memset(rows[i] + used, 0, padding);
    return 1;
}

void CImageData::FreeBits() {
    decltype(pixelStore)().swap(pixelStore);
    std::vector<uint8_t*>().swap(rowStore);
    bits = nullptr;
    rows = nullptr;
}

int32_t CImageData::CopyFrom(const CImageData& source) {
    if (!source.HasPixels() || &source == this) return source.HasPixels() ? 1 : 0;
    // The whole buffer is copied, padding included, so it is not zero-filled first.
    if (Allocate(source.width, source.height, source.bitCount, source.xResolution) == 0) return 0;
    std::memcpy(bits, source.bits, static_cast<size_t>(height) * stride);
    return 1;
}

void CImageData::TakePixelsFrom(CImageData& source) {
    if (&source == this) return;
    FreeBits();
    // Swapping vectors does not move their elements, so the row pointers stay valid under the new
    // owner. FreeBits came first, so source receives empty stores.
    pixelStore.swap(source.pixelStore);
    rowStore.swap(source.rowStore);
    bits = source.bits;
    rows = source.rows;
    source.bits = nullptr;
    source.rows = nullptr;
    width = source.width;
    height = source.height;
    bitCount = source.bitCount;
    stride = source.stride;
    xResolution = source.xResolution;
    yResolution = source.xResolution;
}
