// Line candidates: the free chain items of a strip, longest first, become
// candidates that extension grows across gaps; candidates lying wholly in a strip
// overlap are dropped. Also the join cost and join of items and candidates, and
// the size estimate from the strip's connected components.
#include <algorithm>
#include <cstdlib>

#include "dirline/candidate_fit.h"
#include "dirline/dir_line.h"
#include "dirline/item_table.h"
#include "dirline/process_state.h"
#include "platform/try_alloc.h"

namespace {

// A free item shorter than this that extension cannot continue is not a line.
constexpr int32_t kMinSingleItemSpan = 30;
// Half of the 21 positions two strips share: the middle of the overlap.
constexpr int32_t kOverlapMiddle = 10;
// Only strips ending this far before the area get a trailing overlap.
constexpr int32_t kTrailingOverlapRoom = 20;

// Components smaller than this along either axis are not counted.
constexpr int32_t kMinExtent = 15;
constexpr int32_t kHistBins = 128;
// Peaks are looked for from this bin down; five at most.
constexpr int32_t kPeakSearchTop = 125;
constexpr int32_t kMaxPeaks = 5;
constexpr int32_t kMinPeakBin = 10;
// A last-strip peak counts when its five bins hold more components than this.
constexpr int32_t kMinPeakMass = 30;
// Sizes used when the page has too few components to tell.
constexpr int32_t kFallbackMinHor = 40;
constexpr int32_t kFallbackMinVer = 20;

struct Peaks {
    int32_t peak = kPeakSearchTop;
    int32_t list[kMaxPeaks] = {};
    int32_t count = 0;
};

// The local maxima of a component-size histogram, from large sizes to small.
Peaks FindPeaks(const int32_t* h) {
    Peaks r;
    int32_t i = kPeakSearchTop;
    while (i > kMinExtent && r.count < kMaxPeaks) {
        if (h[i] < kMinPeakBin) {
            --i;
            continue;
        }
        while (i > kMinExtent && h[i - 1] > h[i]) --i;
        r.list[r.count++] = i;
        if (h[i] > h[r.peak]) r.peak = i;
        while (i > kMinExtent && h[i - 1] <= h[i]) --i;
    }
    return r;
}

// The largest listed size that is well represented: above a third of the peak.
int32_t FirstStrongPeak(const int32_t* h, const Peaks& p) {
    for (int32_t k = 0; k < p.count; ++k)
        if (h[p.list[k]] > h[p.peak] / 3) return p.list[k];
    return p.peak;
}

int32_t SumAround(const int32_t* h, int32_t peak) {
    int32_t s = 0;
    for (int32_t i = peak - 2; i <= peak + 2; ++i)
        if (i >= 0 && i < kHistBins) s += h[i];
    return s;
}

}  // namespace

CConnTree* CDirLine::CurrentTree() const {
    if (currentStrip < 0 || currentStrip >= static_cast<int32_t>(trees.size())) return nullptr;
    return trees[static_cast<size_t>(currentStrip)].get();
}

CConnTree* CDirLine::TreeOfItem(int32_t item) const {
    const int32_t s = StripOfItem(item);
    if (s < 0 || s >= static_cast<int32_t>(trees.size())) return nullptr;
    return trees[static_cast<size_t>(s)].get();
}

int32_t CDirLine::GrowCandidatesIfFull() {
    ExtractorShared& shared = SharedState();
    const bool atCounter = candidateCount >= shared.candidateCapacity;
    // An array allocated before another extractor raised the counter can fill up
    // before the count reaches the counter; it then grows to the counter too.
    if (!atCounter && candidateCount < static_cast<int32_t>(candidates.size())) return 0;
    if (atCounter) shared.candidateCapacity += kCandidateCapacityStep;
    if (!TryResize(candidates, static_cast<size_t>(shared.candidateCapacity))) return -1;
    return 0;
}

int32_t CDirLine::BuildStartTable(ItemTable& table) { return BuildRunTable(table, &ChainItem::firstRun); }

int32_t CDirLine::BuildEndTable(ItemTable& table) { return BuildRunTable(table, &ChainItem::lastRun); }

int32_t CDirLine::BuildRunTable(ItemTable& table, int32_t ChainItem::*run) {
    const CConnTree* tree = CurrentTree();
    const int32_t n = itemCount - stripFirstItem;
    if (tree == nullptr || n < 0 || !table.Init(n, tree->lineCount)) return -1;
    for (int32_t e = 0; e < n; ++e) {
        const int32_t i = stripFirstItem + e;
        if (!IsValidItem(i)) continue;
        const RunNode* r = NodeOf(tree, items[static_cast<size_t>(i)].*run);
        if (r != nullptr) table.Insert(e, i, RunLine(*r) - tree->FirstRunLine());
    }
    return 0;
}

int32_t CDirLine::BuildLengthTable(ItemTable& table) {
    const CConnTree* tree = CurrentTree();
    const int32_t n = itemCount - stripFirstItem;
    if (tree == nullptr || n < 0 || !table.Init(n, tree->lineCount + 1)) return -1;
    for (int32_t e = 0; e < n; ++e) {
        const int32_t i = stripFirstItem + e;
        if (!IsValidItem(i)) continue;
        const ChainItem& it = items[static_cast<size_t>(i)];
        table.Insert(e, i, it.end - it.start + 1);
    }
    return 0;
}

int32_t CDirLine::FormCandidates() {
    const int32_t n = itemCount - stripFirstItem;
    if (n <= 0) return -1;
    const CConnTree* tree = CurrentTree();
    if (tree == nullptr) return -1;
    ItemTable startTable;
    ItemTable endTable;
    ItemTable lengthTable;
    if (BuildStartTable(startTable) != 0 || BuildEndTable(endTable) != 0 || BuildLengthTable(lengthTable) != 0)
        return -1;
    const int32_t firstNew = candidateCount;
    const int32_t minSingleSpan = options.shortSingleItems != 0 && options.shortMinLength > 0
                                      ? std::min<int64_t>(kMinSingleItemSpan, int64_t{options.shortMinLength} + kBuildLengthMargin)
                                      : kMinSingleItemSpan;
    if (candidates.empty() && !TryResize(candidates, static_cast<size_t>(SharedState().candidateCapacity)))
        return -1;

    for (int32_t length = tree->lineCount; length >= 0; --length) {
        for (int32_t e = lengthTable.Head(length); e >= 0; e = lengthTable.Next(e)) {
            const int32_t ii = lengthTable.Item(e);
            ChainItem& item = items[static_cast<size_t>(ii)];
            if (item.prevItem != -1 || item.nextItem != -1) continue;
            if (item.pointCount < item.runCount / 2) continue;  // too few usable runs
            // Room for the new candidate; an earlier growth may have failed.
            if (GrowCandidatesIfFull() != 0) return -1;
            const int32_t c = candidateCount;
            CandidateFromItem(candidates[static_cast<size_t>(c)], item, ii);
            ++candidateCount;
            if (GrowCandidatesIfFull() != 0) return -1;
            // Every accepted join moves the candidate's end outward; a join that
            // changed nothing would otherwise be offered again for ever.
            for (;;) {
                const int32_t before = candidates[static_cast<size_t>(c)].end;
                if (ExtendForward(startTable, c) != 0 || candidates[static_cast<size_t>(c)].end <= before) break;
            }
            for (;;) {
                const int32_t before = candidates[static_cast<size_t>(c)].start;
                if (ExtendBackward(endTable, c) != 0 || candidates[static_cast<size_t>(c)].start >= before) break;
            }
            if (item.prevItem < 0 && item.nextItem < 0) {
                if (item.end - item.start >= minSingleSpan) {
                    item.prevItem = -2;
                    item.nextItem = -2;
                } else {
                    --candidateCount;
                }
            }
        }
    }
    DropOverlapCandidates(firstNew);
    return 0;
}

void CDirLine::DropOverlapCandidates(int32_t firstNew) {
    const CConnTree* tree = CurrentTree();
    if (tree == nullptr || firstNew < 0) return;
    const bool firstStrip = currentStrip == 0;
    const bool lastStrip = currentStrip >= stripCount - 1;
    const int32_t lead = direction == 1 ? tree->top : tree->left;
    const int32_t edge = direction == 1 ? tree->bottom : tree->right;
    const int32_t areaEnd = direction == 1 ? area[3] : area[2];
    // Deleting one candidate and looking at the same index again keeps the others
    // in order; one compacting pass gives the same array.
    int32_t kept = firstNew;
    for (int32_t i = firstNew; i < candidateCount; ++i) {
        const LineCandidate& c = candidates[static_cast<size_t>(i)];
        bool drop = false;
        if (!firstStrip && c.crossStart < lead + kOverlapMiddle && c.crossEnd < lead + kOverlapMiddle) drop = true;
        if (!drop && !lastStrip && edge < areaEnd - kTrailingOverlapRoom && c.crossStart > edge - kOverlapMiddle &&
            c.crossEnd > edge - kOverlapMiddle)
            drop = true;
        if (drop) continue;
        if (kept != i) candidates[static_cast<size_t>(kept)] = c;
        ++kept;
    }
    candidateCount = kept;
}

double CDirLine::JoinCost(const LineCandidate& a, const LineCandidate& b, double bound) {
    return JoinSpanCost(CandidateFit(a), a, JoinSpan{b.start, b.end, b.firstItem, b.lastItem}, bound);
}

double CDirLine::JoinSpanCost(const CandidateFit& fit, const LineCandidate& a, const JoinSpan& b, double bound) {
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
    const CConnTree* tree = CurrentTree();
    const int32_t nearEnd = backward ? b.end : b.start;
    const int32_t lastItem = backward ? b.firstItem : b.lastItem;
    double sum = 0.0;
    int32_t count = 0;
    int32_t item = backward ? b.lastItem : b.firstItem;
    // The item walk is bounded by the item count, so that no chain can loop.
    for (int32_t steps = 0; IsValidItem(item) && steps < itemCount; ++steps) {
        const ChainItem& it = items[static_cast<size_t>(item)];
        bool far = false;
        if (const ItemPoints* p = KeptPointsOfStripItem(item)) {
            // The runs not excluded, in run order, from the points kept at fitting.
            // The walk below meets the excluded runs between them too, but they
            // count nothing, and the first far run of the walk lies no further on
            // than the first far point (t grows by one a run and from item to item).
            const int32_t* pt = itemPoints.data() + 2 * static_cast<size_t>(p->first);
            for (int32_t k = 0; k < p->count; ++k) {
                const int32_t* e = pt + 2 * static_cast<size_t>(backward ? p->count - 1 - k : k);
                const int32_t t = (e[0] - e[1]) / 2;  // (t + c) - (c - t)
                if (std::abs(t - nearEnd) >= lenB) {
                    far = true;
                    break;
                }
                const double d = (e[0] + e[1]) / 2 - fit.At(t);
                sum += d * d;
                if (sum > total) return kInfiniteCost;
                ++count;
            }
            if (far || item == lastItem) break;
            item = backward ? it.prevItem : it.nextItem;
            continue;
        }
        int32_t run = backward ? it.lastRun : it.firstRun;
        const int32_t endRun = backward ? it.firstRun : it.lastRun;
        for (const RunNode* r = NodeOf(tree, run); r != nullptr; r = NodeOf(tree, run)) {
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

double CDirLine::ItemJoinCost(int32_t candidate, int32_t item, double bound) {
    if (!IsValidCandidate(candidate)) return kInfiniteCost;
    return ItemJoinCostWithFit(CandidateFit(candidates[static_cast<size_t>(candidate)]), candidate, item, bound);
}

double CDirLine::ItemJoinCostWithFit(const CandidateFit& fit, int32_t candidate, int32_t item, double bound) {
    if (!IsValidCandidate(candidate) || !IsValidItem(item)) return kInfiniteCost;
    const ChainItem& it = items[static_cast<size_t>(item)];
    const LineCandidate& a = candidates[static_cast<size_t>(candidate)];
    // A free item joins as the one-item candidate it would make.
    if (it.prevItem < 0 && it.nextItem < 0) return JoinSpanCost(fit, a, JoinSpan{it.start, it.end, item, item}, bound);
    const int32_t holder = CandidateOfItem(item);
    // A linked item whose candidate was dropped cannot be joined.
    if (holder < 0) return kInfiniteCost;
    const LineCandidate& h = candidates[static_cast<size_t>(holder)];
    return JoinSpanCost(fit, a, JoinSpan{h.start, h.end, h.firstItem, h.lastItem}, bound);
}

int32_t CDirLine::JoinCandidates(LineCandidate& a, const LineCandidate& b) {
    if (!IsValidItem(a.firstItem) || !IsValidItem(a.lastItem) || !IsValidItem(b.firstItem) ||
        !IsValidItem(b.lastItem))
        return -1;
    if (a.end < b.end) {
        ChainItem& aLast = items[static_cast<size_t>(a.lastItem)];
        ChainItem& bFirst = items[static_cast<size_t>(b.firstItem)];
        if (aLast.prevItem == b.firstItem || bFirst.nextItem == a.lastItem) return -1;
        // Writing over a link that is already set would cut another chain and
        // could close a loop; such a join is refused as well.
        if (a.lastItem == b.firstItem || aLast.nextItem >= 0 || bFirst.prevItem >= 0) return -1;
        aLast.nextItem = b.firstItem;
        bFirst.prevItem = a.lastItem;
        a.lastItem = b.lastItem;
        a.end = b.end;
    } else if (b.start < a.start) {
        ChainItem& aFirst = items[static_cast<size_t>(a.firstItem)];
        ChainItem& bLast = items[static_cast<size_t>(b.lastItem)];
        if (aFirst.nextItem == b.lastItem || bLast.prevItem == a.firstItem) return -1;
        if (a.firstItem == b.lastItem || bLast.nextItem >= 0 || aFirst.prevItem >= 0) return -1;
        bLast.nextItem = a.firstItem;
        aFirst.prevItem = b.lastItem;
        a.firstItem = b.firstItem;
        a.start = b.start;
    } else {
        return -1;  // b lies within a along t
    }
    a.sumT += b.sumT;
    a.sumC += b.sumC;
    a.sumTT += b.sumTT;
    a.sumTC += b.sumTC;
    const int32_t points = a.pointCount + b.pointCount;
    // Without points on either side there is nothing to weigh; a keeps its width.
    if (points != 0) a.width = (b.pointCount * b.width + a.pointCount * a.width) / points;
    a.pointCount = points;
    a.crossStart = TruncateToInt32(FitCrossAt(a, a.start));
    a.crossEnd = TruncateToInt32(FitCrossAt(a, a.end));
    return 0;
}

int32_t CDirLine::JoinItem(int32_t candidate, int32_t item) {
    if (!IsValidCandidate(candidate) || !IsValidItem(item)) return -1;
    const ChainItem& it = items[static_cast<size_t>(item)];
    if (it.prevItem < 0 && it.nextItem < 0) {
        LineCandidate single{};
        CandidateFromItem(single, it, item);
        (void)JoinCandidates(candidates[static_cast<size_t>(candidate)], single);
        return 0;
    }
    if (it.prevItem >= 0 && it.nextItem >= 0) return -1;  // inside a chain
    const int32_t holder = CandidateOfItem(item);
    if (holder < 0) return -2;
    // With holder == candidate both references name one record; the join refuses it.
    (void)JoinCandidates(candidates[static_cast<size_t>(candidate)], candidates[static_cast<size_t>(holder)]);
    return 0;
}

int32_t CDirLine::RemoveCandidate(int32_t index) {
    if (index < 0 || index >= candidateCount) return -1;
    for (int32_t i = index; i + 1 < candidateCount; ++i)
        candidates[static_cast<size_t>(i)] = candidates[static_cast<size_t>(i) + 1];
    --candidateCount;
    return 0;
}

int32_t CDirLine::CandidateOfItem(int32_t item) const {
    if (!IsValidItem(item)) return -1;
    const ChainItem& it = items[static_cast<size_t>(item)];
    if (it.prevItem == -1 && it.nextItem == -1) return -1;
    int32_t head = item;
    for (int32_t steps = 0; steps < itemCount; ++steps) {
        const int32_t p = items[static_cast<size_t>(head)].prevItem;
        if (!IsValidItem(p)) break;
        head = p;
    }
    int32_t tail = item;
    for (int32_t steps = 0; steps < itemCount; ++steps) {
        const int32_t q = items[static_cast<size_t>(tail)].nextItem;
        if (!IsValidItem(q)) break;
        tail = q;
    }
    for (int32_t k = 0; k < candidateCount; ++k) {
        const LineCandidate& c = candidates[static_cast<size_t>(k)];
        if (c.firstItem == head && c.lastItem == tail) return k;
    }
    return -1;
}

int32_t CDirLine::EstimateSizes(int32_t isLastStrip) {
    if (minHorLength > 0) return 0;
    CConnTree* tree = CurrentTree();
    // A tree that cannot be labelled adds no components; the peaks of the
    // earlier strips still count.
    if (tree != nullptr && tree->LabelComponents() == 0) {
        const int32_t n = std::min(tree->componentCount, static_cast<int32_t>(tree->components.size()));
        for (int32_t k = 0; k < n; ++k) {
            const ComponentBox& b = tree->components[static_cast<size_t>(k)];
            const int32_t dA = b.tMax - b.tMin;
            const int32_t dB = b.cMax - b.cMin;
            if (dA >= kHistBins || dB >= kHistBins || dA < 0 || dB < 0) continue;
            if (dA > kMinExtent) ++alongExtentHist[dA];
            if (dB > kMinExtent) ++crossExtentHist[dB];
        }
    }
    const Peaks pa = FindPeaks(alongExtentHist);
    const Peaks pb = FindPeaks(crossExtentHist);
    if (currentStrip >= 2 && alongExtentHist[pa.peak] > kMinExtent && crossExtentHist[pb.peak] > kMinExtent) {
        minHorLength = FirstStrongPeak(alongExtentHist, pa);
        minVerLength = FirstStrongPeak(crossExtentHist, pb);
        return 0;
    }
    if (isLastStrip == 0) return 0;
    if (SumAround(alongExtentHist, pa.peak) > kMinPeakMass && SumAround(crossExtentHist, pb.peak) > kMinPeakMass) {
        minHorLength = pa.peak;
        minVerLength = pb.peak;
    } else {
        minHorLength = kFallbackMinHor;
        minVerLength = kFallbackMinVer;
    }
    return 0;
}
