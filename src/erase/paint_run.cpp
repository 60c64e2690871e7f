// Run painting: the refusal rules of PaintRun and the six depth/orientation
// workers. Sums of positions and counts are formed in 64 bits, so no run can
// pass a test by overflowing.
#include "erase/paint_run.h"

#include <cstring>

namespace {

// A 24-bit run is always painted white, whatever value the caller passes.
constexpr int32_t kWhite24 = 0xFFFFFF;

// The product is formed in 64 bits, so a late row of a large image does not overflow the offset.
uint8_t* RowStart(uint8_t* bits, int32_t stride, int64_t row) { return bits + row * static_cast<int64_t>(stride); }

}  // namespace

// Clears one bit in each of `count` rows going down from row `from`. It checks its own bounds, and
// a run may end exactly at `height`. A count of zero or less passes the loop by and returns 0.
int32_t ClearColumnBits(uint8_t* bits, int32_t stride, int32_t height, int32_t pos, int32_t from, int32_t count) {
    if (pos < 0 || pos >= static_cast<int64_t>(stride) * 8 || from < 0 ||
        static_cast<int64_t>(from) + count > height)
        return -1;
    // The leftmost pixel is the high bit of its byte: pos 10 lies in byte 1 under bit 0x20, so
    // keep is 0xDF and the other seven pixels survive.
    const uint8_t keep = static_cast<uint8_t>(~(0x80u >> (pos & 7)));
    uint8_t* p = RowStart(bits, stride, from) + (pos >> 3);
    for (int32_t i = 0; i < count; ++i, p += stride) *p &= keep;
    return 0;
}

// Here `pos` is the row and `from` the first pixel in it. The end must stay below stride * 8, so a
// run that would take in the very last bit of the row is refused, unlike a column run, which may
// reach the last row.
int32_t ClearRowBits(uint8_t* bits, int32_t stride, int32_t height, int32_t pos, int32_t from, int32_t count) {
    if (from < 0 || static_cast<int64_t>(from) + count >= static_cast<int64_t>(stride) * 8 || pos < 0 ||
        pos >= height)
        return -1;
    // An empty run has to leave here, since `last` would fall before `from` and the masks below
    // would clear pixels outside the run.
    if (count <= 0) return 0;
    uint8_t* row = RowStart(bits, stride, pos);
    const int32_t last = from + count - 1;
    const int32_t firstByte = from >> 3;
    const int32_t lastByte = last >> 3;
    // Bits from pixel `from` to the end of its byte, and from the start of the
    // last byte to pixel `last`.
    const uint8_t headMask = static_cast<uint8_t>(0xFFu >> (from & 7));
    // The cast drops the bits shifted above the byte. For from 5, count 14, last is 18: headMask
    // 0x07 clears pixels 5-7, byte 1 is zeroed whole, and tailMask 0xE0 clears pixels 16-18.
    const uint8_t tailMask = static_cast<uint8_t>(0xFFu << (7 - (last & 7)));
    // Within a single byte only the overlap of both masks belongs to the run: from 2, count 3
    // gives 0x3F & 0xF8 = 0x38, pixels 2-4.
    if (firstByte == lastByte) {
        row[firstByte] &= static_cast<uint8_t>(~(headMask & tailMask));
        return 0;
    }
    row[firstByte] &= static_cast<uint8_t>(~headMask);
    if (lastByte - firstByte > 1) std::memset(row + firstByte + 1, 0, static_cast<size_t>(lastByte - firstByte - 1));
    row[lastByte] &= static_cast<uint8_t>(~tailMask);
    return 0;
}

// Does no bounds check, like the other byte and 24-bit workers; PaintRun has to test the run
// first.
int32_t SetColumnBytes(uint8_t* bits, int32_t stride, int32_t /*height*/, int32_t pos, int32_t from, int32_t count,
                       int32_t value) {
    const uint8_t v = static_cast<uint8_t>(value & 0xFF);
    if (count <= 0) return 0;
    uint8_t* p = RowStart(bits, stride, from) + pos;
    for (int32_t i = 0; i < count; ++i, p += stride) *p = v;
    return 0;
}

int32_t SetRowBytes(uint8_t* bits, int32_t stride, int32_t /*height*/, int32_t pos, int32_t from, int32_t count,
                    int32_t value) {
    if (count <= 0) return 0;
    std::memset(RowStart(bits, stride, pos) + from, value & 0xFF, static_cast<size_t>(count));
    return 0;
}

// The low byte of `value` goes first in memory. Rows are stepped by stride, so padding after the
// pixels does not matter.
int32_t SetColumnPixels24(uint8_t* bits, int32_t stride, int32_t /*height*/, int32_t pos, int32_t from,
                          int32_t count, int32_t value) {
    if (count <= 0) return 0;
    const uint8_t b0 = static_cast<uint8_t>(value & 0xFF);
    const uint8_t b1 = static_cast<uint8_t>((value >> 8) & 0xFF);
    const uint8_t b2 = static_cast<uint8_t>((value >> 16) & 0xFF);
    uint8_t* p = RowStart(bits, stride, from) + static_cast<int64_t>(pos) * 3;
    for (int32_t i = 0; i < count; ++i, p += stride) {
        p[0] = b0;
        p[1] = b1;
        p[2] = b2;
    }
    return 0;
}

int32_t SetRowPixels24(uint8_t* bits, int32_t stride, int32_t /*height*/, int32_t pos, int32_t from, int32_t count,
                       int32_t value) {
    if (count <= 0) return 0;
    const uint8_t b0 = static_cast<uint8_t>(value & 0xFF);
    const uint8_t b1 = static_cast<uint8_t>((value >> 8) & 0xFF);
    const uint8_t b2 = static_cast<uint8_t>((value >> 16) & 0xFF);
    uint8_t* p = RowStart(bits, stride, pos) + static_cast<int64_t>(from) * 3;
    for (int32_t i = 0; i < count; ++i, p += 3) {
        p[0] = b0;
        p[1] = b1;
        p[2] = b2;
    }
    return 0;
}

// For a column run `pos` is x and `from` a row; for a row run they swap. Limits across come from
// the stride, as the image width is not passed in. A refused run returns -1 with no pixel touched.
int32_t PaintRun(uint8_t* bits, int32_t stride, int32_t height, int32_t pos, int32_t from, int32_t count,
                 int32_t column, int32_t bitsPerPixel, int32_t value) {
    // Without a buffer or rows there is nothing a run could fit into.
    if (bits == nullptr || stride <= 0 || height <= 0) return -1;
    const int64_t end = static_cast<int64_t>(from) + count;
    const int64_t bytes = stride;
    if (column != 0) {
        if (end > height || from < 0) return -1;
        switch (bitsPerPixel) {
            case 1:
                if (pos >= bytes * 8 || pos < 0) return -1;
                return ClearColumnBits(bits, stride, height, pos, from, count);
            case 8:
                if (pos >= bytes || pos < 0) return -1;
                return SetColumnBytes(bits, stride, height, pos, from, count, value);
            case 24:
                // Division rounds down, so a partial pixel at the end of the stride is out of
                // range: 100 bytes hold pixels 0-32.
                if (pos >= bytes / 3 || pos < 0) return -1;
                return SetColumnPixels24(bits, stride, height, pos, from, count, kWhite24);
            default: return -1;
        }
    }
    if (pos >= height || pos < 0) return -1;
    switch (bitsPerPixel) {
        case 1:
            if (end >= bytes * 8 || from < 0) return -1;
            return ClearRowBits(bits, stride, height, pos, from, count);
        case 8:
            if (end >= bytes || from < 0) return -1;
            return SetRowBytes(bits, stride, height, pos, from, count, value);
        case 24:
            if (end >= bytes / 3 || from < 0) return -1;
            return SetRowPixels24(bits, stride, height, pos, from, count, kWhite24);
        default: return -1;
    }
}
