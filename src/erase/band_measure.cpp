// Band measurement: two counters that follow a digital straight line through a
// 1-bit image, one along rows counting the bits of whole vectors of bytes at
// once, one pixel-wise down columns, and the band measure that runs them over
// shifted copies (the vertical copies in one walk, eight columns to a word).
#include "erase/band_measure.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "erase/band_measure-inl.h"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "erase/band_measure-inl.h"

#if HWY_ONCE

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "erase/byte_spread.h"

namespace quillet {
HWY_EXPORT(CountLeadingVectorBits);
}  // namespace quillet

namespace {

// Set bits of every byte value.
constexpr std::array<uint8_t, 256> MakeBitCountTable() {
    std::array<uint8_t, 256> t{};
    for (int32_t v = 0; v < 256; ++v) {
        int32_t n = 0;
        for (int32_t b = v; b != 0; b >>= 1) n += b & 1;
        t[static_cast<size_t>(v)] = static_cast<uint8_t>(n);
    }
    return t;
}
constexpr std::array<uint8_t, 256> kBitCountTable = MakeBitCountTable();

// Pixel j of a byte to bit 0 of byte j of a word, so that adding words sums
// eight columns at once.
using byte_spread::kPixels;
// The offsets of one band span 99 columns: at most 14 bytes.
constexpr int32_t kMaxLaneBytes = 14;

// An offset is dark when its count reaches this: horizontal and vertical lines.
constexpr int32_t kDarkRowCount = 15;
constexpr int32_t kDarkColumnCount = 10;
// The band is thin when up + down stays below this.
constexpr int32_t kThinHorizontal = 20;
constexpr int32_t kThinVertical = 15;
// The counted stretch leaves out this many pixels at each end.
constexpr int32_t kEndMargin = 5;
// Longest runs of dark offsets counted toward smaller and larger coordinates.
constexpr int32_t kMaxUp = 41;
constexpr int32_t kMaxDown = 40;
// A counted line may rise at most 1 in this.
constexpr int64_t kSlopeLimit = 5;

// The counters read the rows as 1-bit pixels whatever the depth: a row of 8 or
// 24 bits holds at least the (width + 7) / 8 bytes they touch. Only a page
// without pixels, or with rows too short for its width, is refused.
bool Readable(const CRasterImage& img) {
    return img.HasPixels() && img.width > 0 && img.height > 0 && int64_t{img.stride} * 8 >= img.width;
}

// Black pixels of `row` in columns a .. b - 1 (a < b).
int32_t CountBits(const uint8_t* row, int32_t a, int32_t b) {
    const int32_t firstByte = a >> 3;
    const int32_t lastByte = (b - 1) >> 3;
    const uint8_t head = static_cast<uint8_t>(0xFFu >> (a & 7));
    const uint8_t tail = static_cast<uint8_t>(0xFFu << (7 - ((b - 1) & 7)));
    if (firstByte == lastByte) return kBitCountTable[row[firstByte] & head & tail];
    int32_t n = kBitCountTable[row[firstByte] & head];
    // The whole bytes between: at most the row's width in bits.
    n += static_cast<int32_t>(CountSetBits(row + firstByte + 1, lastByte - firstByte - 1));
    return n + kBitCountTable[row[lastByte] & tail];
}

// a + b as an int32, or false when it does not fit.
bool AddFits(int32_t a, int32_t b, int32_t& out) {
    const int64_t s = static_cast<int64_t>(a) + b;
    if (s < std::numeric_limits<int32_t>::min() || s > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(s);
    return true;
}

}  // namespace

namespace {

// Set bits of bytes[0 .. n - 1] with the table, byte by byte: the bytes after the
// whole vectors.
int64_t CountByTable(const uint8_t* bytes, int64_t n) {
    int64_t count = 0;
    for (int64_t i = 0; i < n; ++i) count += kBitCountTable[bytes[i]];
    return count;
}

}  // namespace

int64_t CountSetBits(const uint8_t* bytes, int64_t n) {
    if (n <= 0) return 0;
    int64_t done = 0;
    const int64_t count = HWY_DYNAMIC_DISPATCH(quillet::CountLeadingVectorBits)(bytes, n, &done);
    return count + CountByTable(bytes + done, n - done);
}

int32_t CountAlongRow(const CRasterImage& img, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!Readable(img)) return -1;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int32_t w = img.width;
    const int32_t h = img.height;
    const int64_t rise = std::llabs(static_cast<int64_t>(y1) - y2);
    if (x1 < 0 || x2 >= w || x2 - x1 < kSlopeLimit * rise || x2 <= x1) return -1;
    int32_t step = x2 - x1;
    if (rise != 0) step = std::max<int32_t>(1, static_cast<int32_t>((x2 - x1) / rise));
    if (y1 < 2 || y1 > h - 3) return -1;
    const int32_t move = y2 > y1 ? 1 : -1;
    int32_t sum = 0;
    int32_t row = y1;
    // x advances by whole steps from x1, so every step after the first moves the row.
    for (int32_t x = x1; x < x2; x += step) {
        if (x != x1) {
            row += move;
            if (row <= 1 || row >= h - 2) return sum;
        }
        const int32_t e = std::min(x2, x + step);
        sum += CountBits(img.bits + static_cast<int64_t>(row) * img.stride, x, e);
        if (step > x2 - x) break;  // x + step would pass x2 (and could overflow)
    }
    return sum;
}

int32_t CountAlongColumn(const CRasterImage& img, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!Readable(img)) return -1;
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int32_t w = img.width;
    const int32_t h = img.height;
    const int64_t drift = std::llabs(static_cast<int64_t>(x1) - x2);
    if (y1 < 0 || y2 >= h || y2 - y1 < kSlopeLimit * drift || y2 <= y1) return -1;
    // The slope test makes step at least 5 whenever the column moves.
    const int32_t step = drift == 0 ? y2 - y1 : static_cast<int32_t>((y2 - y1) / drift);
    if (x1 < 2 || x1 >= w - 3) return -1;
    const int32_t move = x2 > x1 ? 1 : -1;
    int32_t count = 0;
    int32_t col = x1;
    const uint8_t* row = img.bits + static_cast<int64_t>(y1) * img.stride;
    for (int32_t y = y1; y <= y2; ++y, row += img.stride) {
        if (y != y1 && drift != 0 && (y - y1) % step == 0) col += move;
        // The walk may drift past x2 by a few columns; beyond the page is white.
        if (col < 0 || col >= w) continue;
        count += (row[col >> 3] >> (7 - (col & 7))) & 1;
    }
    return count;
}

namespace {

// CountAlongColumn (x1 + i, y1, x2 + i, y2) for every offset i in first .. last,
// into at(i), in one walk down the rows: every offset follows the same digital
// line shifted by i columns, so one row of the walk reads the same few bytes
// for all of them.
template <class At>
void CountShiftedColumns(const CRasterImage& img, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t first,
                         int32_t last, At at) {
    for (int32_t i = first; i <= last; ++i) at(i) = -1;
    if (!Readable(img)) return;
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int32_t w = img.width;
    const int32_t h = img.height;
    const int64_t drift = std::llabs(static_cast<int64_t>(x1) - x2);
    if (y1 < 0 || y2 >= h || y2 - y1 < kSlopeLimit * drift || y2 <= y1) return;
    const int32_t step = drift == 0 ? y2 - y1 : static_cast<int32_t>((y2 - y1) / drift);
    // Offsets whose start column the counter accepts: 2 <= x1 + i < w - 3.
    const int32_t lo = static_cast<int32_t>(std::max<int64_t>(first, 2 - int64_t{x1}));
    const int32_t hi = static_cast<int32_t>(std::min<int64_t>(last, int64_t{w} - 4 - x1));
    if (lo > hi) return;
    for (int32_t i = lo; i <= hi; ++i) at(i) = 0;
    const int32_t move = x2 > x1 ? 1 : -1;
    int32_t col = x1;  // column of offset 0
    // The walk moves one column at y1 + step, y1 + 2 step, ...: between moves the
    // offsets sit on fixed columns, whose pixels are summed a byte at a time, eight
    // columns in the eight lanes of one 64-bit word.
    int32_t y = y1;
    while (y <= y2) {
        const int32_t segmentEnd = drift == 0 ? y2 : std::min(y2, y + step - 1);
        // Columns of the offsets lo .. hi on these rows, kept inside the page.
        const int32_t c0 = std::max(col + lo, 0);
        const int32_t c1 = std::min(col + hi, w - 1);
        if (c0 <= c1) {
            const int32_t b0 = c0 >> 3;
            const int32_t bytes = (c1 >> 3) - b0 + 1;
            uint64_t lanes[kMaxLaneBytes] = {};
            const auto flush = [&]() {
                for (int32_t k = 0; k < bytes; ++k) {
                    for (int32_t j = 0; j < 8; ++j) {
                        const int32_t c = (b0 + k) * 8 + j;
                        if (c >= c0 && c <= c1) at(c - col) += static_cast<int32_t>((lanes[k] >> (8 * j)) & 0xFF);
                    }
                    lanes[k] = 0;
                }
            };
            const uint8_t* row = img.bits + static_cast<int64_t>(y) * img.stride + b0;
            int32_t pending = 0;
            for (int32_t r = y; r <= segmentEnd; ++r, row += img.stride) {
                for (int32_t k = 0; k < bytes; ++k) lanes[k] += kPixels[row[k]];
                // A lane holds at most 255 before it would carry into the next one.
                if (++pending == 255) {
                    flush();
                    pending = 0;
                }
            }
            flush();
        }
        y = segmentEnd + 1;
        if (y <= y2) col += move;
    }
}

}  // namespace

void MeasureBandCounts(const CRasterImage& img, LinePoint a, LinePoint b, int32_t horizontal,
                       int32_t (&counts)[kBandOffsets]) {
    for (int32_t& c : counts) c = 0;
    const auto at = [&counts](int32_t i) -> int32_t& { return counts[i + kBandReach + 1]; };
    const int64_t extent = horizontal ? img.height : img.width;
    const int64_t lo = horizontal ? std::min(a.y, b.y) : std::min(a.x, b.x);
    const int64_t hi = horizontal ? std::max(a.y, b.y) : std::max(a.x, b.x);
    const int64_t first = std::max<int64_t>(-kBandReach, -lo);
    const int64_t last = std::min<int64_t>(kBandReach, extent - 1 - hi);
    if (first > last) return;
    if (!horizontal) {
        int32_t q1 = 0, q2 = 0;
        if (AddFits(a.y, kEndMargin, q1) && AddFits(b.y, -kEndMargin, q2)) {
            CountShiftedColumns(img, a.x, q1, b.x, q2, static_cast<int32_t>(first), static_cast<int32_t>(last), at);
        } else {
            for (int64_t k = first; k <= last; ++k) at(static_cast<int32_t>(k)) = -1;
        }
        return;
    }
    for (int64_t k = first; k <= last; ++k) {
        const int32_t i = static_cast<int32_t>(k);
        int32_t p1 = 0, q1 = 0, p2 = 0, q2 = 0;
        at(i) = AddFits(a.x, kEndMargin, p1) && AddFits(a.y, i, q1) && AddFits(b.x, -kEndMargin, p2) &&
                        AddFits(b.y, i, q2)
                    ? CountAlongRow(img, p1, q1, p2, q2)
                    : -1;
    }
}

int32_t MeasureBand(const CRasterImage& img, LinePoint a, LinePoint b, int32_t horizontal, int32_t& up,
                    int32_t& down) {
    int32_t counts[kBandOffsets];
    MeasureBandCounts(img, a, b, horizontal, counts);
    const auto at = [&counts](int32_t i) { return counts[i + kBandReach + 1]; };
    const int32_t dark = horizontal ? kDarkRowCount : kDarkColumnCount;
    up = 0;
    while (up < kMaxUp && at(-up) >= dark) ++up;
    down = 0;
    while (down < kMaxDown && at(down) >= dark) ++down;
    return up + down < (horizontal ? kThinHorizontal : kThinVertical) ? 1 : 0;
}
#endif  // HWY_ONCE
