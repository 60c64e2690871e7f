// The window of pixels that stroke repair works in, one byte a cell: reading it
// from a 1-bit page, and scanning its scan lines eight cells to a word.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "image/image_data.h"

// The pixels around one line, straightened: column i is scan line t0 + i (a
// column of the page for a horizontal line, a row for a vertical one), and cell
// k of it lies `base[i] + k` across the line. Pixels outside the page are white.
struct BandWindow {
    int32_t horizontal = 1;
    int32_t t0 = 0;
    int32_t count = 0;  // scan lines
    int32_t span = 0;   // cells across, per scan line
    std::vector<int32_t> base;
    std::vector<uint8_t> before;  // count * span, 1 = black before erasure
};

// The window's cells as they are on the 1-bit page now into cells[0 .. count *
// span - 1], 1 for black, 0 for white and off the page. Eight cells are made at
// once: down a page column from a transposed 8 x 8 block of pixels, along a row
// from one byte's worth of pixels.
void ReadBandCells(const CRasterImage& img, const BandWindow& w, uint8_t* cells);
// reference::ReadBandCells (erase/reference/reference_stroke_repair.h) reads them
// a cell at a time.

// The cells of scan line i that lie on the page, k0 .. k1 - 1 (one past the last);
// false when the scan line is off the page.
bool OnPageCells(const CRasterImage& img, const BandWindow& w, int32_t i, int32_t& k0, int32_t& k1);

// Cells k .. k + 7 of a scan line as one word, cell k + j in byte j; of the n
// cells left from k only those count, the bytes beyond them 0. `end` is the end
// of the cells' array: with 8 bytes before it one load serves the last cells too.
inline uint64_t CellWord(const uint8_t* cells, int32_t n, const uint8_t* end) {
    uint64_t word = 0;
    if (n >= 8 || end - cells >= 8) {
        std::memcpy(&word, cells, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        word = __builtin_bswap64(word);
#endif
        return n >= 8 ? word : word & ((uint64_t{1} << (8 * (n > 0 ? n : 0))) - 1);
    }
    // The last cells of the array in pieces of 4, 2 and 1, each a load of fixed size.
    int32_t j = 0;
    if ((n & 4) != 0) {
        uint32_t four = 0;
        std::memcpy(&four, cells, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        four = __builtin_bswap32(four);
#endif
        word = four;
        j = 4;
    }
    if ((n & 2) != 0) {
        word |= (static_cast<uint64_t>(cells[j]) | static_cast<uint64_t>(cells[j + 1]) << 8) << (8 * j);
        j += 2;
    }
    if ((n & 1) != 0) word |= static_cast<uint64_t>(cells[j]) << (8 * j);
    return word;
}
