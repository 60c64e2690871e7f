// The plain off-tone restore: every tile of the page read for its cleared pixels,
// the whole page as scanned beside it.
#include "erase/reference/reference_off_tone_ink.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "erase/try_append.h"
#include "image/bit_pixels.h"

namespace {

// Tiles of this many pixels a side hold enough of a rule's band for its median.
constexpr int32_t kTile = 32;
// A tile with fewer cleared pixels than this gives no rule tone: nothing in it
// is put back.
constexpr int32_t kMinToneSamples = 24;
constexpr int32_t kLevels = 256;
// Steps a put-back pixel may lie from the ink that erasure left.
constexpr int32_t kMaxSpread = 4;

// Calls f(x, y) for every cleared pixel (black on `binarized`, white on `page`)
// of the tile x0 .. x1 - 1, y0 .. y1 - 1, eight pixels a byte; x0 is a multiple of 8.
template <class F>
void ForClearedIn(const CRasterImage& page, const CRasterImage& binarized, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                  F&& f) {
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t bx = x0 / 8; bx * 8 < x1; ++bx) {
            uint32_t c = binarized.rows[y][bx] & static_cast<uint8_t>(~page.rows[y][bx]);
            while (c != 0) {
                const int32_t bit = 31 - __builtin_clz(c);  // 7: leftmost pixel of the byte
                c &= ~(1u << bit);
                const int32_t x = bx * 8 + 7 - bit;
                if (x < x1) f(x, y);
            }
        }
}

int32_t Median(const std::array<int32_t, kLevels>& hist, int32_t count) {
    int32_t seen = 0;
    for (int32_t v = 0; v < kLevels; ++v) {
        seen += hist[static_cast<size_t>(v)];
        if (2 * seen > count) return v;
    }
    return kLevels - 1;
}

// Marks the off-tone cleared pixels of the tile row starting at scan line y0.
void MarkTileRow(const CRasterImage& page, const CRasterImage& binarized, const CRasterImage& tone, int32_t margin,
                 int32_t y0, CRasterImage& mark, std::vector<int32_t>& marked, bool& failed) {
    const int32_t channels = tone.bitCount == 24 ? 3 : 1;
    const int32_t y1 = std::min(page.height, y0 + kTile);
    for (int32_t x0 = 0; x0 < page.width; x0 += kTile) {
        const int32_t x1 = std::min(page.width, x0 + kTile);
        std::array<std::array<int32_t, kLevels>, 3> hist{};
        int32_t count = 0;
        ForClearedIn(page, binarized, x0, x1, y0, y1, [&](int32_t x, int32_t y) {
            const uint8_t* px = tone.rows[y] + static_cast<size_t>(x) * channels;
            for (int32_t c = 0; c < channels; ++c) ++hist[static_cast<size_t>(c)][px[c]];
            ++count;
        });
        if (count < kMinToneSamples) continue;
        std::array<int32_t, 3> rule{};
        for (int32_t c = 0; c < channels; ++c) rule[static_cast<size_t>(c)] = Median(hist[static_cast<size_t>(c)], count);
        ForClearedIn(page, binarized, x0, x1, y0, y1, [&](int32_t x, int32_t y) {
            const uint8_t* px = tone.rows[y] + static_cast<size_t>(x) * channels;
            bool darker = false;
            for (int32_t c = 0; c < channels && !darker; ++c) darker = rule[static_cast<size_t>(c)] - px[c] >= margin;
            if (!darker) return;
            SetBitAt(mark, x, y, true);
            if (!TryAppend(marked, y * page.width + x)) failed = true;
        });
    }
}

bool Fits(const CRasterImage& page, const CRasterImage& binarized, const CRasterImage& tone) {
    return page.HasPixels() && binarized.HasPixels() && tone.HasPixels() && page.bitCount == 1 &&
           binarized.bitCount == 1 && (tone.bitCount == 8 || tone.bitCount == 24) && binarized.width == page.width &&
           binarized.height == page.height && tone.width == page.width && tone.height == page.height;
}

}  // namespace

int64_t reference::RestoreOffToneInk(CRasterImage& page, const CRasterImage& binarized, const CRasterImage& tone,
                                      int32_t margin) {
    if (!Fits(page, binarized, tone) || margin <= 0) return -1;
    // One bit a pixel: marked and not yet put back.
    CRasterImage mark;
    if (mark.Create(page.width, page.height, 1, page.xResolution) == 0) return -1;
    std::vector<int32_t> queue;
    std::vector<int32_t> marked;
    bool failed = false;
    for (int32_t y0 = 0; y0 < page.height && !failed; y0 += kTile)
        MarkTileRow(page, binarized, tone, margin, y0, mark, marked, failed);
    if (failed) return -1;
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
