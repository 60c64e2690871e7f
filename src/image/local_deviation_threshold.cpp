// Method 3. Integral images of the gray values and of gray^2 / 256 over the first
// W - 1 columns and H - 1 rows give every window's sums in four lookups. They are
// kept modulo 2^32: a window's sums are far below that, so the differences come out
// exact on pages of any size. A pixel near the border takes the threshold of the
// window whose centre is the nearest point where a whole window fits.
#include "image/local_deviation_threshold.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "image/background_flatten.h"
#include "image/threshold_tools.h"
#include "platform/try_alloc.h"

namespace {
constexpr int32_t kSmallSide = 8;        // narrower or lower pages use a plain threshold
constexpr int32_t kPlainThreshold = 128;
constexpr int64_t kMinLocalArea = 500;   // smaller integral areas use one global window
constexpr int32_t kMinHalfSize = 3;

// The deviation term v = |sumSq * 256 / n - m^2|: the quotient is a real one, and
// only the absolute difference is truncated (the mean m is an integer quotient).
int64_t Deviation(int64_t sumSq, int64_t n, int64_t m) {
    const double q = static_cast<double>(sumSq) * 256.0 / static_cast<double>(n);
    return static_cast<int64_t>(std::fabs(q - static_cast<double>(m * m)));
}

// Threshold from a window's sums: m - trunc(k * sqrt(v)), at most cap.
int32_t WindowThreshold(uint32_t sum, uint32_t sumSq, int64_t n, double k, int32_t cap) {
    const int64_t m = static_cast<int64_t>(sum) / n;
    const int64_t v = Deviation(static_cast<int64_t>(sumSq), n, m);
    const int64_t t = m - static_cast<int64_t>(k * std::sqrt(static_cast<double>(v)));
    return static_cast<int32_t>(std::min<int64_t>(t, cap));
}
}  // namespace

int32_t CLocalDeviationThreshold::HalfSize(int32_t width, int32_t height) const {
    int32_t r = halfSize;
    if (width - 1 < 16) r = (width - 1) / 2 - 1;
    if (height - 1 < 2 * r + 2) r = (height - 1) / 2 - 1;
    return r;
}

int32_t CLocalDeviationThreshold::Run(const uint8_t* const* gray, uint8_t* const* out, int32_t width,
                                      int32_t height) const {
    GrayCopy copy;
    if (!copy.Make(gray, width, height)) return 1;
    uint8_t* const* g = copy.rows.data();
    (void)FlattenBackground(g, width, height);
    if (width < kSmallSide || height < kSmallSide) {
        ThresholdRows(g, out, width, height, kPlainThreshold);
        return 1;
    }
    const int32_t r = HalfSize(width, height);
    // Integral images over (W - 1) x (H - 1), with a zero first row and column.
    const int32_t iw = width - 1, ih = height - 1;
    const size_t stride = static_cast<size_t>(iw) + 1;
    std::vector<uint32_t> sum, sumSq;
    if (!TryResize(sum, stride * (static_cast<size_t>(ih) + 1)) ||
        !TryResize(sumSq, stride * (static_cast<size_t>(ih) + 1)))
        return 1;
    for (int32_t y = 0; y < ih; ++y) {
        uint32_t rowSum = 0, rowSq = 0;
        const uint8_t* row = g[y];
        const uint32_t* above = sum.data() + static_cast<size_t>(y) * stride;
        const uint32_t* aboveSq = sumSq.data() + static_cast<size_t>(y) * stride;
        uint32_t* here = sum.data() + static_cast<size_t>(y + 1) * stride;
        uint32_t* hereSq = sumSq.data() + static_cast<size_t>(y + 1) * stride;
        for (int32_t x = 0; x < iw; ++x) {
            rowSum += row[x];
            rowSq += static_cast<uint32_t>(row[x]) * row[x] / 256;
            here[x + 1] = above[x + 1] + rowSum;
            hereSq[x + 1] = aboveSq[x + 1] + rowSq;
        }
    }
    auto rect = [&](const std::vector<uint32_t>& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        // Sum over columns x0 .. x1 - 1 and rows y0 .. y1 - 1, modulo 2^32.
        return s[static_cast<size_t>(y1) * stride + x1] - s[static_cast<size_t>(y0) * stride + x1] -
               s[static_cast<size_t>(y1) * stride + x0] + s[static_cast<size_t>(y0) * stride + x0];
    };
    if (r < kMinHalfSize || static_cast<int64_t>(iw) * ih < kMinLocalArea) {
        // One window over the whole integral area. Its sums can pass 2^32 on a
        // very tall narrow page, so they are added up in 64 bits here.
        int64_t total = 0, totalSq = 0;
        for (int32_t y = 0; y < ih; ++y)
            for (int32_t x = 0; x < iw; ++x) {
                total += g[y][x];
                totalSq += g[y][x] * g[y][x] / 256;
            }
        const int64_t n = static_cast<int64_t>(iw) * ih;
        const int64_t m = total / n;
        const int64_t v = Deviation(totalSq, n, m);
        const int64_t t = std::min<int64_t>(m - static_cast<int64_t>(k * std::sqrt(static_cast<double>(v))),
                                            thresholdCap);
        ThresholdRows(g, out, width, height, static_cast<int32_t>(t));
        return 1;
    }
    const int32_t side = 2 * r + 1;
    const int64_t n = static_cast<int64_t>(side) * side;
    // Window centres that fit inside the integral area: r .. iw - 1 - r.
    std::vector<int32_t> rowThreshold;
    if (!TryResize(rowThreshold, static_cast<size_t>(width))) return 1;
    for (int32_t y = 0; y < height; ++y) {
        const int32_t cy = std::clamp(y, r, ih - 1 - r);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t cx = std::clamp(x, r, iw - 1 - r);
            rowThreshold[x] = WindowThreshold(rect(sum, cx - r, cy - r, cx + r + 1, cy + r + 1),
                                              rect(sumSq, cx - r, cy - r, cx + r + 1, cy + r + 1), n, k,
                                              thresholdCap);
        }
        const uint8_t* row = g[y];
        uint8_t* o = out[y];
        for (int32_t x = 0; x < width; ++x)
            if (row[x] < rowThreshold[x]) o[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
    }
    return 1;
}
