// The eight detection parameters, in the order of the profile keys.
#pragma once

#include <cstdint>

struct DirLineParams {
    int32_t valleyGrayDepth;   // "ValleyGrayDepth"
    int32_t minVerLineLength;  // "MinVerLineLength"
    int32_t minHorLineLength;  // "MinHorLineLength"
    int32_t maxLineWidth;      // "MaxLineWidth"
    int32_t filterSmallDscc;   // "FilterSmallDSCC"
    int32_t rls;               // "RLS"
    int32_t hasSlantLine;      // "HasSlantLine"
    int32_t maxGap;            // "MaxGap"
};
