// RLE8/RLE4 BMP decoding: the runs, the escapes (end of line, end of bitmap, a
// jump, literal pixels padded to 16 bits), the palette and the resolution.
#include "image/bmp_rle.h"

#include <leptonica/allheaders.h>

#include <algorithm>

namespace {

constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;
// The largest side and page the codec reads from a BMP.
constexpr int64_t kMaxSide = 1000000;
constexpr int64_t kMaxPixels = 400000000;
constexpr int32_t kMaxPixelsPerMetre = 10000000;

uint32_t Little32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Writes the runs of the coded pixels into the page, row 0 of the file at the bottom.
class RunPainter {
public:
    RunPainter(Pix* pix, int32_t width, int32_t height) : pix(pix), width(width), height(height) {}
    void Put(uint32_t index) {
        if (x < width && y < height) {
            l_uint32* line = pixGetData(pix) + static_cast<size_t>(height - 1 - y) * pixGetWpl(pix);
            SET_DATA_BYTE(line, x, index);
        }
        ++x;
    }
    void NextLine() {
        x = 0;
        ++y;
    }
    void Jump(int32_t dx, int32_t dy) {
        x += dx;
        y += dy;
    }
    bool Done() const { return y >= height; }

private:
    Pix* pix;
    int32_t width, height;
    int32_t x = 0, y = 0;
};

// Decodes the coded bytes. Returns false for codes that run past the data.
bool DecodeRuns(const uint8_t* p, const uint8_t* end, bool four, RunPainter& paint) {
    while (!paint.Done()) {
        if (end - p < 2) return false;
        const uint32_t count = p[0], value = p[1];
        p += 2;
        if (count > 0) {
            for (uint32_t i = 0; i < count; ++i) paint.Put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
            continue;
        }
        if (value == 0) {
            paint.NextLine();
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (end - p < 2) return false;
            paint.Jump(p[0], p[1]);
            p += 2;
        } else {
            const size_t bytes = four ? (value + 1) / 2 : value;
            const size_t padded = bytes + (bytes & 1);
            if (static_cast<size_t>(end - p) < bytes) return false;
            for (uint32_t i = 0; i < value; ++i) paint.Put(four ? (i % 2 == 0 ? p[i / 2] >> 4 : p[i / 2] & 15) : p[i]);
            p += std::min(padded, static_cast<size_t>(end - p));
        }
    }
    return true;
}

// The palette after the info header: 4 bytes an entry (blue, green, red, unused).
PIXCMAP* ReadPalette(const uint8_t* data, size_t size, uint32_t infoSize, uint32_t bits, uint32_t used) {
    const uint32_t entries = used == 0 || used > (1u << bits) ? 1u << bits : used;
    const size_t from = kFileHeaderBytes + infoSize;
    if (from > size || (size - from) / 4 < entries) return nullptr;
    PIXCMAP* cmap = pixcmapCreate(8);
    if (cmap == nullptr) return nullptr;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* e = data + from + 4 * static_cast<size_t>(i);
        pixcmapAddColor(cmap, e[2], e[1], e[0]);
    }
    return cmap;
}

// A resolution as the general decoder gives it: pixels per metre to per inch.
l_int32 DotsPerInch(int32_t perMetre) {
    if (perMetre <= 0 || perMetre > kMaxPixelsPerMetre) return 0;
    return static_cast<l_int32>(static_cast<l_float32>(perMetre) / 39.37f + 0.5f);
}

}  // namespace

bool IsRleBmp(const uint8_t* data, size_t size) {
    if (size < kFileHeaderBytes + kInfoHeaderBytes || data[0] != 'B' || data[1] != 'M') return false;
    if (Little32(data + 14) < kInfoHeaderBytes) return false;
    const uint32_t compression = Little32(data + 30);
    return compression == kRle8 || compression == kRle4;
}

PixPtr DecodeRleBmp(const uint8_t* data, size_t size, std::string& reason) {
    reason = "damaged or unsupported image file";
    if (!IsRleBmp(data, size)) return nullptr;
    const uint32_t infoSize = Little32(data + 14);
    const int64_t width = static_cast<int32_t>(Little32(data + 18));
    const int64_t height = static_cast<int32_t>(Little32(data + 22));
    const uint32_t bits = Little16(data + 28);
    const uint32_t compression = Little32(data + 30);
    const uint32_t offset = Little32(data + 10);
    const bool four = compression == kRle4;
    // Run-length pixels are bottom-up only, 8 bits for RLE8 and 4 for RLE4.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels ||
        bits != (four ? 4u : 8u) || offset >= size || kFileHeaderBytes + infoSize > size)
        return nullptr;
    PixPtr pix(pixCreate(static_cast<l_int32>(width), static_cast<l_int32>(height), 8));
    PIXCMAP* cmap = ReadPalette(data, size, infoSize, bits, Little32(data + 46));
    if (!pix || cmap == nullptr) {
        if (cmap != nullptr) pixcmapDestroy(&cmap);
        if (!pix) reason = "image too large for memory";
        return nullptr;
    }
    pixSetColormap(pix.get(), cmap);
    RunPainter paint(pix.get(), static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (!DecodeRuns(data + offset, data + size, four, paint)) return nullptr;
    // A resolution out of range on either axis leaves both unknown.
    const l_int32 xres = DotsPerInch(static_cast<int32_t>(Little32(data + 38)));
    const l_int32 yres = DotsPerInch(static_cast<int32_t>(Little32(data + 42)));
    if (xres > 0 && yres > 0) pixSetResolution(pix.get(), xres, yres);
    reason.clear();
    return pix;
}
