// The dots of dotted rules among the small chains. A dot is a chain of a few
// runs that touches nothing on either side and is no thicker than a thin rule;
// the small pieces of text strokes between their forks touch the rest of the
// character.
#pragma once

#include <cstdint>

#include "dirline/conn_tree.h"

// Longest chain, in runs, and thickest run core, in pixels, that count as a dot.
inline constexpr int32_t kMaxDotRuns = 4;
inline constexpr int32_t kMaxDotThickness = 6;

// 1 when the chain of `length` runs from `first` to `last` (linked through
// downFirst) is a dot.
inline bool IsDotChain(const RunNode* nodes, int32_t first, int32_t last, int32_t length) {
    if (length > kMaxDotRuns || nodes[first].upCount != 0 || nodes[last].downCount != 0) return false;
    for (int32_t r = first, k = 0; k < length; ++k) {
        if (nodes[r].hi - nodes[r].lo + 1 > kMaxDotThickness) return false;
        if (r == last) break;
        r = nodes[r].downFirst;
    }
    return true;
}
