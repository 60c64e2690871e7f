// Column bitmaps of a strip of a 1-bit image for the column scan: the pixels of
// each column as a bitmap, row by row, transposed a vector of byte columns at a
// time by a kernel compiled for every target and chosen at run time, and byte
// column by byte column (TransposeByteColumn, the reference) for the rest.
#pragma once

#include <cstddef>
#include <cstdint>

// Words of the bitmap buffer for byteCount byte columns of `words` words per
// column: vectors may transpose up to 63 byte columns past the last one asked for.
inline size_t ColumnBitmapWords(int32_t byteCount, int32_t words) {
    return (static_cast<size_t>(byteCount) + 63) * 8 * static_cast<size_t>(words);
}

// Transposes byte columns firstByte .. firstByte + byteCount - 1 over rows y0 .. y1
// into column bitmaps: the bitmap of pixel column 8 firstByte + j starts at
// out + j·words and has bit k of its words set when pixel (8 firstByte + j, y0 + k)
// is black, bits past the last row clear, as TransposeByteColumn gives them.
// words = ColumnWords(y1 - y0 + 1); out holds ColumnBitmapWords(byteCount, words).
// Rows must hold at least firstByte + byteCount bytes; nothing past stride bytes
// of a row is read.
void TransposeStripColumns(const uint8_t* bits, int32_t stride, int32_t firstByte, int32_t byteCount, int32_t y0,
                           int32_t y1, uint64_t* out, int32_t words);

// The vector part alone: transposes whole vectors of byte columns from firstByte
// on while fewer than byteCount are done and the vector lies within the row's
// stride bytes. Returns the number of byte columns transposed (0 on targets
// without vectors of at least 16 bytes); the caller transposes the others.
int32_t TransposeColumnsVector(const uint8_t* bits, int32_t stride, int32_t firstByte, int32_t byteCount,
                               int32_t y0, int32_t y1, uint64_t* out, int32_t words);
