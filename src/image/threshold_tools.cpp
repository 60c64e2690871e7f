// Histograms, dark runs and the global threshold used by the binarization methods.
#include "image/threshold_tools.h"

#include <cstring>

#include "platform/try_alloc.h"

GrayHistogram HistogramOf(const uint8_t* const* rows, int32_t width, int32_t height) {
    GrayHistogram h{};
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = rows[y];
        for (int32_t x = 0; x < width; ++x) ++h[row[x]];
    }
    return h;
}

RunHistogram DarkRunHistogram(const uint8_t* const* rows, int32_t width, int32_t height, int32_t t) {
    RunHistogram runs{};
    // The count lives outside the row loop, so with t = 100 a row ending in 50, 60 followed by one
    // starting with 70, 200 counts a single run of 3.
    int64_t r = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = rows[y];
        for (int32_t x = 0; x < width; ++x) {
            if (row[x] < t) {
                ++r;
            } else {
                // The test keeps the index inside the 256 entries; a longer run goes uncounted but
                // still ends here.
                if (r < 256) ++runs[static_cast<size_t>(r)];
                r = 0;
            }
        }
    }
    return runs;
}

int32_t DominantRunLength(const RunHistogram& runs) {
    int32_t best = 0;
    for (int32_t len = 2; len < 256; ++len) {
        // The strict comparison keeps the shorter length on a tie: if runs[3] and runs[7] are both
        // 5 and the rest are lower, the result is 3.
        if (runs[len] > 0 && (best == 0 || runs[len] > runs[best])) best = len;
    }
    return best;
}

void ThresholdRows(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height, int32_t t) {
    if (t <= 0) return;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = gray[y];
        uint8_t* o = out[y];
        for (int32_t x = 0; x < width; ++x) {
            // Bits are only added, leftmost pixel highest: x = 10 sets 0x20 in byte 1.
            if (in[x] < t) o[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
        }
    }
}

bool GrayCopy::Make(const uint8_t* const* source, int32_t width, int32_t height) {
    // Rounds up to a multiple of 4: width 5 gives 8.
    const size_t stride = (static_cast<size_t>(width) + 3) / 4 * 4;
    if (!TryResize(data, stride * static_cast<size_t>(height)) || !TryResize(rows, static_cast<size_t>(height))) {
        data.clear();
        rows.clear();
        return false;
    }
    for (int32_t y = 0; y < height; ++y) {
        // The row pointers lead into data, so they hold only while data keeps its buffer.
        rows[y] = data.data() + static_cast<size_t>(y) * stride;
        std::memcpy(rows[y], source[y], static_cast<size_t>(width));
    }
    return true;
}
