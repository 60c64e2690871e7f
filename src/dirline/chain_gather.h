// The fields of a chain's runs that fitting reads, gathered by the chain walk in
// the chain's order: kFields int32 per run.
#pragma once

#include <cstdint>

#include "dirline/conn_tree.h"

enum : int32_t { kGatherT = 0, kGatherLo = 1, kGatherHi = 2, kGatherLen = 3, kGatherNode = 4, kGatherFields = 5 };

// Writes the fields of node `run` into the entry at e.
inline void GatherRun(int32_t* e, const RunNode& node, int32_t run) {
    e[kGatherT] = RunLine(node);
    e[kGatherLo] = node.lo;
    e[kGatherHi] = node.hi;
    e[kGatherLen] = node.hi - node.lo + 1;
    e[kGatherNode] = run;
}
