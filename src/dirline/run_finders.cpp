// Black runs of 1-bit scan lines. Rows are read eight bytes at a time and their
// run boundaries found as the changes between neighbouring pixels. Columns are
// read eight at a time: each group of eight rows of a byte column is turned into
// one byte per column by a multiply, and the runs are read off the column bitmaps
// a word at a time. Both give exactly the runs of the plain pixel-by-pixel walk.
#include "dirline/run_finders.h"

#include <cstring>

namespace {

constexpr uint8_t kPaper = 255;
constexpr uint8_t kInk = 0;

void Open(ScanRun& r, int32_t c) {
    r.line = 0;
    r.start = c;
    r.lo = c;
    r.peak = kPaper;
    r.valley = kInk;
}

void Close(ScanRun& r, int32_t c) {
    r.end = c;
    r.hi = c;
}

inline const uint8_t* RowOf(const uint8_t* bits, int32_t stride, int32_t y) {
    return bits + static_cast<int64_t>(y) * stride;
}

inline int32_t Ctz(uint64_t v) { return __builtin_ctzll(v); }

// Set bits of v, by halves, nibbles and bytes: the base target has no popcount
// instruction, and the library call would cost more than the counting it serves.
inline int32_t BitCount(uint64_t v) {
    v -= (v >> 1) & 0x5555555555555555ull;
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int32_t>((v * 0x0101010101010101ull) >> 56);
}

// Eight bytes as one word, the first byte in the top bits.
inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

// The same for the last n < 8 bytes of a range; the bytes after them are not read.
inline uint64_t LoadBigEndianTail(const uint8_t* p, int32_t n) {
    uint64_t v = 0;
    for (int32_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (56 - 8 * i);
    return v;
}

// Bridging rule shared by columns and rows.
bool Bridges(const ScanRun& p, const ScanRun& r) {
    const int64_t gap = static_cast<int64_t>(r.start) - p.end;
    if (gap <= 3) return true;
    return gap >= 4 && gap <= 6 && p.end - p.start > 20 && r.end - r.start > 20;
}

}  // namespace

int32_t FindColumnRuns(const uint8_t* bits, int32_t stride, int32_t x, int32_t y0, int32_t y1, ScanRun* out) {
    if (y0 > y1) return 0;
    const int32_t byte = x >> 3;
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
    int32_t count = 0;
    bool open = false;
    for (int32_t y = y0; y <= y1; ++y) {
        const bool black = (RowOf(bits, stride, y)[byte] & mask) != 0;
        if (black && !open) {
            Open(out[count], y);
            open = true;
        } else if (!black && open) {
            Close(out[count++], y - 1);
            open = false;
        }
    }
    if (open) Close(out[count++], y1);
    return count;
}

int32_t FindRowRuns(const uint8_t* bits, int32_t stride, int32_t y, int32_t x0, int32_t x1, ScanRun* out) {
    if (x0 > x1) return 0;
    const uint8_t* row = RowOf(bits, stride, y);
    const int32_t lastByte = x1 >> 3;
    int32_t count = 0;
    bool open = false;
    // The range is read in words of eight bytes, word bit 63 the first pixel of the
    // word, pixels outside x0 .. x1 cleared. A run starts or ends where a pixel
    // differs from the one before it, so the set bits of w ^ (w >> 1), with the
    // previous word's last pixel shifted in, are exactly the run boundaries.
    uint64_t before = 0;  // the pixel before the word, in bit 63
    for (int32_t b = x0 >> 3; b <= lastByte; b += 8) {
        uint64_t w = b + 7 <= lastByte ? LoadBigEndian64(row + b) : LoadBigEndianTail(row + b, lastByte - b + 1);
        const int32_t base = b * 8;
        if (base < x0) w &= ~0ull >> (x0 - base);
        if (x1 - base < 63) w &= ~(~0ull >> (x1 - base + 1));
        uint64_t edges = w ^ ((w >> 1) | before);
        before = w << 63;
        while (edges != 0) {
            const int32_t i = __builtin_clzll(edges);
            edges ^= 0x8000000000000000ull >> i;
            if (!open) {
                Open(out[count], base + i);
            } else {
                Close(out[count++], base + i - 1);
            }
            open = !open;
        }
    }
    if (open) Close(out[count++], x1);
    return count;
}

int64_t CountRowRuns(const uint8_t* bits, int32_t stride, int32_t y, int32_t x0, int32_t x1) {
    if (x0 > x1) return 0;
    const uint8_t* row = RowOf(bits, stride, y);
    const int32_t lastByte = x1 >> 3;
    int64_t count = 0;
    // The words of FindRowRuns; a run starts at each black pixel after a white one
    // (or at x0).
    uint64_t before = 0;
    for (int32_t b = x0 >> 3; b <= lastByte; b += 8) {
        uint64_t w = b + 7 <= lastByte ? LoadBigEndian64(row + b) : LoadBigEndianTail(row + b, lastByte - b + 1);
        const int32_t base = b * 8;
        if (base < x0) w &= ~0ull >> (x0 - base);
        if (x1 - base < 63) w &= ~(~0ull >> (x1 - base + 1));
        count += BitCount(w & ~((w >> 1) | before));
        before = w << 63;
    }
    return count;
}

int64_t CountColumnBitsRuns(const uint64_t* bitmap, int32_t rows) {
    if (rows <= 0) return 0;
    const int32_t words = ColumnWords(rows);
    int64_t count = 0;
    uint64_t before = 0;  // the row before the word, in bit 0
    for (int32_t w = 0; w < words; ++w) {
        const uint64_t x = bitmap[w];
        count += BitCount(x & ~((x << 1) | before));
        before = x >> 63;
    }
    return count;
}

void TransposeByteColumn(const uint8_t* bits, int32_t stride, int32_t byteColumn, int32_t y0, int32_t y1,
                         uint64_t* out, int32_t words) {
    std::memset(out, 0, sizeof(uint64_t) * 8 * static_cast<size_t>(words));
    const int32_t rows = y1 - y0 + 1;
    // An offset, not a pointer, steps down the rows: after the last row it would
    // point past the buffer.
    int64_t offset = static_cast<int64_t>(y0) * stride + byteColumn;
    for (int32_t g = 0; g * 8 < rows; ++g) {
        const int32_t n = rows - g * 8 < 8 ? rows - g * 8 : 8;
        // Byte i of x is row y0 + 8g + i.
        uint64_t x = 0;
        for (int32_t i = 0; i < n; ++i) {
            x |= static_cast<uint64_t>(bits[offset]) << (8 * i);
            offset += stride;
        }
        if (x == 0) continue;
        const int32_t word = g >> 3;
        const int32_t shift = 8 * (g & 7);
        for (int32_t j = 0; j < 8; ++j) {
            // Pixel j of each row byte is bit 7 - j; gather the eight of them into
            // one byte, row i at bit i. The multiply moves bit 8i to bit 56 + i, and
            // no two partial products meet, so no carry disturbs the top byte.
            const uint64_t col = (((x >> (7 - j)) & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56;
            out[j * words + word] |= col << shift;
        }
    }
}

int32_t RunsFromColumnBits(const uint64_t* bitmap, int32_t rows, int32_t y0, ScanRun* out) {
    if (rows <= 0) return 0;
    const int32_t words = ColumnWords(rows);
    int32_t count = 0;
    bool open = false;
    // As along rows: the set bits of x ^ (x << 1), with the previous word's last
    // row shifted in, are the rows where a run starts or ends.
    uint64_t before = 0;  // the row before the word, in bit 0
    for (int32_t w = 0; w < words; ++w) {
        const uint64_t x = bitmap[w];
        uint64_t edges = x ^ ((x << 1) | before);
        before = x >> 63;
        const int32_t base = y0 + w * 64;
        while (edges != 0) {
            const int32_t b = Ctz(edges);
            edges &= edges - 1;
            if (!open) {
                Open(out[count], base + b);
            } else {
                Close(out[count++], base + b - 1);
            }
            open = !open;
        }
    }
    // Bits past the last row are clear, so only a run reaching the last row of a
    // full last word is still open here.
    if (open) Close(out[count++], y0 + rows - 1);
    return count;
}

int32_t BridgeColumnRuns(CRasterImage& image, int32_t x, ScanRun* runs, int32_t& count) {
    const int32_t byte = x >> 3;
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
    // One pass: each run either joins the last kept run or is kept after it, the
    // same as deleting joined runs one by one.
    int32_t kept = count > 0 ? 1 : 0;
    for (int32_t i = 1; i < count; ++i) {
        ScanRun& p = runs[kept - 1];
        const ScanRun& r = runs[i];
        if (!Bridges(p, r)) {
            runs[kept++] = r;
            continue;
        }
        // The bridged pixels stay black for every later reader of the image.
        for (int32_t y = p.end + 1; y <= r.start - 1; ++y) image.bits[static_cast<int64_t>(y) * image.stride + byte] |= mask;
        p.end = r.end;
        p.hi = r.hi;
    }
    count = kept;
    return 0;
}

int32_t BridgeRowRuns(ScanRun* runs, int32_t& count) {
    int32_t kept = count > 0 ? 1 : 0;
    for (int32_t i = 1; i < count; ++i) {
        ScanRun& p = runs[kept - 1];
        const ScanRun& r = runs[i];
        if (!Bridges(p, r)) {
            runs[kept++] = r;
            continue;
        }
        p.end = r.end;
        p.hi = r.hi;
    }
    count = kept;
    return 0;
}
