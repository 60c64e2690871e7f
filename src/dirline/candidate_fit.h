// The least-squares line of a candidate with the terms that do not depend on t
// computed once, for the gap extension, which evaluates one candidate's line at
// many t. At(t) performs the operations of FitCrossAt in the same order, so its
// value is the same to the bit.
#pragma once

#include <cmath>
#include <cstdint>

#include "dirline/frame_line.h"

struct CandidateFit {
    explicit CandidateFit(const LineCandidate& c) {
        const double dn = static_cast<double>(c.pointCount);
        denominator = c.sumT * c.sumT - dn * c.sumTT;
        sloped = std::fabs(denominator) > 1e-8;
        slopeTerm = c.sumT * c.sumC - dn * c.sumTC;
        constantTerm = c.sumT * c.sumTC - c.sumTT * c.sumC;
        flat = c.pointCount == 0 ? c.sumC : c.sumC / dn;
    }
    double At(double t) const { return sloped ? (slopeTerm * t + constantTerm) / denominator : flat; }

    bool sloped;
    double denominator;
    double slopeTerm;
    double constantTerm;
    double flat;
};

// The part of a candidate that the join cost reads: its extent along the
// direction and the two ends of its item chain.
struct JoinSpan {
    int32_t start;
    int32_t end;
    int32_t firstItem;
    int32_t lastItem;
};
