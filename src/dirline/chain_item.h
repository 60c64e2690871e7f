// A run chain ("DSCC"): runs linked one to one over consecutive scan lines,
// with its least-squares sums.
#pragma once

#include <cstdint>
#include <type_traits>

struct ChainItem {
    int32_t firstRun;   // node index of the run with the smallest t
    int32_t lastRun;
    int32_t prevItem;   // -1 none, -2 barred from joining
    int32_t nextItem;
    int32_t runCount;
    int32_t start;      // t of the first run
    int32_t end;        // t of the last run
    int32_t crossStart; // fitted c at start, truncated
    int32_t crossEnd;
    int32_t pointCount;
    double linearity;
    double width;
    double sumT;
    double sumC;
    double sumTT;
    double sumTC;
};
static_assert(std::is_trivially_copyable_v<ChainItem>);
