// Method 1. The flatness weight w(i) = 1000 exp(-s^2 / 2), with s the summed
// differences of E around i scaled by 0.3 max E, is high where E is flat: a level
// where moving the threshold changes little. Plateaus of w >= 100 are trimmed to 90%
// of their peak, merged when closer than 20 levels, and each gives the level of
// highest weight within 40 levels below its end.
#include "image/edge_valley_threshold.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr int32_t kLowWeightLevel = 11;   // w is 0 outside 11 .. 245
constexpr int32_t kHighWeightLevel = 245;
constexpr int32_t kFirstTooDark = 60;
constexpr int32_t kLastTooBright = 235;
constexpr int32_t kLastBrightLimit = 220;
constexpr int32_t kLongStrokeThreshold = 128;

struct Plateau {
    int32_t start;
    int32_t end;
};
}  // namespace

std::array<int64_t, 256> CEdgeValleyThreshold::EdgeHistogram(const uint8_t* const* gray, int32_t width,
                                                             int32_t height) const {
    // Each edge adds 1 to a range of levels; a difference array makes that O(1).
    std::array<int64_t, 257> diff{};
    // In 64 bits: 5 x W passes the int32 range on a page of one very long row.
    const int32_t mx = static_cast<int32_t>(int64_t{marginPercent} * width / 100);
    const int32_t my = static_cast<int32_t>(int64_t{marginPercent} * height / 100);
    for (int32_t y = std::max(my + 1, 1); y <= height - my - 1; ++y) {
        const uint8_t* row = gray[y];
        const uint8_t* up = gray[y - 1];
        for (int32_t x = std::max(mx + 1, 1); x <= width - mx - 1; ++x) {
            const int32_t p = row[x];
            const int32_t left = row[x - 1];
            const int32_t above = up[x];
            if (p < left) {  // levels p < l <= left
                ++diff[p + 1];
                --diff[left + 1];
            }
            if (p < above) {
                ++diff[p + 1];
                --diff[above + 1];
            }
        }
    }
    std::array<int64_t, 256> e{};
    int64_t run = 0;
    for (int32_t l = 0; l < 256; ++l) {
        run += diff[l];
        e[l] = run;
    }
    return e;
}

std::vector<int32_t> CEdgeValleyThreshold::Candidates(const std::array<int64_t, 256>& e) const {
    std::vector<int32_t> result;
    const int64_t maxE = *std::max_element(e.begin(), e.end());
    if (maxE == 0) return result;

    // Flatness weight.
    float w[256] = {};
    const double scale = spreadScale * static_cast<double>(maxE);
    for (int32_t i = kLowWeightLevel; i <= kHighWeightLevel; ++i) {
        double s = 0.0;
        for (int32_t r = i - flatWindow; r <= i + flatWindow; ++r)
            s += static_cast<double>(std::llabs(e[i] - e[std::clamp(r, 0, 255)])) / scale;
        w[i] = static_cast<float>(weightScale * std::exp(-(s * s) / 2.0));
    }

    // The weights are stored in single precision and compared in double.
    auto wt = [&w](int32_t i) { return static_cast<double>(w[i]); };

    // Plateaus: from a rise through the plateau level to the next fall below it.
    std::vector<Plateau> plateaus;
    int32_t open = -1;
    for (int32_t i = 1; i < 256; ++i) {
        if (open < 0 && wt(i) >= plateauLevel && wt(i - 1) < plateauLevel) {
            open = i;
        } else if (open >= 0 && wt(i) < plateauLevel && wt(i - 1) >= plateauLevel) {
            plateaus.push_back({open, i});
            open = -1;
        }
    }

    // Trim each to its own peak.
    for (Plateau& p : plateaus) {
        float peak = 0.0f;
        for (int32_t i = p.start; i <= p.end; ++i) peak = std::max(peak, w[i]);
        const double cut = trimFraction * static_cast<double>(peak);
        for (int32_t i = p.end; i >= p.start; --i) {
            if (i + 1 < 256 && wt(i) > cut && wt(i + 1) < cut) {
                p.end = i;
                break;
            }
        }
        for (int32_t i = p.start; i <= p.end; ++i) {
            if (i >= 1 && wt(i) > cut && wt(i - 1) < cut) {
                p.start = i;
                break;
            }
        }
    }

    // Merge plateaus that start fewer than 20 levels after the previous one ends.
    std::vector<Plateau> merged;
    for (const Plateau& p : plateaus) {
        if (!merged.empty() && p.start - merged.back().end < mergeDistance) merged.back().end = p.end;
        else merged.push_back(p);
    }

    // One candidate each: the highest weight in (end - 40, end], from the top down.
    for (const Plateau& p : merged) {
        int32_t best = p.end;
        for (int32_t i = p.end - 1; i > p.end - searchDepth && i >= p.start; --i)
            if (w[i] > w[best]) best = i;  // both single precision
        result.push_back(best);
    }

    // Filters.
    if (result.empty()) return result;
    int64_t top = 0;
    for (const int32_t c : result) top = std::max(top, e[c]);
    const int64_t r = top / 10;
    if (result.size() >= 2 && (e[result.back()] < r || result.back() > kLastTooBright)) result.pop_back();
    if (!result.empty() && (e[result.front()] < r || result.front() < kFirstTooDark)) result.erase(result.begin());
    if (!result.empty() && result.back() >= kLastBrightLimit) result.pop_back();
    return result;
}

int32_t CEdgeValleyThreshold::FallbackThreshold(const GrayHistogram& h) {
    int64_t n = 0;
    for (const int64_t c : h) n += c;
    // A page mostly at level 0 is judged on its other levels alone.
    const bool dropBlack = 2 * h[0] >= n;
    const int32_t top = dropBlack ? 254 : 255;
    const int64_t total = dropBlack ? n - h[0] : n;
    double omega[256] = {}, mu[256] = {};
    double w = 0.0, m = 0.0;
    for (int32_t i = 0; i < 256; ++i) {
        const double p = (total > 0 && !(dropBlack && i == 0)) ? static_cast<double>(h[i]) / total : 0.0;
        w += p;
        m += i * p;
        omega[i] = w;
        mu[i] = m;
    }
    const double muT = mu[top];
    int32_t best = -1;
    double bestScore = 0.0;
    for (int32_t k = 1; k <= top; ++k) {
        if (omega[k] == 0.0 || omega[k] == 1.0) continue;
        const double num = muT * omega[k] - mu[k];
        const double s = num * num / (omega[k] * (1.0 - omega[k]));
        if (best < 0 || s >= bestScore) {
            best = k;
            bestScore = s;
        }
    }
    if (best >= 0) return best;
    int32_t mode = 0;
    for (int32_t k = 1; k < 256; ++k)
        if (h[k] > h[mode]) mode = k;
    return mode - 1;
}

int32_t CEdgeValleyThreshold::Threshold(const uint8_t* const* gray, int32_t width, int32_t height) const {
    const std::vector<int32_t> c = Candidates(EdgeHistogram(gray, width, height));
    if (c.size() == 1) return c[0];
    if (c.size() >= 2) {
        const int32_t prev = c[c.size() - 2];
        const int32_t last = c.back();
        const int32_t dp = DominantRunLength(DarkRunHistogram(gray, width, height, prev));
        const int32_t dl = DominantRunLength(DarkRunHistogram(gray, width, height, last));
        if (std::abs(dl - strokeRun) > std::abs(dp - strokeRun)) return prev;
        return dl <= longStroke ? last : kLongStrokeThreshold;
    }
    return FallbackThreshold(HistogramOf(gray, width, height));
}

int32_t CEdgeValleyThreshold::Run(const uint8_t* const* gray, uint8_t* const* out, int32_t width,
                                  int32_t height) const {
    ThresholdRows(gray, out, width, height, Threshold(gray, width, height));
    return 1;
}
