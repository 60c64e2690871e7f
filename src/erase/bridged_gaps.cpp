// Clearing of the pixels detection bridged: an AND with the page as it was
// binarized, eight bytes at a time, counting the bits it clears.
#include "erase/bridged_gaps.h"

#include <bitset>
#include <cstddef>
#include <cstring>

namespace {

// ANDs row[0 .. n - 1] with ref, returning the bits cleared. Most words of a
// page clear nothing: they are only read.
int64_t AndBytes(uint8_t* row, const uint8_t* ref, int32_t n) {
    int64_t cleared = 0;
    int32_t b = 0;
    for (; b + 8 <= n; b += 8) {
        uint64_t have = 0;
        uint64_t keep = 0;
        std::memcpy(&have, row + b, 8);
        std::memcpy(&keep, ref + b, 8);
        const uint64_t extra = have & ~keep;
        if (extra == 0) continue;
        cleared += static_cast<int64_t>(std::bitset<64>(extra).count());
        have &= keep;
        std::memcpy(row + b, &have, 8);
    }
    for (; b < n; ++b) {
        const uint8_t extra = static_cast<uint8_t>(row[b] & ~ref[b]);
        if (extra == 0) continue;
        cleared += static_cast<int64_t>(std::bitset<8>(extra).count());
        row[b] = static_cast<uint8_t>(row[b] & ref[b]);
    }
    return cleared;
}

}  // namespace

int64_t ClearBridgedPixels(CRasterImage& page, const CRasterImage& binarized) {
    if (!page.HasPixels() || !binarized.HasPixels() || page.bitCount != 1 || binarized.bitCount != 1 ||
        page.width != binarized.width || page.height != binarized.height || page.stride != binarized.stride) {
        return -1;
    }
    // Only the bytes of the page's own pixels: the padding of each row stays as it is.
    const int32_t fullBytes = page.width / 8;
    const int32_t tailBits = page.width % 8;
    const uint8_t tailMask = static_cast<uint8_t>(0xFFu << (8 - tailBits));
    int64_t cleared = 0;
    for (int32_t y = 0; y < page.height; ++y) {
        uint8_t* row = page.rows[y];
        const uint8_t* ref = binarized.rows[y];
        cleared += AndBytes(row, ref, fullBytes);
        if (tailBits != 0) {
            const uint8_t extra = static_cast<uint8_t>(row[fullBytes] & ~ref[fullBytes] & tailMask);
            cleared += static_cast<int64_t>(std::bitset<8>(extra).count());
            row[fullBytes] = static_cast<uint8_t>(row[fullBytes] & ~extra);
        }
    }
    return cleared;
}
