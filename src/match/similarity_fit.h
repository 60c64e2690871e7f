// Refinement of an alignment by least squares: the similarity (scale, turn, shift)
// that carries the ends of paired detected lines closest, across their partners,
// onto the template lines they were paired with.
#pragma once

#include <cstdint>

#include "match/line_aligner.h"

// template = A p + t with A = [[a, -b], [b, a]]: scale sqrt(a^2 + b^2), turn atan2(b, a)
// (rows down: x' = a x - b y + tx, y' = b x + a y + ty).
struct Similarity {
    double a = 1.0;
    double b = 0.0;
    double tx = 0.0;
    double ty = 0.0;
};

// The point p carried by `s`, and back.
void Apply(const Similarity& s, double x, double y, double& outX, double& outY);
void ApplyInverse(const Similarity& s, double x, double y, double& outX, double& outY);

// One direction's pairs: detected line i is paired with template line partners[i]
// (-1: none).
struct PairedSet {
    const AlignedLine* detected;
    const int32_t* partners;
    int32_t detectedCount;
    const AlignedLine* templates;
    int32_t templateCount;
};

// Fits the similarity over the ends of the pairs of both directions, dropping ends
// that lie far off the fit and fitting again; a direction with fewer than two
// pairs is placed by where the other direction's paired lines end. Returns false,
// `out` untouched, when fewer than two pairs in all, the system is singular, or the fit is
// no plausible scan (scale outside 0.8..1.25, a turn beyond 0.05 rad).
bool FitSimilarity(const PairedSet& horizontal, const PairedSet& vertical, Similarity& out);
