// The extractor's searches as first written: see reference_dir_line.h.
#include "dirline/reference/reference_dir_line.h"

#include <algorithm>
#include <cstdlib>

#include "dirline/best_joins.h"
#include "dirline/glyph_component.h"

namespace reference {

double JoinSpanCost(const CDirLine& ex, const CandidateFit& fit, const LineCandidate& a, const JoinSpan& b,
                    double bound) {
    const int32_t lenB = b.end - b.start + 1;
    const double total = lenB * bound;
    bool backward = false;
    int32_t gap = 0;
    if (b.end < a.start) {
        backward = true;
        gap = a.start - b.end - 1;
    } else if (b.start > a.end) {
        gap = b.start - a.end - 1;
    } else {
        return kInfiniteCost;  // overlapping along t
    }
    const CConnTree* tree = ex.CurrentTree();
    const int32_t nearEnd = backward ? b.end : b.start;
    const int32_t lastItem = backward ? b.firstItem : b.lastItem;
    double sum = 0.0;
    int32_t count = 0;
    int32_t item = backward ? b.lastItem : b.firstItem;
    for (int32_t steps = 0; ex.IsValidItem(item) && steps < ex.itemCount; ++steps) {
        const ChainItem& it = ex.items[static_cast<size_t>(item)];
        bool far = false;
        int32_t run = backward ? it.lastRun : it.firstRun;
        const int32_t endRun = backward ? it.firstRun : it.lastRun;
        for (const RunNode* r = CDirLine::NodeOf(tree, run); r != nullptr; r = CDirLine::NodeOf(tree, run)) {
            const int32_t t = RunLine(*r);
            if (std::abs(t - nearEnd) >= lenB) {
                far = true;
                break;
            }
            if (!IsExcluded(*r)) {
                const double d = (r->lo + r->hi) / 2 - fit.At(t);
                sum += d * d;
                if (sum > total) return kInfiniteCost;
                ++count;
            }
            if (run == endRun) break;
            run = backward ? r->upFirst : r->downFirst;
        }
        if (far || item == lastItem) break;
        item = backward ? it.prevItem : it.nextItem;
    }
    if (count == 0) return kInfiniteCost;
    return sum / count + gap;
}

double ItemJoinCost(const CDirLine& ex, const CandidateFit& fit, int32_t candidate, int32_t item, double bound) {
    if (!ex.IsValidCandidate(candidate) || !ex.IsValidItem(item)) return kInfiniteCost;
    const ChainItem& it = ex.items[static_cast<size_t>(item)];
    const LineCandidate& a = ex.candidates[static_cast<size_t>(candidate)];
    if (it.prevItem < 0 && it.nextItem < 0) return JoinSpanCost(ex, fit, a, JoinSpan{it.start, it.end, item, item}, bound);
    const int32_t holder = ex.CandidateOfItem(item);
    if (holder < 0) return kInfiniteCost;
    const LineCandidate& h = ex.candidates[static_cast<size_t>(holder)];
    return JoinSpanCost(ex, fit, a, JoinSpan{h.start, h.end, h.firstItem, h.lastItem}, bound);
}

int32_t Extend(CDirLine& ex, const ItemTable& table, int32_t candidate, bool forward) {
    if (!ex.IsValidCandidate(candidate)) return -1;
    const CConnTree* tree = ex.CurrentTree();
    if (tree == nullptr) return -1;
    const LineCandidate cand = ex.candidates[static_cast<size_t>(candidate)];
    const int32_t window = ex.GapWindow(cand, forward);
    const int32_t firstRunLine = tree->FirstRunLine();
    BestJoins best;
    const CandidateFit fit(cand);
    // Every free item listed at position p; false once p lies further from the
    // candidate than the third-best cost.
    auto visit = [&](int32_t p, int32_t distance) {
        if (distance > best.cost[2]) return false;
        for (int32_t e = table.Head(p - firstRunLine); e >= 0; e = table.Next(e)) {
            const int32_t i = table.Item(e);
            if (ex.OffersJoin(i, fit, forward)) best.Insert(ItemJoinCost(ex, fit, candidate, i, best.cost[2]), i);
        }
        return true;
    };
    if (forward) {
        const int32_t lastLine = tree->firstLine + tree->lineCount - 1;
        for (int32_t p = cand.end + 1; p < cand.end + window && p <= lastLine; ++p)
            if (p >= tree->firstLine && !visit(p, p - cand.end)) break;
    } else {
        const int32_t lowest = std::max(cand.start - window, firstRunLine);
        for (int32_t p = cand.start - 1; p >= lowest; --p)
            if (!visit(p, cand.start - p)) break;
    }
    return ex.JoinBest(candidate, cand, best, forward, nullptr);
}

int32_t IsGlyphChain(const CDirLine& ex, const LineCandidate& cand, GlyphWalkMarks& marks) {
    using namespace glyph_chain;
    const int32_t along = GlyphSizes(kGlyphSpansAlong, ex.options.glyphSize);
    const int32_t across = GlyphSizes(kGlyphSpansAcross, ex.options.glyphSize);
    const int32_t maxRuns = GlyphSizes(kRunsPerGlyphSize, ex.options.glyphSize);
    int64_t glyphLength = 0;
    int64_t itemLength = 0;
    int32_t item = cand.firstItem;
    int32_t previousEnd = -1;
    bool hasPrevious = false;
    for (int32_t steps = 0; ex.IsValidItem(item) && steps < ex.itemCount; ++steps) {
        const ChainItem& it = ex.items[static_cast<size_t>(item)];
        const CConnTree* tree = ex.TreeOfItem(item);
        const int32_t length = it.end - it.start + 1;
        const bool last = item == cand.lastItem || !ex.IsValidItem(it.nextItem);
        itemLength += length;
        GlyphBox box{};
        bool small = false;
        if (CDirLine::NodeOf(tree, it.firstRun) != nullptr) {
            const size_t nodes = static_cast<size_t>(tree->nextFree);
            if (marks.stamps.size() < nodes) marks.stamps.resize(nodes, 0);
            const uint32_t stamp = NextStamp(marks.stamps, marks.stamp);
            small = SmallComponentBox(*tree, it.firstRun, along, across, maxRuns, marks.stamps, stamp, marks.stack, box);
        }
        if (small && GlyphBorne(ex, it, box, hasPrevious, previousEnd, last)) glyphLength += length;
        if (last) break;
        previousEnd = it.end;
        hasPrevious = true;
        item = it.nextItem;
    }
    return GlyphShareReached(glyphLength, itemLength);
}

}  // namespace reference
