// The three cheapest items found to continue a line candidate across a gap, the
// list that the gap extension (CDirLine::Extend) and its reference keep.
#pragma once

#include <cstdint>

// The empty slot of the list; anything above kNoJoinCost is no item.
constexpr double kEmptyJoinSlot = 1e100;
constexpr double kNoJoinCost = 1e99;

struct BestJoins {
    double cost[3] = {kEmptyJoinSlot, kEmptyJoinSlot, kEmptyJoinSlot};
    int32_t item[3] = {-1, -1, -1};

    // Keeps the three cheapest; among equal costs the earlier entry stays ahead.
    void Insert(double c, int32_t i) {
        if (!(c < cost[2])) return;
        int32_t s = 0;
        while (!(cost[s] > c)) ++s;  // stops at slot 2 at the latest, since c < cost[2]
        for (int32_t q = 2; q > s; --q) {
            cost[q] = cost[q - 1];
            item[q] = item[q - 1];
        }
        cost[s] = c;
        item[s] = i;
    }
};
