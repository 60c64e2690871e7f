#include "dirline/reference/reference_chain_items.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dirline/chain_gather.h"
#include "dirline/dot_chain.h"
#include "dirline/process_state.h"
#include "platform/try_alloc.h"

namespace reference {

namespace {

constexpr int32_t kLongEdgeRun = 100;
constexpr int32_t kTinyChain = 2;
constexpr int32_t kSmallChain = 4;

}  // namespace

int32_t ExtractChains(CDirLine& ex) {
    if (ex.currentStrip < 0 || static_cast<size_t>(ex.currentStrip) >= ex.trees.size() || !ex.trees[ex.currentStrip]) return -1;
    CConnTree& tree = *ex.trees[ex.currentStrip];
    if (tree.nextFree <= 0) return 0;
    std::vector<uint8_t> marks;
    if (!TryResize(marks, static_cast<size_t>(tree.nextFree))) return -1;
    ExtractorShared& shared = SharedState();
    if (ex.items.empty()) {
        shared.itemCapacity = kItemCapacityStart;
        if (!TryResize(ex.items, static_cast<size_t>(shared.itemCapacity))) return -1;
    }
    // The long-run stop compares a run's core with the strip's cross-direction
    // bounds: rows for column runs, columns for row runs.
    const int32_t edgeLo = ex.direction == 1 ? tree.top : tree.left;
    const int32_t edgeHi = ex.direction == 1 ? tree.bottom : tree.right;
    const bool filter = ex.params.filterSmallDscc != 0;
    int32_t status = 0;
    const RunNode* nd = tree.nodes.data();
    // The walk gathers the fields that fitting reads, for chains that fit the scratch.
    int32_t* gathered = shared.fitScratch;
    const auto gather = [gathered, nd](int32_t index, int32_t run) {
        if (index < kFitScratchRuns) GatherRun(gathered + static_cast<size_t>(index) * kGatherFields, nd[run], run);
    };
    for (int32_t k = 0; k < tree.lineCount && status == 0; ++k) {
        const int32_t head = tree.lineHeads[static_cast<size_t>(k)];
        // The runs of a line are consecutive nodes up to the one without a next.
        bool more = head >= 0;
        for (int32_t r = head; more; ++r) {
            more = !IsLastOnLine(nd[r]);
            if (marks[static_cast<size_t>(r)] != 0) continue;
            int32_t firstRun = r;
            int32_t lastRun = r;
            int32_t length = 1;
            marks[static_cast<size_t>(r)] = 1;
            gather(0, r);
            for (;;) {
                const RunNode& last = nd[lastRun];
                if (last.downCount != 1) break;
                const int32_t n = last.downFirst;
                PrefetchChainStep(nd, tree.nextFree, lastRun, n);
                PrefetchChainAhead(nd, tree.nextFree, lastRun, n);
                const RunNode& next = nd[n];
                if (next.hi - next.lo >= kLongEdgeRun && (next.lo == edgeLo || next.hi == edgeHi)) break;
                if (next.upCount != 1 || next.upFirst != lastRun) break;
                lastRun = n;
                gather(length, n);
                ++length;
                marks[static_cast<size_t>(n)] = 1;
            }
            const bool keptDot = ex.options.keepSmallChains != 0 && IsDotChain(nd, firstRun, lastRun, length);
            if (filter && !keptDot) {
                // Dropped runs stay marked, so no other chain starts from them.
                if (length <= kTinyChain) continue;
                if (length <= kSmallChain && nd[firstRun].upCount == 0 && nd[lastRun].downCount == 0) continue;
            }
            ChainItem item{};
            item.firstRun = firstRun;
            item.lastRun = lastRun;
            item.prevItem = -1;
            item.nextItem = -1;
            item.runCount = length;
            ex.items[static_cast<size_t>(ex.itemCount)] = item;
            // Fitted at once, from the runs the walk gathered. Fitting only sets the
            // `excluded` marks of the node's line field, which the chain walk above
            // never reads, so the chains stay those of fitting after the walk.
            ChainItem& stored = ex.items[static_cast<size_t>(ex.itemCount)];
            if (length <= kFitScratchRuns) {
                (void)ex.FitGatheredRuns(stored, gathered);
                ex.KeepItemPoints(ex.itemCount, gathered);
                ex.KeepItemRuns(ex.itemCount, gathered);
            } else {
                (void)ex.FitItem(stored);
            }
            ++ex.itemCount;
            if (ex.itemCount == shared.itemCapacity) {
                shared.itemCapacity += kItemCapacityStep;
                if (!TryResize(ex.items, static_cast<size_t>(shared.itemCapacity))) {
                    shared.itemCapacity -= kItemCapacityStep;
                    status = -1;
                    break;
                }
            } else if (static_cast<size_t>(ex.itemCount) >= ex.items.size()) {
                // Another extractor moved the shared counter past this array's size.
                if (!TryResize(ex.items, static_cast<size_t>(std::max(shared.itemCapacity, ex.itemCount + 1)))) {
                    status = -1;
                    break;
                }
            }
        }
    }
    // Every stored item was fitted as it was stored, also the last one before an
    // array that could not grow, so that every stored item is complete.
    if (ex.options.trimChainEnds != 0) {
        for (int32_t i = ex.stripFirstItem; i < ex.itemCount; ++i) (void)ex.TrimChainEnds(ex.items[static_cast<size_t>(i)]);
    }
    return status;
}

}  // namespace reference
