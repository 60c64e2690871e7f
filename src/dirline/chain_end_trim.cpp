// Trimming of chain ends. A chain follows runs linked one to one, so at a corner
// where a line of the other direction leaves a line without crossing it, the chain
// runs on into the other line's runs, which lie ever farther from its fit. Those
// end runs are cut off, so the item ends where its own line ends.
#include <cstdint>

#include "dirline/dir_line.h"

namespace {

// A run holds the fitted line when its core reaches to within this many pixels
// of the fitted centre.
constexpr double kFitSlack = 1.0;
// Items with fewer fit points keep their ends: their fit says too little.
constexpr int32_t kMinTrimPoints = 8;

bool HoldsFit(const RunNode& r, double fit) { return r.lo - kFitSlack <= fit && fit <= r.hi + kFitSlack; }

}  // namespace

int32_t CDirLine::TrimChainEnds(ChainItem& item) {
    CConnTree* tree = CurrentTree();
    if (tree == nullptr || item.pointCount < kMinTrimPoints || item.runCount < 3) return 0;
    auto fitAt = [&item](int32_t t) { return FitCrossAt(item, t); };
    int32_t first = item.firstRun;
    int32_t last = item.lastRun;
    int32_t count = item.runCount;
    int32_t cut = 0;
    int32_t cutFront = 0;
    // Never cut the item below three runs, so that it keeps a body between its ends.
    while (count > 3) {
        const RunNode* r = NodeOf(tree, first);
        if (r == nullptr || HoldsFit(*r, fitAt(RunLine(*r))) || NodeOf(tree, r->downFirst) == nullptr) break;
        first = r->downFirst;
        --count;
        ++cut;
        ++cutFront;
    }
    while (count > 3) {
        const RunNode* r = NodeOf(tree, last);
        if (r == nullptr || HoldsFit(*r, fitAt(RunLine(*r))) || NodeOf(tree, r->upFirst) == nullptr) break;
        last = r->upFirst;
        --count;
        ++cut;
    }
    if (cut == 0) return 0;
    // The kept run extents follow the cut: the item's runs are a stretch of them.
    ItemRuns* kept = nullptr;
    const uintptr_t at = reinterpret_cast<uintptr_t>(&item);
    const uintptr_t base = reinterpret_cast<uintptr_t>(items.data());
    if (at >= base && at < base + items.size() * sizeof(ChainItem)) {
        const int32_t index = static_cast<int32_t>((at - base) / sizeof(ChainItem));
        if (index < itemCount && RunsOf(index) != nullptr) kept = &runsOfItem[static_cast<size_t>(index)];
    }
    RunNode& head = tree->nodes[static_cast<size_t>(first)];
    RunNode& tail = tree->nodes[static_cast<size_t>(last)];
    // The new end runs are end caps, as the first and last runs of every item are.
    head.line |= static_cast<int32_t>(kExcludedMask);
    tail.line |= static_cast<int32_t>(kExcludedMask);
    item.firstRun = first;
    item.lastRun = last;
    item.runCount = count;
    if (kept != nullptr) {
        kept->first += cutFront;
        kept->firstLine += cutFront;
        kept->peakFirst += kept->peak < 0 ? cutFront : 0;
        kept->firstRun = first;
        kept->lastRun = last;
        kept->runCount = count;
    }
    item.start = RunLine(head);
    item.end = RunLine(tail);
    item.crossStart = TruncateToInt32(fitAt(item.start));
    item.crossEnd = TruncateToInt32(fitAt(item.end));
    return cut;
}
