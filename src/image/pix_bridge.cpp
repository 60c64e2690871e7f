// Row-by-row copies between the image's bytes and Pix words.
#include "image/pix_bridge.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdint>

#include "image/image_data.h"

// pixDestroy drops one reference and frees the Pix with the last one; it nulls only the local copy
// of the pointer.
void PixDeleter::operator()(Pix* p) const { pixDestroy(&p); }

namespace {

// Pix words from image bytes and back: byte 4k + i of a row is bits 31 - 8i .. 24 - 8i
// of word k. For 1 and 8 bits per pixel the image's stride is exactly wpl * 4 bytes.
void BytesToWords(const uint8_t* bytes, l_uint32* words, int32_t wpl) {
    // Shifts make the result independent of the machine's byte order: bytes 12 34 56 78 (hex)
    // become 0x12345678, leftmost pixel in the high bits. A plain memory copy would reverse them
    // on a little-endian machine.
    for (int32_t k = 0; k < wpl; ++k, bytes += 4)
        words[k] = static_cast<l_uint32>(bytes[0]) << 24 | static_cast<l_uint32>(bytes[1]) << 16 |
                   static_cast<l_uint32>(bytes[2]) << 8 | static_cast<l_uint32>(bytes[3]);
}

void WordsToBytes(const l_uint32* words, uint8_t* bytes, int32_t wpl) {
    for (int32_t k = 0; k < wpl; ++k, bytes += 4) {
        const l_uint32 w = words[k];
        bytes[0] = static_cast<uint8_t>(w >> 24);
        bytes[1] = static_cast<uint8_t>(w >> 16);
        bytes[2] = static_cast<uint8_t>(w >> 8);
        bytes[3] = static_cast<uint8_t>(w);
    }
}

}  // namespace

bool PixToImage(Pix* pix, CImageData& image) {
    l_int32 w = 0, h = 0, d = 0;
    pixGetDimensions(pix, &w, &h, &d);
    // Other depths pass through unchanged, and Create refuses all but 1 and 8, so a 2, 4 or 16 bit
    // Pix returns false with the image emptied. A colour-mapped Pix would yield its raw indices,
    // as no colormap is read here.
    const int32_t bits = d == 32 ? 24 : d;
    if (image.Create(w, h, bits, 0) == 0) return false;
    const l_int32 wpl = pixGetWpl(pix);
    const l_uint32* data = pixGetData(pix);
    for (int32_t y = 0; y < h; ++y) {
        const l_uint32* line = data + static_cast<size_t>(y) * wpl;
        uint8_t* row = image.rows[y];
        if (bits == 24) {
            for (int32_t x = 0; x < w; ++x) {
                const l_uint32 p = line[x];
                // The fourth byte of the word, alpha, is dropped.
                row[3 * x] = static_cast<uint8_t>(p >> L_BLUE_SHIFT);
                row[3 * x + 1] = static_cast<uint8_t>(p >> L_GREEN_SHIFT);
                row[3 * x + 2] = static_cast<uint8_t>(p >> L_RED_SHIFT);
            }
        } else {
            WordsToBytes(line, row, std::min<int32_t>(wpl, image.stride / 4));
        }
    }
    if (bits == 1) {
        // Bits after the last pixel of a row belong to no pixel: keep them clear.
        const int32_t tail = w & 7;
        // For w = 10, tail is 2 and the mask's low byte is 0xc0, keeping two pixels in byte 1.
        // With tail 0 there is nothing to clear, and at w = 32 byte 4 would already lie outside
        // the 4-byte row.
        if (tail != 0)
            for (int32_t y = 0; y < h; ++y) image.rows[y][w >> 3] &= static_cast<uint8_t>(0xff00u >> tail);
    }
    return true;
}

// The image must have pixels, since its row table is read unchecked. The caller owns the returned
// Pix, which is null when it cannot be created.
PixPtr ImageToPix(const CImageData& image) {
    const int32_t depth = image.bitCount == 24 ? 32 : image.bitCount;
    PixPtr pix(pixCreate(image.width, image.height, depth));
    if (!pix) return nullptr;
    const l_int32 wpl = pixGetWpl(pix.get());
    l_uint32* data = pixGetData(pix.get());
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.rows[y];
        l_uint32* line = data + static_cast<size_t>(y) * wpl;
        if (depth == 32) {
            for (int32_t x = 0; x < image.width; ++x)
                line[x] = static_cast<l_uint32>(row[3 * x + 2]) << L_RED_SHIFT |
                          static_cast<l_uint32>(row[3 * x + 1]) << L_GREEN_SHIFT |
                          static_cast<l_uint32>(row[3 * x]) << L_BLUE_SHIFT;
        } else {
            BytesToWords(row, line, std::min<int32_t>(wpl, image.stride / 4));
        }
    }
    // Three samples per pixel mark the alpha byte, left at zero above, as unused.
    if (depth == 32) pixSetSpp(pix.get(), 3);
    // Whole words were copied, so stray bits in the image's row padding came along; they are
    // cleared here.
    if (depth == 1) pixSetPadBits(pix.get(), 0);
    // Negative resolutions are passed on as 0, meaning unknown.
    pixSetResolution(pix.get(), std::max(image.xResolution, 0), std::max(image.yResolution, 0));
    return pix;
}
