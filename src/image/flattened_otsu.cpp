// Method 7. The score of level j is w0 * w1 * (m0 - m1)^2 in double precision, with
// the class sizes w0 (levels up to j) and w1 and their mean levels m0 and m1.
#include "image/flattened_otsu.h"

#include "image/background_flatten.h"

namespace {
constexpr int32_t kStartLevel = 128;  // wins every tie it takes part in
}

int32_t CFlattenedOtsu::Threshold(const GrayHistogram& h) {
    int64_t n = 0, total = 0;
    for (int32_t k = 0; k < 256; ++k) {
        n += h[k];
        total += static_cast<int64_t>(k) * h[k];
    }
    double score[256];
    int64_t w0 = 0, sum0 = 0;
    for (int32_t j = 0; j < 256; ++j) {
        w0 += h[j];
        sum0 += static_cast<int64_t>(j) * h[j];
        const int64_t w1 = n - w0;
        const double m0 = w0 == 0 ? 0.0 : static_cast<double>(sum0) / static_cast<double>(w0);
        const double m1 = w1 == 0 ? 0.0 : static_cast<double>(total - sum0) / static_cast<double>(w1);
        score[j] = static_cast<double>(w0) * static_cast<double>(w1) * ((m0 - m1) * (m0 - m1));
    }
    int32_t t = kStartLevel;
    for (int32_t j = 0; j < 256; ++j)
        if (score[j] > score[t]) t = j;
    return t;
}

int32_t CFlattenedOtsu::Run(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height) const {
    GrayCopy copy;
    if (!copy.Make(gray, width, height)) return 1;
    (void)FlattenBackground(copy.rows.data(), width, height);
    ThresholdRows(copy.rows.data(), out, width, height, Threshold(HistogramOf(copy.rows.data(), width, height)));
    return 1;
}
