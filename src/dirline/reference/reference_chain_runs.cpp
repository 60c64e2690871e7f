#include "dirline/reference/reference_chain_runs.h"

namespace reference {

std::vector<ChainRun> ChainRunsByLinks(const CDirLine& ex, int32_t item) {
    std::vector<ChainRun> out;
    if (!ex.IsValidItem(item)) return out;
    const int32_t strip = ex.StripOfItem(item);
    if (strip < 0 || static_cast<size_t>(strip) >= ex.trees.size() || !ex.trees[static_cast<size_t>(strip)]) return out;
    const CConnTree& tree = *ex.trees[static_cast<size_t>(strip)];
    const ChainItem& it = ex.items[static_cast<size_t>(item)];
    for (int32_t r = it.firstRun; r >= 0 && r < tree.nextFree;) {
        const RunNode& n = tree.nodes[static_cast<size_t>(r)];
        out.push_back({RunLine(n), n.start, n.end, n.peak});
        if (r == it.lastRun || out.size() > static_cast<size_t>(tree.nextFree)) break;
        r = n.downFirst;
    }
    return out;
}

}  // namespace reference
