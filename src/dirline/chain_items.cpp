// Chain items: the strip's run tree is cut into chains of runs linked one to one
// over consecutive scan lines. Each chain gets a least-squares line through the
// centres of its ordinary runs, a thickness, a linearity measured in axes turned
// by 45 degrees, and `excluded` marks on the runs that are not line body.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dirline/candidate_fit.h"
#include "dirline/chain_gather.h"
#include "dirline/dir_line.h"
#include "dirline/dot_chain.h"
#include "dirline/process_state.h"
#include "platform/try_alloc.h"

namespace {

// A run at least this much longer than thick that touches the strip's edge across
// the lines ends a chain: it is a line of the other direction.
constexpr int32_t kLongEdgeRun = 100;
// Chains shorter than this may be dropped by the small-chain filter.
constexpr int32_t kTinyChain = 2;
constexpr int32_t kSmallChain = 4;
// Preliminary width when no run is thinner than the width limit.
constexpr double kDefaultWidth = 3.0;
// The deviation test runs for items of fewer runs than this.
constexpr int32_t kDeviationRuns = 50;
// Items of more runs than this get a linearity and a slant correction.
constexpr int32_t kMinFitRuns = 8;
constexpr double kSlantWidth = 8.0;
constexpr double kTinyMoment = 1e-7;

// Truncation toward zero of a fitted coordinate. Values beyond int32, which only a
// degenerate fit could give, are held at its limits instead of overflowing.
int32_t Truncate(double v) {
    if (!(v > -2147483648.0)) return v != v ? 0 : std::numeric_limits<int32_t>::min();
    if (!(v < 2147483648.0)) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

// Fields of one run kept by FitItem.
enum : int32_t {
    kT = kGatherT,
    kLo = kGatherLo,
    kHi = kGatherHi,
    kLen = kGatherLen,
    kNode = kGatherNode,
    kFields = kGatherFields
};

// Links each run of `tree` to the run its chain goes on to: next[r] = n when r
// overlaps one run on the next scan line, n, and n overlaps r alone and is no run
// at least kLongEdgeRun longer than thick touching the strip's cross bounds
// (edgeLo, edgeHi), which is a line of the other direction; -1 otherwise.
// hasPrev[n] is 1 for a run so reached. Each run is reached from one run at most,
// so the chains part the runs. Returns false when memory cannot be had.
bool LinkChainRuns(const CConnTree& tree, int32_t edgeLo, int32_t edgeHi, std::vector<int32_t>& next,
                   std::vector<uint8_t>& hasPrev) {
    const size_t count = static_cast<size_t>(tree.nextFree);
    if (!TryResize(next, count) || !TryResize(hasPrev, count)) return false;
    std::fill(next.begin(), next.end(), -1);
    const RunNode* nd = tree.nodes.data();
    const int32_t nodeCount = tree.nextFree;
    for (int32_t n = 0; n < nodeCount; ++n) {
        const RunNode& node = nd[n];
        if (node.upCount != 1) continue;
        const int32_t p = node.upFirst;
        if (p < 0 || p >= nodeCount) continue;
        const RunNode& prev = nd[p];
        if (prev.downCount != 1 || prev.downFirst != n) continue;
        if (node.hi - node.lo >= kLongEdgeRun && (node.lo == edgeLo || node.hi == edgeHi)) continue;
        next[static_cast<size_t>(p)] = n;
        hasPrev[static_cast<size_t>(n)] = 1;
    }
    return true;
}

}  // namespace

int32_t CDirLine::ExtractChains() {
    if (currentStrip < 0 || static_cast<size_t>(currentStrip) >= trees.size() || !trees[currentStrip]) return -1;
    CConnTree& tree = *trees[currentStrip];
    if (tree.nextFree <= 0) return 0;
    ExtractorShared& shared = SharedState();
    if (items.empty()) {
        shared.itemCapacity = kItemCapacityStart;
        if (!TryResize(items, static_cast<size_t>(shared.itemCapacity))) return -1;
    }
    // The long-run stop compares a run's core with the strip's cross-direction
    // bounds: rows for column runs, columns for row runs.
    const int32_t edgeLo = direction == 1 ? tree.top : tree.left;
    const int32_t edgeHi = direction == 1 ? tree.bottom : tree.right;
    const bool filter = params.filterSmallDscc != 0;
    int32_t status = 0;
    const RunNode* nd = tree.nodes.data();
    // The walk gathers the fields that fitting reads, for chains that fit the scratch.
    int32_t* gathered = shared.fitScratch;
    const auto gather = [gathered, nd](int32_t index, int32_t run) {
        if (index < kFitScratchRuns) GatherRun(gathered + static_cast<size_t>(index) * kFields, nd[run], run);
    };
    // The chain links, found in one pass over the nodes in their order: the walk
    // below then follows an array of indices instead of loading node after node.
    std::vector<int32_t> chainNext;
    std::vector<uint8_t> hasPrev;
    if (!LinkChainRuns(tree, edgeLo, edgeHi, chainNext, hasPrev)) return -1;
    const int32_t* next = chainNext.data();
    for (int32_t k = 0; k < tree.lineCount && status == 0; ++k) {
        const int32_t head = tree.lineHeads[static_cast<size_t>(k)];
        // The runs of a line are consecutive nodes up to the one without a next.
        bool more = head >= 0;
        for (int32_t r = head; more; ++r) {
            more = !IsLastOnLine(nd[r]);
            // A run with a chain before it belongs to the chain of its first run.
            if (hasPrev[static_cast<size_t>(r)] != 0) continue;
            const int32_t firstRun = r;
            int32_t lastRun = r;
            int32_t length = 1;
            gather(0, r);
            for (int32_t n = next[r]; n >= 0; n = next[n]) {
                lastRun = n;
                gather(length, n);
                ++length;
            }
            const bool keptDot = options.keepSmallChains != 0 && IsDotChain(nd, firstRun, lastRun, length);
            if (filter && !keptDot) {
                // A dropped chain starts nothing else: its later runs have a run before them.
                if (length <= kTinyChain) continue;
                if (length <= kSmallChain && nd[firstRun].upCount == 0 && nd[lastRun].downCount == 0) continue;
            }
            ChainItem item{};
            item.firstRun = firstRun;
            item.lastRun = lastRun;
            item.prevItem = -1;
            item.nextItem = -1;
            item.runCount = length;
            items[static_cast<size_t>(itemCount)] = item;
            // Fitted at once, from the runs the walk gathered. Fitting only sets the
            // `excluded` marks of the node's line field, which the chain walk above
            // never reads, so the chains stay those of fitting after the walk.
            ChainItem& stored = items[static_cast<size_t>(itemCount)];
            if (length <= kFitScratchRuns) {
                (void)FitGatheredRuns(stored, gathered);
                KeepItemPoints(itemCount, gathered);
                KeepItemRuns(itemCount, gathered);
            } else {
                (void)FitItem(stored);
            }
            ++itemCount;
            if (itemCount == shared.itemCapacity) {
                shared.itemCapacity += kItemCapacityStep;
                if (!TryResize(items, static_cast<size_t>(shared.itemCapacity))) {
                    shared.itemCapacity -= kItemCapacityStep;
                    status = -1;
                    break;
                }
            } else if (static_cast<size_t>(itemCount) >= items.size()) {
                // Another extractor moved the shared counter past this array's size.
                if (!TryResize(items, static_cast<size_t>(std::max(shared.itemCapacity, itemCount + 1)))) {
                    status = -1;
                    break;
                }
            }
        }
    }
    // Every stored item was fitted as it was stored, also the last one before an
    // array that could not grow, so that every stored item is complete.
    if (options.trimChainEnds != 0) {
        for (int32_t i = stripFirstItem; i < itemCount; ++i) (void)TrimChainEnds(items[static_cast<size_t>(i)]);
    }
    return status;
}

int32_t CDirLine::FitItem(ChainItem& item) {
    if (currentStrip < 0 || static_cast<size_t>(currentStrip) >= trees.size() || !trees[currentStrip]) return -1;
    CConnTree& tree = *trees[currentStrip];
    const int32_t N = item.runCount;
    if (N <= 0) return -1;
    std::vector<int32_t> own;
    int32_t* sc = SharedState().fitScratch;
    if (N > kFitScratchRuns) {
        if (!TryResize(own, static_cast<size_t>(N) * kFields)) return -1;
        sc = own.data();
    }
    RunNode* nd = tree.nodes.data();
    int32_t run = item.firstRun;
    int32_t got = 0;
    for (; got < N && run >= 0 && run < tree.nextFree; ++got) {
        const RunNode& r = nd[run];
        GatherRun(sc + static_cast<size_t>(got) * kFields, r, run);
        run = r.downFirst;
    }
    if (got != N) return -1;
    return FitGatheredRuns(item, sc);
}

int32_t CDirLine::FitGatheredRuns(ChainItem& item, const int32_t* sc) {
    CConnTree& tree = *trees[currentStrip];
    RunNode* nd = tree.nodes.data();
    const int32_t N = item.runCount;
    auto at = [sc](int32_t k, int32_t f) { return sc[static_cast<size_t>(k) * kFields + f]; };

    // Preliminary width: the mean core length of the runs thinner than the limit.
    int64_t thinSum = 0;
    int32_t thinCount = 0;
    for (int32_t k = 0; k < N; ++k) {
        if (at(k, kLen) < params.maxLineWidth) {
            thinSum += at(k, kLen);
            ++thinCount;
        }
    }
    const double w0 = thinCount > 0 ? static_cast<double>(thinSum) / thinCount : kDefaultWidth;

    // First pass over the inner runs: the least-squares sums of the ordinary runs.
    int32_t n = 0;
    int64_t lenSum = 0;
    int64_t sT = 0, sTT = 0, sLo = 0, sHi = 0, sTLo = 0, sTHi = 0;
    for (int32_t k = 1; k <= N - 2; ++k) {
        const int32_t len = at(k, kLen);
        if (len > 2.0 * w0) continue;
        const int64_t t = at(k, kT);
        ++n;
        lenSum += len;
        sT += t;
        sTT += t * t;
        sLo += at(k, kLo);
        sHi += at(k, kHi);
        sTLo += t * at(k, kLo);
        sTHi += t * at(k, kHi);
    }
    item.pointCount = n;
    item.sumT = static_cast<double>(sT);
    item.sumTT = static_cast<double>(sTT);
    item.sumC = static_cast<double>(sHi + sLo) / 2.0;
    item.sumTC = static_cast<double>(sTHi + sTLo) / 2.0;
    item.start = at(0, kT);
    item.end = at(N - 1, kT);
    LineCandidate fit{};
    fit.pointCount = item.pointCount;
    fit.sumT = item.sumT;
    fit.sumC = item.sumC;
    fit.sumTT = item.sumTT;
    fit.sumTC = item.sumTC;
    // The fit's terms that do not depend on t, computed once for the many t below.
    const CandidateFit line(fit);
    item.crossStart = Truncate(line.At(item.start));
    item.crossEnd = Truncate(line.At(item.end));

    double w1 = w0;
    double mU = 0.0;
    double mV = 0.0;
    if (n > 0) {
        w1 = static_cast<double>(lenSum) / n;
        mU = (item.sumT + item.sumC) / n;
        mV = (item.sumC - item.sumT) / n;
    }

    // The end runs are never line body.
    nd[at(0, kNode)].line |= static_cast<int32_t>(kExcludedMask);
    nd[at(N - 1, kNode)].line |= static_cast<int32_t>(kExcludedMask);

    // Second pass: thick inner runs are excluded, the others are line points.
    int64_t widthSum = 0;
    int32_t j = 0;
    double sUU = 0.0, sVV = 0.0, sUV = 0.0, deviation = 0.0;
    for (int32_t k = 1; k <= N - 2; ++k) {
        const int32_t len = at(k, kLen);
        if (len > 1.5 * w1) {
            nd[at(k, kNode)].line |= static_cast<int32_t>(kExcludedMask);
            continue;
        }
        const int32_t t = at(k, kT);
        const int32_t m = (at(k, kLo) + at(k, kHi)) / 2;  // truncated toward zero
        const double u = static_cast<double>(t + m) - mU;
        const double v = static_cast<double>(m - t) - mV;
        widthSum += len;
        ++j;
        sUU += u * u;
        sVV += v * v;
        sUV += u * v;
        if (N < kDeviationRuns) deviation += std::fabs(m - line.At(t));
    }
    if (deviation > 1.5 * j) {
        // A wavy item: no candidate extension may take it.
        item.prevItem = -2;
        item.nextItem = -2;
    }
    item.width = j > 0 ? static_cast<double>(widthSum) / j : w1;
    if (N > kMinFitRuns && sUU >= kTinyMoment && sVV >= kTinyMoment) {
        item.linearity = std::fabs(sUV) / std::sqrt(sUU * sVV);
    } else {
        item.linearity = 1.0;
    }
    // A run measures a slanted line's thickness along the scan line, too long by
    // 1 / cos of the slant.
    if (N > kMinFitRuns && item.width >= kSlantWidth) {
        item.width *= std::cos(LineAngle(item.start, item.crossStart, item.end, item.crossEnd));
    }
    return 0;
}

void CDirLine::KeepItemPoints(int32_t index, const int32_t* runs) {
    const ChainItem& item = items[static_cast<size_t>(index)];
    const RunNode* nd = trees[currentStrip]->nodes.data();
    try {
        if (pointsOfItem.size() <= static_cast<size_t>(index)) pointsOfItem.resize(static_cast<size_t>(index) + 1);
        ItemPoints entry{static_cast<int32_t>(itemPoints.size() / 2), 0, item.firstRun, item.lastRun, item.runCount};
        for (int32_t k = 0; k < item.runCount; ++k) {
            const int32_t* e = runs + static_cast<size_t>(k) * kFields;
            if (IsExcluded(nd[e[kNode]])) continue;
            const int32_t m = e[kT];
            const int32_t c = (e[kLo] + e[kHi]) / 2;
            itemPoints.push_back(m + c);
            itemPoints.push_back(c - m);
            ++entry.count;
        }
        pointsOfItem[static_cast<size_t>(index)] = entry;
    } catch (...) {
        std::vector<ItemPoints>().swap(pointsOfItem);
        std::vector<int32_t>().swap(itemPoints);
    }
}

void CDirLine::KeepItemRuns(int32_t index, const int32_t* runs) {
    const ChainItem& item = items[static_cast<size_t>(index)];
    const RunNode* nd = trees[currentStrip]->nodes.data();
    const auto node = [nd, runs](int32_t k) -> const RunNode& { return nd[runs[static_cast<size_t>(k) * kFields + kNode]]; };
    // The nodes were read by the chain walk just before: they are in the cache.
    const int32_t base = node(0).start;
    int32_t peak = node(0).peak;
    try {
        if (runsOfItem.size() <= static_cast<size_t>(index)) runsOfItem.resize(static_cast<size_t>(index) + 1);
        const size_t first = runExtents.size();
        const size_t need = first + static_cast<size_t>(item.runCount);
        if (need > runExtents.capacity()) runExtents.reserve(std::max(need, 2 * runExtents.capacity()));
        for (int32_t k = 0; k < item.runCount; ++k) {
            const RunNode& n = node(k);
            const int64_t offset = int64_t{n.start} - base;
            const int64_t length = int64_t{n.end} - n.start + 1;
            if (offset < INT16_MIN || offset > INT16_MAX || length < 1 || length > UINT16_MAX) {
                // Too far apart or too long to keep: the item keeps none.
                runExtents.resize(first);
                return;
            }
            if (n.peak != peak) peak = -1;
            runExtents.push_back({static_cast<int16_t>(offset), static_cast<uint16_t>(length)});
        }
        const size_t peakFirst = runPeaks.size();
        if (peak < 0) {
            runPeaks.resize(peakFirst + static_cast<size_t>(item.runCount));
            for (int32_t k = 0; k < item.runCount; ++k) runPeaks[peakFirst + static_cast<size_t>(k)] = node(k).peak;
        }
        runsOfItem[static_cast<size_t>(index)] = {static_cast<int32_t>(first), runs[kT],     item.firstRun,
                                                  item.lastRun,                item.runCount, base,
                                                  peak,                        static_cast<int32_t>(peakFirst)};
    } catch (...) {
        std::vector<ItemRuns>().swap(runsOfItem);
        std::vector<RunExtent>().swap(runExtents);
        std::vector<uint8_t>().swap(runPeaks);
    }
}

const CDirLine::ItemRuns* CDirLine::RunsOf(int32_t item) const {
    if (!IsValidItem(item) || static_cast<size_t>(item) >= runsOfItem.size()) return nullptr;
    const ItemRuns& r = runsOfItem[static_cast<size_t>(item)];
    const ChainItem& it = items[static_cast<size_t>(item)];
    if (r.runCount <= 0 || r.firstRun != it.firstRun || r.lastRun != it.lastRun || r.runCount != it.runCount)
        return nullptr;
    if (r.first < 0 || static_cast<size_t>(r.first) + r.runCount > runExtents.size()) return nullptr;
    if (r.peak < 0 && (r.peakFirst < 0 || static_cast<size_t>(r.peakFirst) + r.runCount > runPeaks.size()))
        return nullptr;
    return &r;
}

void CDirLine::KeepRunsOfLinesOnly() {
    std::vector<uint8_t> used;
    if (!TryResize(used, runsOfItem.size())) return;
    size_t extents = 0;
    size_t peaks = 0;
    const int32_t count = std::min<int32_t>(lineCount, static_cast<int32_t>(lines.size()));
    for (int32_t i = 0; i < count; ++i) {
        const int32_t c = lines[static_cast<size_t>(i)].candidate;
        if (!IsValidCandidate(c)) continue;
        int32_t item = candidates[static_cast<size_t>(c)].firstItem;
        // The item walk is bounded by the item count, so that no chain can loop.
        for (int32_t steps = 0; IsValidItem(item) && steps < itemCount; ++steps) {
            const ItemRuns* r = RunsOf(item);
            if (r != nullptr && used[static_cast<size_t>(item)] == 0) {
                used[static_cast<size_t>(item)] = 1;
                extents += static_cast<size_t>(r->runCount);
                peaks += r->peak < 0 ? static_cast<size_t>(r->runCount) : 0;
            }
            item = items[static_cast<size_t>(item)].nextItem;
        }
    }
    std::vector<RunExtent> keptExtents;
    std::vector<uint8_t> keptPeaks;
    if (!TryReserve(keptExtents, extents) || !TryReserve(keptPeaks, peaks)) return;
    for (size_t i = 0; i < runsOfItem.size(); ++i) {
        ItemRuns& r = runsOfItem[i];
        if (used[i] == 0) {
            r = ItemRuns{};
            continue;
        }
        const int32_t first = static_cast<int32_t>(keptExtents.size());
        keptExtents.insert(keptExtents.end(), runExtents.begin() + r.first, runExtents.begin() + r.first + r.runCount);
        r.first = first;
        if (r.peak < 0) {
            const int32_t peakFirst = static_cast<int32_t>(keptPeaks.size());
            keptPeaks.insert(keptPeaks.end(), runPeaks.begin() + r.peakFirst, runPeaks.begin() + r.peakFirst + r.runCount);
            r.peakFirst = peakFirst;
        }
    }
    runExtents.swap(keptExtents);
    runPeaks.swap(keptPeaks);
}

const CDirLine::ItemPoints* CDirLine::PointsOf(int32_t item) const {
    if (item < 0 || static_cast<size_t>(item) >= pointsOfItem.size()) return nullptr;
    const ItemPoints& p = pointsOfItem[static_cast<size_t>(item)];
    const ChainItem& it = items[static_cast<size_t>(item)];
    if (p.runCount == 0 || p.firstRun != it.firstRun || p.lastRun != it.lastRun || p.runCount != it.runCount)
        return nullptr;
    if (p.first < 0 || static_cast<size_t>(p.first) + p.count > itemPoints.size() / 2) return nullptr;
    return &p;
}

const CDirLine::ItemPoints* CDirLine::KeptPointsOfStripItem(int32_t item) const {
    if (item < stripFirstItem || item >= itemCount) return nullptr;
    return PointsOf(item);
}
