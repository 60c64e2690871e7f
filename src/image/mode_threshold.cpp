// Method 0. On a bright page (mode at 100 or above) the walk starts at black and
// steps up; on a dark page it starts at white and steps down. It stops at the first
// level where the counts passed exceed 1/33 of the inner region or that lies
// within 20 levels of the mode.
#include "image/mode_threshold.h"

#include <cstdlib>

#include "image/threshold_tools.h"

int32_t CModeThreshold::Threshold(const uint8_t* const* gray, int32_t width, int32_t height) const {
    GrayHistogram h{};
    for (int32_t y = margin; y <= height - margin - 1; ++y) {
        const uint8_t* row = gray[y];
        for (int32_t x = margin; x <= width - margin - 1; ++x) ++h[row[x]];
    }
    int32_t mode = 0;  // the lowest level wins ties; an empty histogram gives 0
    for (int32_t k = 1; k < 256; ++k)
        if (h[k] > h[mode]) mode = k;
    const int32_t start = mode >= brightSplit ? 0 : 255;
    const int32_t step = mode >= brightSplit ? 1 : -1;
    // Computed as written, also when the region is empty and the factors negative.
    const int64_t limit =
        (static_cast<int64_t>(width) - 2 * margin) * (static_cast<int64_t>(height) - 2 * margin) / fractionDivisor;
    int64_t sum = 0;
    int32_t level = start;
    for (;;) {
        sum += h[level];
        if (sum > limit || std::abs(level - mode) < minDistance || level == mode) break;
        level += step;
    }
    return level;
}

int32_t CModeThreshold::Run(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height) const {
    ThresholdRows(gray, out, width, height, Threshold(gray, width, height));
    return 1;
}
