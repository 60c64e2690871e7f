// Reading a band window from a 1-bit page. Along a row the pixels of a scan line
// lie side by side: a byte's worth of them, shifted into place, spreads into
// eight cells. Down a column they lie a row apart in the same bit of a byte, so
// the scan lines that share a byte column and a base are read together: eight
// rows of that byte column make an 8 x 8 block of pixels, which one transposition
// turns into a byte of eight rows per page column.
#include "erase/stroke_cells.h"

#include "erase/byte_spread.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace {

using byte_spread::kLowBits;
using byte_spread::kPixels;

// Stores the first n (at most 8) bytes of `word`, byte j at out[j]; its other
// bytes are 0. With 8 bytes before `end` all 8 are stored: the zeros land on
// cells that are white or are read later.
void StoreCells(uint8_t* out, uint64_t word, int32_t n, const uint8_t* end) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    if (n >= 8 || end - out >= 8) {
        std::memcpy(out, &word, 8);
        return;
    }
    // The last cells of the window in pieces of 4, 2 and 1, each a store of fixed size.
    uint8_t bytes[8];
    std::memcpy(bytes, &word, 8);
    int32_t j = 0;
    if ((n & 4) != 0) {
        std::memcpy(out, bytes, 4);
        j = 4;
    }
    if ((n & 2) != 0) {
        std::memcpy(out + j, bytes + j, 2);
        j += 2;
    }
    if ((n & 1) != 0) out[j] = bytes[j];
}

// The 8 x 8 bit block with bit 8q + p moved to bit 8p + q.
uint64_t TransposeBits(uint64_t x) {
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
    x ^= t ^ (t << 28);
    return x;
}

// Cells k0 .. k1 - 1 of the window's scan line at page row t: pixels
// c0 + k0 .. c0 + k1 - 1 of that row, all on the page. The cells after them,
// to the end of the next scan line, are white or read later.
void ReadRowCells(const CRasterImage& img, int32_t t, int32_t c0, int32_t k0, int32_t k1, uint8_t* out,
                  const uint8_t* end) {
    const uint8_t* row = img.bits + static_cast<size_t>(t) * static_cast<size_t>(img.stride);
    for (int32_t k = k0; k < k1; k += 8) {
        const int32_t n = std::min(8, k1 - k);
        const int32_t x = c0 + k;
        const int32_t byte = x >> 3;
        const int32_t shift = x & 7;
        uint32_t v = static_cast<uint32_t>(row[byte]) << shift;
        // The next byte only when the cells reach into it: it may lie past the row.
        if (((x + n - 1) >> 3) != byte) v |= static_cast<uint32_t>(row[byte + 1]) >> (8 - shift);
        // Pixels beyond the n cells are dropped: their cells stay white.
        StoreCells(out + k, kPixels[v & (0xFFu << (8 - n)) & 0xFFu], n, end);
    }
}

// Cells k0 .. k1 - 1 of the `lines` scan lines from page column t on (all in one
// byte column, all with base c0), the scan line t + j at out + j * span: rows
// c0 + k0 .. c0 + k1 - 1 of those columns, all on the page. The cells after the
// last one, to the end of the next scan line, are white or read later.
void ReadColumnCells(const CRasterImage& img, int32_t t, int32_t lines, int32_t c0, int32_t k0, int32_t k1,
                     size_t span, uint8_t* out, const uint8_t* end) {
    const size_t stride = static_cast<size_t>(img.stride);
    const uint8_t* column = img.bits + static_cast<size_t>(t >> 3);
    // Page column t + j is bit 7 - (t + j) % 8 of each byte: row p of the transposed block.
    const int32_t firstBit = 7 - (t & 7);
    auto readBlock = [&](int32_t k) {
        const int32_t n = std::min(8, k1 - k);
        uint64_t block = 0;
        const uint8_t* p = column + static_cast<size_t>(c0 + k) * stride;
        for (int32_t q = 0; q < n; ++q, p += stride) block |= static_cast<uint64_t>(*p) << (8 * q);
        block = TransposeBits(block);
        for (int32_t j = 0; j < lines; ++j) {
            const uint32_t rows = static_cast<uint32_t>(block >> (8 * (firstBit - j))) & 0xFF;
            StoreCells(out + static_cast<size_t>(j) * span + static_cast<size_t>(k), kLowBits[rows], n, end);
        }
    };
    if (k1 <= k0) return;
    // The last block first: its stores of 8 may spill white cells into the start
    // of the next scan line, which the other blocks then write.
    const int32_t last = k0 + (k1 - 1 - k0) / 8 * 8;
    readBlock(last);
    for (int32_t k = k0; k < last; k += 8) readBlock(k);
}

}  // namespace

bool OnPageCells(const CRasterImage& img, const BandWindow& w, int32_t i, int32_t& k0, int32_t& k1) {
    const int32_t scanLines = w.horizontal != 0 ? img.width : img.height;
    const int32_t across = w.horizontal != 0 ? img.height : img.width;
    const int32_t t = w.t0 + i;
    if (t < 0 || t >= scanLines) return false;
    const int32_t c0 = w.base[static_cast<size_t>(i)];
    k0 = std::clamp(-c0, 0, w.span);
    k1 = std::clamp(across - c0, k0, w.span);  // one past the last cell on the page
    return true;
}

void ReadBandCells(const CRasterImage& img, const BandWindow& w, uint8_t* cells) {
    const size_t span = static_cast<size_t>(w.span);
    const uint8_t* end = cells + static_cast<size_t>(w.count) * span;
    std::fill(cells, cells + static_cast<size_t>(w.count) * span, uint8_t{0});
    int32_t i = 0;
    while (i < w.count) {
        int32_t k0 = 0;
        int32_t k1 = 0;
        if (!OnPageCells(img, w, i, k0, k1)) {
            ++i;
            continue;
        }
        const int32_t t = w.t0 + i;
        const int32_t c0 = w.base[static_cast<size_t>(i)];
        uint8_t* out = cells + static_cast<size_t>(i) * span;
        if (w.horizontal == 0) {
            ReadRowCells(img, t, c0, k0, k1, out, end);
            ++i;
            continue;
        }
        // The following page columns of the same byte with the same base (and so
        // the same cells on the page) are read with this one.
        int32_t lines = 1;
        while (i + lines < w.count && ((t + lines) >> 3) == (t >> 3) && t + lines < img.width &&
               w.base[static_cast<size_t>(i + lines)] == c0)
            ++lines;
        ReadColumnCells(img, t, lines, c0, k0, k1, span, out, end);
        i += lines;
    }
}
