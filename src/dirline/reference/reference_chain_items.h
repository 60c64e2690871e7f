// Chain extraction as first written, for the golden tests: each chain found by
// walking the run tree's links from run to run (the next run's node loaded to
// learn whether the chain goes on), every node marked in a byte array as it is
// taken. reference::ChainDirLine runs a detection with it, so that the tests
// compare the items, kept points, kept runs and node marks of CDirLine's chain
// links with its own field for field.
#pragma once

#include <cstdint>

#include "dirline/dir_line.h"

namespace reference {

// CDirLine::ExtractChains with the plain walk.
int32_t ExtractChains(CDirLine& ex);

// A line extractor whose chain extraction is the one above.
class ChainDirLine final : public CDirLine {
public:
    int32_t ExtractChains() override { return reference::ExtractChains(*this); }
};

}  // namespace reference
