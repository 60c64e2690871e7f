// The runs of a chain item as erasure first walked them, for the golden tests of
// the run extents chain extraction keeps per item (CDirLine::RunsOf): from the
// item's first run down its chain links to its last run, through the run tree of
// the item's strip.
#pragma once

#include <cstdint>
#include <vector>

#include "dirline/dir_line.h"

namespace reference {

// One run of a chain: its scan line, its outer extent and the gray level beside it.
struct ChainRun {
    int32_t line;
    int32_t start;
    int32_t end;
    uint8_t peak;
    bool operator==(const ChainRun& o) const {
        return line == o.line && start == o.start && end == o.end && peak == o.peak;
    }
};

// The runs of item `item` walked through the tree's links; empty for an item or
// tree the extractor does not hold.
std::vector<ChainRun> ChainRunsByLinks(const CDirLine& ex, int32_t item);

}  // namespace reference
