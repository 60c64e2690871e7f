// The page size of a one-page image file read from its first bytes (PNG, BMP,
// JPEG, PNM), in 64 bits, so that limits are checked before the rest of the file
// is read. Formats or headers these readers do not cover are checked after the
// whole file is read, from the decoder's own header reader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/pnm_reader.h"

struct HeaderSize {
    int64_t width = 0;
    int64_t height = 0;
    int32_t bitsPerPixel = 0;  // in the file: 1 black and white, up to 16 gray, more colour
    bool palette = false;
};

// Reads the size from the first `size` bytes of a file of kind `format` (a
// Leptonica IFF_ value). Returns false when these bytes do not give it.
bool PrefixPageSize(const uint8_t* data, size_t size, int32_t format, HeaderSize& out);

// Bits a pixel of a PNM kind has: 1 for P1/P4, 8 or 16 for P2/P5, 24 for P3/P6.
int32_t PnmBitsPerPixel(const PnmHeader& header);

// A JPEG's size is checked before its components are known: as colour.
inline constexpr int32_t kJpegBitsPerPixel = 24;
