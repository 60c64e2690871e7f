// Off-tone ink after erasure: the cleared pixels of each tile give the rule's ink
// (the median per channel: the rule's pixels are most of those erasure clears);
// the ones darker than it by the margin are marked, and marked pixels joined to
// the ink left on the page are put back, spreading from that ink. The pages are
// read 32 pixels (one tile's width) a word: a tile with too few cleared pixels
// for a tone, most of the page, costs a word operation per scan line, and a tile
// whose cleared pixels hold none the margin below their median is read once.
#include "erase/off_tone_ink.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "erase/try_append.h"
#include "image/bit_pixels.h"
#include "platform/try_alloc.h"

namespace {

// Tiles of this many pixels a side hold enough of a rule's band for its median.
constexpr int32_t kTile = 32;
// A tile with fewer cleared pixels than this gives no rule tone: nothing in it
// is put back.
constexpr int32_t kMinToneSamples = 24;
constexpr int32_t kLevels = 256;
// Steps a put-back pixel may lie from the ink that erasure left.
constexpr int32_t kMaxSpread = 4;

int32_t BitCount(uint32_t v) {
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    return static_cast<int32_t>((((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}

// Pixels 32 j .. 32 j + 31 of row y of a 1-bit page, the first in the top bit;
// those beyond the page's width read white. The row's stride is a whole number
// of such words.
uint32_t TileWord(const CRasterImage& img, int32_t y, int32_t j) {
    uint8_t b[4];
    std::memcpy(b, img.rows[y] + static_cast<size_t>(j) * 4, 4);
    const uint32_t word = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                          static_cast<uint32_t>(b[2]) << 8 | static_cast<uint32_t>(b[3]);
    const int32_t left = img.width - j * kTile;
    return left >= kTile ? word : word & ~(0xFFFFFFFFu >> left);
}

int32_t Median(const std::array<int32_t, kLevels>& hist, int32_t count) {
    int32_t seen = 0;
    for (int32_t v = 0; v < kLevels; ++v) {
        seen += hist[static_cast<size_t>(v)];
        if (2 * seen > count) return v;
    }
    return kLevels - 1;
}

// Whether the histogram holds a value at most `limit`.
bool AnyAtMost(const std::array<int32_t, kLevels>& hist, int32_t limit) {
    for (int32_t v = 0; v <= limit && v < kLevels; ++v)
        if (hist[static_cast<size_t>(v)] != 0) return true;
    return false;
}

// The cleared pixels (black on `binarized`, white on `page`) of tile columns
// 2 p and 2 p + 1 of row y, the first pixel in the top bit; both columns lie in
// the row's stride, and pixels beyond the page's width read as not cleared.
uint64_t ClearedPair(const CRasterImage& page, const CRasterImage& binarized, int32_t y, int32_t p) {
    uint64_t black = 0;
    uint64_t white = 0;
    std::memcpy(&black, binarized.rows[y] + static_cast<size_t>(p) * 8, 8);
    std::memcpy(&white, page.rows[y] + static_cast<size_t>(p) * 8, 8);
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    black = __builtin_bswap64(black);
    white = __builtin_bswap64(white);
#endif
    const uint64_t cleared = black & ~white;
    const int32_t left = page.width - p * 2 * kTile;
    return left >= 2 * kTile ? cleared : cleared & ~(~uint64_t{0} >> left);
}

// Calls f(x, y, px) for every cleared pixel of tile column j of the tile row at
// y0 (`rows` scan lines), row by row, left to right; px is its value on the page
// as scanned, kChannels bytes.
template <int32_t kChannels, class F>
void ForClearedIn(const CRasterImage& page, const CRasterImage& binarized, const CRasterImage& tone, int32_t y0,
                  int32_t rows, int32_t j, F&& f) {
    for (int32_t y = y0; y < y0 + rows; ++y) {
        uint32_t bits = TileWord(binarized, y, j) & ~TileWord(page, y, j);
        const uint8_t* row = tone.rows[y];
        while (bits != 0) {
            const int32_t bit = 31 - __builtin_clz(bits);  // 31: leftmost pixel of the word
            bits &= ~(1u << bit);
            const int32_t x = j * kTile + 31 - bit;
            f(x, y, row + static_cast<size_t>(x) * kChannels);
        }
    }
}

// Marks the off-tone cleared pixels of tile column j of the tile row at y0, which
// holds `count` cleared pixels. The cleared pixels are read once for the rule's
// tone and again only when some of them lie the margin below it. False when
// memory runs out.
template <int32_t kChannels>
bool MarkTile(const CRasterImage& page, const CRasterImage& binarized, const CRasterImage& tone, int32_t margin,
              int32_t y0, int32_t rows, int32_t j, int32_t count, CRasterImage& mark, std::vector<int32_t>& marked) {
    std::array<std::array<int32_t, kLevels>, kChannels> hist;
    for (auto& h : hist) h.fill(0);
    ForClearedIn<kChannels>(page, binarized, tone, y0, rows, j, [&](int32_t, int32_t, const uint8_t* px) {
        for (int32_t c = 0; c < kChannels; ++c) ++hist[static_cast<size_t>(c)][px[c]];
    });
    std::array<int32_t, kChannels> rule{};
    bool darker = false;
    for (int32_t c = 0; c < kChannels; ++c) {
        rule[static_cast<size_t>(c)] = Median(hist[static_cast<size_t>(c)], count);
        darker = darker || AnyAtMost(hist[static_cast<size_t>(c)], rule[static_cast<size_t>(c)] - margin);
    }
    if (!darker) return true;
    bool stored = true;
    ForClearedIn<kChannels>(page, binarized, tone, y0, rows, j, [&](int32_t x, int32_t y, const uint8_t* px) {
        bool off = false;
        for (int32_t c = 0; c < kChannels && !off; ++c) off = rule[static_cast<size_t>(c)] - px[c] >= margin;
        if (!off) return;
        SetBitAt(mark, x, y, true);
        if (!TryAppend(marked, y * page.width + x)) stored = false;
    });
    return stored;
}

// Marks the off-tone cleared pixels of the tile row starting at scan line y0:
// the cleared pixels of every tile are counted a word a scan line, and only the
// tiles with enough of them for a tone are read pixel by pixel.
template <int32_t kChannels>
bool MarkTileRow(const CRasterImage& page, const CRasterImage& binarized, const CRasterImage& tone, int32_t margin,
                 int32_t y0, std::vector<int32_t>& counts, CRasterImage& mark, std::vector<int32_t>& marked) {
    const int32_t rows = std::min(page.height - y0, kTile);
    const int32_t columns = static_cast<int32_t>(counts.size());
    std::fill(counts.begin(), counts.end(), 0);
    // Two tiles a word; an odd last tile column (the stride is a whole number of
    // tiles, not of pairs) on its own.
    const int32_t pairs = columns / 2;
    for (int32_t y = y0; y < y0 + rows; ++y) {
        for (int32_t p = 0; p < pairs; ++p) {
            const uint64_t cleared = ClearedPair(page, binarized, y, p);
            if (cleared == 0) continue;
            counts[static_cast<size_t>(2 * p)] += BitCount(static_cast<uint32_t>(cleared >> 32));
            counts[static_cast<size_t>(2 * p + 1)] += BitCount(static_cast<uint32_t>(cleared));
        }
        if (columns % 2 != 0)
            counts[static_cast<size_t>(columns - 1)] +=
                BitCount(TileWord(binarized, y, columns - 1) & ~TileWord(page, y, columns - 1));
    }
    for (int32_t j = 0; j < columns; ++j) {
        const int32_t count = counts[static_cast<size_t>(j)];
        if (count >= kMinToneSamples &&
            !MarkTile<kChannels>(page, binarized, tone, margin, y0, rows, j, count, mark, marked))
            return false;
    }
    return true;
}

bool Fits(const CRasterImage& page, const CRasterImage& binarized, const CRasterImage& tone) {
    return page.HasPixels() && binarized.HasPixels() && tone.HasPixels() && page.bitCount == 1 &&
           binarized.bitCount == 1 && (tone.bitCount == 8 || tone.bitCount == 24) && binarized.width == page.width &&
           binarized.height == page.height && tone.width == page.width && tone.height == page.height;
}

}  // namespace

int64_t RestoreOffToneInk(CRasterImage& page, const CRasterImage& binarized, const CRasterImage& tone, int32_t margin) {
    if (!Fits(page, binarized, tone) || margin <= 0) return -1;
    // One bit a pixel: marked and not yet put back.
    CRasterImage mark;
    if (mark.Create(page.width, page.height, 1, page.xResolution) == 0) return -1;
    std::vector<int32_t> queue;
    std::vector<int32_t> marked;
    std::vector<int32_t> counts;
    if (!TryResize(counts, static_cast<size_t>((page.width + kTile - 1) / kTile))) return -1;
    for (int32_t y0 = 0; y0 < page.height; y0 += kTile) {
        const bool done = tone.bitCount == 24 ? MarkTileRow<3>(page, binarized, tone, margin, y0, counts, mark, marked)
                                              : MarkTileRow<1>(page, binarized, tone, margin, y0, counts, mark, marked);
        if (!done) return -1;
    }
    // Seeds: marked pixels beside ink that erasure left.
    for (const int32_t i : marked) {
        const int32_t x = i % page.width, y = i / page.width;
        bool seed = false;
        for (int32_t dy = -1; dy <= 1 && !seed; ++dy)
            for (int32_t dx = -1; dx <= 1 && !seed; ++dx) seed = BitBlackAt(page, x + dx, y + dy);
        if (!seed) continue;
        SetBitAt(mark, x, y, false);
        if (!TryAppend(queue, i)) return -1;
    }
    // Spread through marked pixels, up to kMaxSpread steps from the ink left: a
    // stroke crosses a band a few pixels wide, while a darker stretch of the rule
    // itself would carry the spread along the rule. The page is written once all
    // are known.
    std::vector<uint8_t> depth;
    if (!TryResize(depth, queue.size())) return -1;
    for (size_t head = 0; head < queue.size(); ++head) {
        const uint8_t d = depth[head];
        if (d >= kMaxSpread) continue;
        const int32_t x = queue[head] % page.width, y = queue[head] / page.width;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t nx = x + dx, ny = y + dy;
                if (!BitBlackAt(mark, nx, ny)) continue;  // off the page reads white
                SetBitAt(mark, nx, ny, false);
                if (!TryAppend(queue, ny * page.width + nx) || !TryAppend(depth, static_cast<uint8_t>(d + 1))) return -1;
            }
    }
    for (const int32_t i : queue) SetBitAt(page, i % page.width, i / page.width, true);
    return static_cast<int64_t>(queue.size());
}
