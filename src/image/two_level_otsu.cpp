// Method 5. With R1, R2 the dark-run histograms at t1 and t2 and D1, D2 their
// dominant run lengths: when D1 >= D2 the ratios q1 = R2[D2] / R1[D1],
// q2 = (smallest non-zero short-run count of R2) / R2[D2], q3 and q4 (long runs over
// the dominant count) pick t2 for a clean second class, t1 for a strong first one,
// and otherwise the mean. Where the ratios do not exist (D1 < D2, or a dominant
// count of 0) the mean is taken.
#include "image/two_level_otsu.h"

#include <algorithm>

int32_t CTwoLevelOtsu::OtsuLevel(const GrayHistogram& h, int32_t top, bool upperWinsTies, int32_t startLevel) {
    if (top < 0) return startLevel;
    int64_t n = 0;
    for (int32_t i = 0; i <= top; ++i) n += h[i];
    double p[256] = {};
    if (n > 0)  // with no pixel at all every share stays 0 and every score 0
        for (int32_t i = 0; i <= top; ++i) p[i] = static_cast<double>(h[i]) / static_cast<double>(n);
    double omega[256], mu[256];
    double w = 0.0, m = 0.0;
    for (int32_t i = 0; i <= top; ++i) {
        w += p[i];
        m += i * p[i];
        omega[i] = w;
        mu[i] = m;
    }
    const double muT = mu[top];
    auto score = [&](int32_t k) {
        const double d = omega[k] * (1.0 - omega[k]);
        if (d == 0.0) return 0.0;
        const double num = muT * omega[k] - mu[k];
        return num * num / d;
    };
    int32_t best = upperWinsTies ? 0 : startLevel;
    double bestScore = score(0);
    for (int32_t k = 1; k <= top; ++k) {
        const double s = score(k);
        if (upperWinsTies ? s >= bestScore : s > bestScore) {
            best = k;
            bestScore = s;
        }
    }
    return best;
}

int32_t CTwoLevelOtsu::Threshold(const uint8_t* const* gray, int32_t width, int32_t height) const {
    const GrayHistogram h = HistogramOf(gray, width, height);
    const int32_t t1 = OtsuLevel(h, 255, true, 0);
    const int32_t t2 = OtsuLevel(h, t1 - 1, false, t1);
    const int32_t mean = (t1 + t2) / 2;

    const RunHistogram r1 = DarkRunHistogram(gray, width, height, t1);
    const RunHistogram r2 = DarkRunHistogram(gray, width, height, t2);
    const int32_t d1 = DominantRunLength(r1);
    const int32_t d2 = DominantRunLength(r2);
    if (d1 < d2) return mean;
    if (r1[d1] == 0 || r2[d2] == 0) return mean;

    int64_t shortest = r2[1];
    for (int32_t i = 1; i < d2; ++i)
        if (r2[i] != 0) shortest = std::min(shortest, r2[i]);
    int64_t long1 = 0, long2 = 0;
    for (int32_t i = longRunStart; i < 256; ++i) {
        long1 += r1[i];
        long2 += r2[i];
    }
    const double q1 = static_cast<double>(r2[d2]) / static_cast<double>(r1[d1]);
    const double q2 = static_cast<double>(shortest) / static_cast<double>(r2[d2]);
    const double q3 = static_cast<double>(long1) / static_cast<double>(r1[d1]);
    const double q4 = static_cast<double>(long2) / static_cast<double>(r2[d2]);
    if (q2 < 0.55 && q4 < 0.6) return t2;
    if (q2 > 0.55 && q3 < 1 && q1 < 0.4) return t1;
    return mean;
}

int32_t CTwoLevelOtsu::Run(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height) const {
    ThresholdRows(gray, out, width, height, Threshold(gray, width, height));
    return 1;
}
