// Skew estimation: a length-weighted mean of line angles, first over the lines
// within 10 degrees of the ideal direction, then over those within 5 degrees of
// that coarse mean. With fewer than 20 horizontal lines the vertical lines vote
// as well. The strict estimate lets only long lines of high quality vote.
#include "detect/frame_detector.h"

#include <cmath>
#include <cstdint>

namespace {

// From this many horizontal lines on, the vertical lines do not vote.
constexpr int32_t kEnoughHorizontalLines = 20;
// Strict voters have a quality above this.
constexpr double kVoterQuality = 0.9;

int32_t LineLength(const FrameLine& l) { return RoundedDistance({l.x1, l.y1}, {l.x2, l.y2}); }

}  // namespace

double CFrameDetector::EstimateSkew() { return EstimateSkewWith(SkewVote::kEveryLine); }

double CFrameDetector::EstimatePageSkew() {
    const double s = EstimateSkewWith(SkewVote::kLongClean);
    if (skewFromVoters || settings.pageSkewFallback == 0) return s;
    return EstimateSkewWith(SkewVote::kClean);
}

double CFrameDetector::EstimateSkewWith(SkewVote vote) {
    skew = 0.0;
    skewFromVoters = false;
    const bool strict = vote != SkewVote::kEveryLine;
    const int32_t nH = horizontal.lineCount;
    const int32_t nV = vertical.lineCount;
    if (nH <= 0) {
        skewValid = 1;
        return 0.0;
    }
    // Strict voters are longer than 3/4 of the page width (horizontal) or half
    // its height (vertical); computed in 64 bits so a wide page cannot overflow.
    int64_t minHorVote = 0;
    int64_t minVerVote = 0;
    if (vote == SkewVote::kLongClean) {
        if (image != nullptr) {
            minHorVote = (3 * int64_t{image->width}) / 4;
            minVerVote = int64_t{image->height} / 2;
        } else {
            // No page to measure against: no line is long enough to vote.
            minHorVote = INT64_MAX;
            minVerVote = INT64_MAX;
        }
    }
    auto votes = [&](const FrameLine& l, int32_t weight, int64_t minWeight) {
        return !strict || (weight > minWeight && l.quality > kVoterQuality);
    };
    const FrameLine* hl = horizontal.lines.data();
    const FrameLine* vl = vertical.lines.data();

    int64_t w1 = 0;
    double a1 = 0.0;
    for (int32_t i = 0; i < nH; ++i) {
        const int32_t w = LineLength(hl[i]);
        if (votes(hl[i], w, minHorVote) && std::fabs(hl[i].angle) < kTenDegrees) {
            w1 += w;
            a1 += static_cast<double>(w) * hl[i].angle;
        }
    }
    const double m1 = w1 != 0 ? a1 / static_cast<double>(w1) : 0.0;
    int64_t w2 = 0;
    double a2 = 0.0;
    for (int32_t i = 0; i < nH; ++i) {
        const int32_t w = LineLength(hl[i]);
        if (votes(hl[i], w, minHorVote) && std::fabs(hl[i].angle - m1) < kFiveDegrees) {
            w2 += w;
            a2 += static_cast<double>(w) * hl[i].angle;
        }
    }
    int64_t guard = w1;
    if (nH < kEnoughHorizontalLines) {
        int64_t wv = 0;
        double av = 0.0;
        for (int32_t i = 0; i < nV; ++i) {
            const int32_t w = LineLength(vl[i]);
            if (votes(vl[i], w, minVerVote) && std::fabs(vl[i].angle + kHalfPi) < kTenDegrees) {
                wv += w;
                av += static_cast<double>(w) * vl[i].angle;
            }
        }
        const double mv = wv != 0 ? av / static_cast<double>(wv) : 0.0;
        for (int32_t i = 0; i < nV; ++i) {
            const int32_t w = LineLength(vl[i]);
            if (votes(vl[i], w, minVerVote) && std::fabs(vl[i].angle - mv) < kFiveDegrees) {
                w2 += w;
                a2 += static_cast<double>(w) * (vl[i].angle + kHalfPi);
            }
        }
        // The guard is the coarse weight of the set looked at last. The fallback
        // vote of short clean lines takes any voter of either set.
        guard = vote == SkewVote::kClean ? w1 + wv : wv;
    }
    // A non-zero guard with no fine voter would give 0 / 0; no estimate then.
    if (guard != 0 && w2 != 0) {
        skew = a2 / static_cast<double>(w2);
        skewFromVoters = true;
    }
    FrameLine* hm = horizontal.lines.data();
    FrameLine* vm = vertical.lines.data();
    for (int32_t i = 0; i < nH; ++i) {
        hm[i].offSkew = std::fabs(hm[i].angle - skew) > kTenDegrees ? 1 : 0;
    }
    for (int32_t i = 0; i < nV; ++i) {
        vm[i].offSkew = std::fabs(vm[i].angle - skew + kHalfPi) > kTenDegrees ? 1 : 0;
    }
    skewValid = 1;
    return skew;
}
