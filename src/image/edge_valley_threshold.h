// Method 1: a global threshold at a flat stretch ("plateau") of the edge-crossing
// histogram, which counts for every level how many dark-to-bright edges a threshold
// there would cut; among the last two candidates the one whose dark runs look most
// like pen strokes wins. Without a usable plateau it falls back to Otsu.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "image/threshold_tools.h"

class CEdgeValleyThreshold {
public:
    // Binarizes W x H gray rows into 1-bit rows that start all white. Returns 1.
    int32_t Run(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height) const;
    // The chosen threshold for these rows.
    int32_t Threshold(const uint8_t* const* gray, int32_t width, int32_t height) const;

    // Edge-crossing histogram over the inner region of the page.
    std::array<int64_t, 256> EdgeHistogram(const uint8_t* const* gray, int32_t width, int32_t height) const;
    // Candidate levels, in rising order, after filtering.
    std::vector<int32_t> Candidates(const std::array<int64_t, 256>& edges) const;
    // Otsu threshold used when no candidate is left.
    static int32_t FallbackThreshold(const GrayHistogram& h);

    int32_t marginPercent = 5;
    int32_t flatWindow = 10;        // +- levels compared for flatness
    double spreadScale = 3.0 * 10 * 0.01;
    double weightScale = 1000.0;
    double plateauLevel = 100.0;    // 10% of the weight scale
    double trimFraction = 0.9;
    int32_t mergeDistance = 20;
    int32_t searchDepth = 40;
    int32_t strokeRun = 3;          // the run length a pen stroke is expected to have
    int32_t longStroke = 10;
};
