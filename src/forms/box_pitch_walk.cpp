// The pitch walk of rows of character boxes (BoxPitchDrift).
#include "forms/box_pitch_walk.h"

#include <cmath>

std::vector<uint8_t> WalkPitch(const std::vector<double>& xs, double ref, double pitch, double tol) {
    std::vector<uint8_t> on(xs.size(), 0);
    if (xs.empty() || !(pitch > 0.0)) return on;
    const double lo = xs.front() - tol;
    const double hi = xs.back() + tol;
    for (const double step : {pitch, -pitch}) {
        double expected = ref;
        while (expected >= lo && expected <= hi) {
            int32_t best = -1;
            double bestDist = tol;
            for (size_t i = 0; i < xs.size(); ++i) {
                const double d = std::fabs(xs[i] - expected);
                if (d <= bestDist) {
                    bestDist = d;
                    best = static_cast<int32_t>(i);
                }
            }
            if (best >= 0) {
                on[static_cast<size_t>(best)] = 1;
                expected = xs[static_cast<size_t>(best)];
            }
            expected += step;
        }
    }
    return on;
}
