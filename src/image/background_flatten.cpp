// Background flattening. From the histogram: the mean d of the darkest 2% counted
// from level 100 up, the level b where the brightest quarter begins, the mean g of
// the half of the pixels counted from b down, and the spread of the levels around
// g. The cut level mixes d, g and their harmonic mean, weighted toward g when the
// background is tight.
#include "image/background_flatten.h"

#include <algorithm>
#include <cstdlib>

#include "image/threshold_tools.h"

namespace {
constexpr int32_t kMinCounted = 100;  // fewer pixels than this give no reliable mean
constexpr int32_t kDarkStart = 100;   // the dark mean is counted from this level up
constexpr int32_t kDarkMeanCap = 180;
constexpr int32_t kLowestCut = 128;
}  // namespace

FlattenLevels ComputeFlattenLevels(const uint8_t* const* gray, int32_t width, int32_t height) {
    const GrayHistogram h = HistogramOf(gray, width, height);
    const int64_t n = static_cast<int64_t>(width) * height;

    // Dark mean: from level 100 up until 2% of the pixels are counted.
    int64_t count = 0, moment = 0;
    for (int32_t k = kDarkStart; k < 256; ++k) {
        count += h[k];
        moment += static_cast<int64_t>(k) * h[k];
        if (50 * count >= n) break;
    }
    const int32_t d = count > kMinCounted ? static_cast<int32_t>(std::min<int64_t>(moment / count, kDarkMeanCap))
                                          : kDarkStart;

    // The level where the brightest quarter is reached, counting down from white.
    int32_t b = 255;
    count = 0;
    for (; b >= 0; --b) {
        count += h[b];
        if (4 * count >= n) break;
    }
    b = std::max(b, 0);

    // Background gray: from b down until half of the pixels are counted.
    count = 0;
    moment = 0;
    int32_t e = b;
    for (int32_t k = b; k >= 0; --k) {
        e = k;
        count += h[k];
        moment += static_cast<int64_t>(k) * h[k];
        if (2 * count >= n) break;
    }
    const int32_t g = count > kMinCounted ? static_cast<int32_t>(moment / count) : e - 1;

    // Spread of the levels e - 1 .. b around g (level -1 does not exist).
    int64_t c = 0, s = 0;
    for (int32_t k = std::max(e - 1, 0); k <= b; ++k) {
        c += h[k];
        s += h[k] * std::abs(k - g);
    }

    const int32_t m = 2 * g * d / (g + d);
    int32_t level = c > kMinCounted && s / c < 5 ? (d + m + 6 * g) / 8 : (3 * g + d + m) / 5;
    if (level < kLowestCut) level = kLowestCut;
    FlattenLevels result;
    result.level = level;
    // g is -1 only on pages of at most 200 pixels whose lower half is all black; as
    // a gray byte it is 255, so the paper above the level stays white.
    result.gray = g < 0 ? 255 : g;
    return result;
}

int32_t FlattenBackground(uint8_t* const* gray, int32_t width, int32_t height) {
    const FlattenLevels f = ComputeFlattenLevels(gray, width, height);
    const uint8_t background = static_cast<uint8_t>(f.gray);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = gray[y];
        for (int32_t x = 0; x < width; ++x)
            if (row[x] > f.level) row[x] = background;
    }
    return 1;
}
