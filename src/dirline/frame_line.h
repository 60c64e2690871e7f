// The line record, the line candidate with its least-squares sums, and the
// angle and fit helpers shared by extraction, detection and erasure.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "dirline/chain_item.h"

// The values of pi used everywhere, and no more precise ones.
constexpr double kPi = 3.1415926535;
constexpr double kHalfPi = 1.57079632675;
constexpr double kQuarterPi = 0.785398163375;

// Infinite cost.
constexpr double kInfiniteCost = 1.7e308;

struct FrameLine {
    int32_t candidate;  // index into the extractor's candidates; < 0: none
    int32_t kind;
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
    double angle;
    double width;
    double quality;
    int32_t offSkew;
    int32_t reliable;
};
static_assert(std::is_trivially_copyable_v<FrameLine>);

struct LineCandidate {
    int32_t firstItem;
    int32_t lastItem;
    int32_t start;
    int32_t end;
    int32_t crossStart;
    int32_t crossEnd;
    int32_t pointCount;
    double linearity;
    double quality;
    double stripAngle;
    double width;
    double sumT;
    double sumC;
    double sumTT;
    double sumTC;
};
static_assert(std::is_trivially_copyable_v<LineCandidate>);

// v truncated toward zero. Values beyond the int32 range are clamped to it and
// NaN gives 0, so that a degenerate fit can never make the conversion undefined.
inline int32_t TruncateToInt32(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

// Direction from (x1, y1) to (x2, y2), counter-clockwise with y pointing up.
double LineAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The least-squares line through n points with the sums sT, sC, sTT, sTC, at t.
// With all points on one t the mean c (or sC itself for no points). Inline: the
// loops that evaluate it along a line keep its invariant part out of the loop.
inline double FitCrossAt(int32_t n, double sT, double sC, double sTT, double sTC, double t) {
    const double dn = static_cast<double>(n);
    const double d = sT * sT - dn * sTT;
    if (std::fabs(d) > 1e-8) return ((sT * sC - dn * sTC) * t + (sT * sTC - sTT * sC)) / d;
    return n == 0 ? sC : sC / dn;
}
// Cross-coordinate of the candidate's least-squares line at along-coordinate t.
inline double FitCrossAt(const LineCandidate& cand, double t) {
    return FitCrossAt(cand.pointCount, cand.sumT, cand.sumC, cand.sumTT, cand.sumTC, t);
}
// The same for a chain item's own fit (the same five sums, the same formula).
inline double FitCrossAt(const ChainItem& item, double t) {
    return FitCrossAt(item.pointCount, item.sumT, item.sumC, item.sumTT, item.sumTC, t);
}
