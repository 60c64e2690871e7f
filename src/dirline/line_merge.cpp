// Line merging: a candidate grows across gaps by joining the cheapest free items
// that continue it within a search window (kept as a best-three list), and after
// line building duplicates on the same ruling line are fused or dropped.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "dirline/best_joins.h"
#include "dirline/candidate_fit.h"
#include "dirline/dir_line.h"
#include "dirline/item_table.h"
#include "platform/try_alloc.h"

namespace {

// Extension looks this far along the line at least and at most.
constexpr int32_t kMinWindow = 40;
constexpr int32_t kMaxWindow = 80;
// An item whose start lies further than this across the candidate's fit is not
// considered.
constexpr double kMaxCrossOffset = 15.0;
// A thick item is never joined to a much thinner candidate.
constexpr double kThickItem = 8.0;
// Items of at least this many runs are judged by their deviation relative to the
// candidate's width.
constexpr int32_t kLongItemRuns = 20;
// Buckets of up to this many entries are walked whole; larger ones are searched.
constexpr int32_t kSmallBucket = 12;
// Scan lines of up to this many runs are walked from their head.
constexpr int32_t kShortLine = 16;
// Lines more than 1.5 degrees apart are never fused.
constexpr double kMergeAngle = 0.02617993877916667;
// Lines must share at least six along-positions (E - S >= 5) to be fused.
constexpr int32_t kMinShared = 5;
// Slack at the ends when one line covers another.
constexpr int32_t kCoverSlack = 3;

// The entries of `bucket` whose cross-position lies within kMaxCrossOffset of the
// candidate's fit at their along-position (the test OffersJoin makes), in the
// order of the bucket's list.
void NearEntries(const GapSearchIndex& index, int32_t bucket, const CandidateFit& fit,
                 std::vector<GapSearchEntry>& out) {
    out.clear();
    if (bucket < 0 || bucket + 1 >= static_cast<int32_t>(index.bucketStart.size())) return;
    auto it = index.entries.begin() + index.bucketStart[static_cast<size_t>(bucket)];
    const auto end = index.entries.begin() + index.bucketStart[static_cast<size_t>(bucket) + 1];
    while (it != end) {
        // One run of entries sharing an along-position shares the fit's value.
        const int32_t along = it->along;
        const auto groupEnd =
            std::partition_point(it, end, [along](const GapSearchEntry& g) { return g.along == along; });
        const double c = fit.At(along);
        // itemCross - c grows with itemCross; |itemCross - c| < offset is an
        // interval of the sorted group (empty when c is not a number).
        const auto from = std::partition_point(
            it, groupEnd, [c](const GapSearchEntry& g) { return g.cross - c <= -kMaxCrossOffset; });
        const auto to = std::partition_point(
            from, groupEnd, [c](const GapSearchEntry& g) { return g.cross - c < kMaxCrossOffset; });
        out.insert(out.end(), from, to);
        it = groupEnd;
    }
    // A few entries as a rule: an insertion sort by their place in the list.
    for (size_t i = 1; i < out.size(); ++i) {
        const GapSearchEntry g = out[i];
        size_t j = i;
        for (; j > 0 && out[j - 1].rank > g.rank; --j) out[j] = out[j - 1];
        out[j] = g;
    }
}

}  // namespace

bool CDirLine::HasCountedRun(const ChainItem& it, bool backward) const {
    // The walk of JoinSpanCost over the one item as the other side of a join.
    const CConnTree* tree = CurrentTree();
    const int32_t lenB = it.end - it.start + 1;
    const int32_t nearEnd = backward ? it.end : it.start;
    int32_t run = backward ? it.lastRun : it.firstRun;
    const int32_t endRun = backward ? it.firstRun : it.lastRun;
    const size_t limit = tree == nullptr ? 0 : tree->nodes.size();
    size_t steps = 0;
    for (const RunNode* r = NodeOf(tree, run); r != nullptr && steps <= limit; r = NodeOf(tree, run), ++steps) {
        if (std::abs(RunLine(*r) - nearEnd) >= lenB) return false;
        if (!IsExcluded(*r)) return true;
        if (run == endRun) return false;
        run = backward ? r->upFirst : r->downFirst;
    }
    // A walk longer than the pool would loop in the cost as well; keep the item.
    return steps > limit;
}

void CDirLine::PrepareLineRuns(GapSearchIndex& index) const {
    index.lineRuns.clear();
    index.lineBegin.clear();
    index.lineEnd.clear();
    const CConnTree* tree = CurrentTree();
    if (tree == nullptr || tree->lineCount < 0) return;
    const size_t lines = static_cast<size_t>(tree->lineCount);
    if (!TryResize(index.lineBegin, lines) || !TryResize(index.lineEnd, lines)) {
        index.lineBegin.clear();
        index.lineEnd.clear();
        return;  // CountGapRuns walks the lines from their heads
    }
    std::fill(index.lineBegin.begin(), index.lineBegin.end(), -1);
}

bool CDirLine::LineRunsOf(GapSearchIndex& index, int32_t k) const {
    if (k < 0 || static_cast<size_t>(k) >= index.lineBegin.size()) return false;
    if (index.lineBegin[static_cast<size_t>(k)] != -1) return index.lineBegin[static_cast<size_t>(k)] >= 0;
    const CConnTree* tree = CurrentTree();
    if (tree == nullptr || static_cast<size_t>(k) >= tree->lineHeads.size()) return false;
    const int32_t head = tree->lineHeads[static_cast<size_t>(k)];
    const size_t limit = tree->nodes.size();
    size_t count = 0;
    for (const RunNode* n = NodeOf(tree, head); n != nullptr && count <= limit; n = NextNodeOf(tree, n)) ++count;
    if (count > limit) return false;  // a looped list: the walk from the head behaves as it always did
    if (count <= static_cast<size_t>(kShortLine)) {
        index.lineBegin[static_cast<size_t>(k)] = -2;  // as cheap to walk whole
        return false;
    }
    const size_t need = index.lineRuns.size() + count;
    if (need > index.lineRuns.capacity() && !TryReserve(index.lineRuns, std::max(need, 2 * index.lineRuns.capacity())))
        return false;
    index.lineBegin[static_cast<size_t>(k)] = static_cast<int32_t>(index.lineRuns.size());
    int32_t hiMax = std::numeric_limits<int32_t>::min();
    for (const RunNode* n = NodeOf(tree, head); n != nullptr; n = NextNodeOf(tree, n)) {
        hiMax = std::max(hiMax, n->hi);
        index.lineRuns.push_back({static_cast<int32_t>(n - tree->nodes.data()), hiMax});
    }
    index.lineEnd[static_cast<size_t>(k)] = static_cast<int32_t>(index.lineRuns.size());
    return true;
}

void CDirLine::BuildGapIndex(const ItemTable& table, bool forward) const {
    GapSearchIndex& index = table.gapIndex;
    index.entries.clear();
    index.bucketStart.clear();
    index.itemsByRank.clear();
    index.alongByRank.clear();
    index.crossByRank.clear();
    index.skipTo.clear();
    index.prepared = true;
    index.listed = false;
    index.built = false;
    PrepareLineRuns(index);
    const int32_t buckets = static_cast<int32_t>(table.heads.size());
    const int32_t limit = static_cast<int32_t>(table.entries.size());
    if (!TryReserve(index.entries, table.entries.size()) || !TryReserve(index.itemsByRank, table.entries.size()) ||
        !TryReserve(index.alongByRank, table.entries.size()) || !TryReserve(index.crossByRank, table.entries.size()) ||
        !TryResize(index.bucketStart, static_cast<size_t>(buckets) + 1)) {
        index.entries.clear();
        index.bucketStart.clear();
        return;  // not listed: the search walks the lists
    }
    int32_t longest = 0;
    for (int32_t b = 0; b < buckets; ++b) {
        const int32_t first = static_cast<int32_t>(index.entries.size());
        index.bucketStart[static_cast<size_t>(b)] = first;
        int32_t rank = 0;
        // A list longer than the table would be a loop; the walk is bounded by its size.
        for (int32_t e = table.Head(b); e >= 0 && rank < limit; e = table.Next(e), ++rank) {
            const int32_t i = table.Item(e);
            if (!IsValidItem(i)) continue;
            const ChainItem& it = items[static_cast<size_t>(i)];
            // A free item whose runs are all excluded costs kInfiniteCost against any
            // candidate and is never kept; leaving it out changes nothing. Linked
            // items are never offered. The marks do not change while candidates form.
            const ItemPoints* points = KeptPointsOfStripItem(i);
            if (points != nullptr ? points->count == 0 : !HasCountedRun(it, !forward)) continue;
            const int32_t along = forward ? it.start : it.end;
            const int32_t cross = forward ? it.crossStart : it.crossEnd;
            index.entries.push_back({along, cross, rank, i});
            index.itemsByRank.push_back(i);
            index.alongByRank.push_back(along);
            index.crossByRank.push_back(cross);
        }
        longest = std::max(longest, static_cast<int32_t>(index.entries.size()) - first);
    }
    index.bucketStart[static_cast<size_t>(buckets)] = static_cast<int32_t>(index.entries.size());
    if (!TryResize(index.skipTo, static_cast<size_t>(buckets))) {
        index.entries.clear();
        index.bucketStart.clear();
        return;
    }
    // For the walk forward (start tables) the first listing bucket from b on,
    // else the last one up to b; `buckets` or -1 where there is none.
    if (forward) {
        int32_t next = buckets;
        for (int32_t b = buckets - 1; b >= 0; --b) {
            if (index.bucketStart[static_cast<size_t>(b) + 1] > index.bucketStart[static_cast<size_t>(b)]) next = b;
            index.skipTo[static_cast<size_t>(b)] = next;
        }
    } else {
        int32_t last = -1;
        for (int32_t b = 0; b < buckets; ++b) {
            if (index.bucketStart[static_cast<size_t>(b) + 1] > index.bucketStart[static_cast<size_t>(b)]) last = b;
            index.skipTo[static_cast<size_t>(b)] = last;
        }
    }
    index.listed = true;
    // Where no bucket is crowded every bucket is walked in its list's order:
    // ordering the entries would cost more than it saves.
    if (longest <= kSmallBucket) return;
    for (int32_t b = 0; b < buckets; ++b) {
        std::sort(index.entries.begin() + index.bucketStart[static_cast<size_t>(b)],
                  index.entries.begin() + index.bucketStart[static_cast<size_t>(b) + 1],
                  [](const GapSearchEntry& a, const GapSearchEntry& b) {
                      if (a.along != b.along) return a.along < b.along;
                      if (a.cross != b.cross) return a.cross < b.cross;
                      return a.rank < b.rank;
                  });
    }
    index.built = true;
}

int32_t CDirLine::CandidateFromItem(LineCandidate& out, const ChainItem& item, int32_t itemIndex) {
    out.firstItem = itemIndex;
    out.lastItem = itemIndex;
    out.start = item.start;
    out.end = item.end;
    out.crossStart = item.crossStart;
    out.crossEnd = item.crossEnd;
    out.pointCount = item.pointCount;
    out.linearity = item.linearity;
    out.width = item.width;
    out.sumT = item.sumT;
    out.sumC = item.sumC;
    out.sumTT = item.sumTT;
    out.sumTC = item.sumTC;
    out.quality = 1.0;
    return 0;
}

int32_t CDirLine::ExtendForward(const ItemTable& startTable, int32_t candidate) {
    return Extend(startTable, candidate, true);
}

int32_t CDirLine::ExtendBackward(const ItemTable& endTable, int32_t candidate) {
    return Extend(endTable, candidate, false);
}

int32_t CDirLine::GapWindow(const LineCandidate& cand, bool forward) const {
    const int32_t window = std::clamp(2 * (cand.end - cand.start) + 2, kMinWindow, kMaxWindow);
    return !forward && minHorLength > 0 ? minHorLength : window;
}

bool CDirLine::OffersJoin(int32_t i, const CandidateFit& fit, bool forward) const {
    if (!IsValidItem(i)) return false;
    const ChainItem& it = items[static_cast<size_t>(i)];
    if (it.prevItem != -1 || it.nextItem != -1) return false;
    const double c = fit.At(forward ? it.start : it.end);
    const int32_t itemCross = forward ? it.crossStart : it.crossEnd;
    return std::fabs(itemCross - c) < kMaxCrossOffset;
}

int32_t CDirLine::Extend(const ItemTable& table, int32_t candidate, bool forward) {
    if (!IsValidCandidate(candidate)) return -1;
    const CConnTree* tree = CurrentTree();
    if (tree == nullptr) return -1;
    const LineCandidate cand = candidates[static_cast<size_t>(candidate)];
    const int32_t window = GapWindow(cand, forward);
    const int32_t firstRunLine = tree->FirstRunLine();
    BestJoins best;
    const CandidateFit fit(cand);

    // Offers item i when it is free and starts (ends) near the candidate's fit.
    auto consider = [&](int32_t i) {
        if (OffersJoin(i, fit, forward)) best.Insert(ItemJoinCostWithFit(fit, candidate, i, best.cost[2]), i);
    };
    if (!table.gapIndex.prepared) BuildGapIndex(table, forward);
    // Without memory for the index the bucket lists are walked whole.
    const bool indexed = table.gapIndex.listed;
    // The indexed search of one bucket: the entries within reach across the line,
    // in the order of the bucket's list, so that the costs are inserted exactly as
    // the walk over the whole list inserts them.
    auto visitIndexed = [&](int32_t bucket) {
        const GapSearchIndex& index = table.gapIndex;
        if (bucket < 0 || bucket + 1 >= static_cast<int32_t>(index.bucketStart.size())) return;
        const int32_t from = index.bucketStart[static_cast<size_t>(bucket)];
        const int32_t to = index.bucketStart[static_cast<size_t>(bucket) + 1];
        if (to - from <= kSmallBucket || !index.built) {
            // A few entries, or no ordered ones: each is tested as OffersJoin tests
            // it, the test across the line first, from the index (the tests have no
            // side effects, so their order does not matter). The entries of a
            // bucket share their along-position as a rule, and with it the fit.
            int32_t along = 0;
            double c = 0.0;
            for (int32_t k = from; k < to; ++k) {
                const size_t e = static_cast<size_t>(k);
                if (k == from || index.alongByRank[e] != along) {
                    along = index.alongByRank[e];
                    c = fit.At(along);
                }
                if (!(std::fabs(index.crossByRank[e] - c) < kMaxCrossOffset)) continue;
                consider(index.itemsByRank[e]);
            }
            return;
        }
        // Scratch of the search, kept between calls like the other scratch of the
        // thread; reached only here, where a crowded bucket is searched.
        thread_local std::vector<GapSearchEntry> near;
        NearEntries(index, bucket, fit, near);
        for (const GapSearchEntry& g : near) consider(g.item);
    };
    // Collects the free items listed at position p; false once p lies further
    // from the candidate than the third-best cost.
    auto visit = [&](int32_t p, int32_t distance) {
        if (distance > best.cost[2]) return false;
        const int32_t bucket = p - firstRunLine;
        if (indexed) {
            visitIndexed(bucket);
        } else {
            for (int32_t e = table.Head(bucket); e >= 0; e = table.Next(e)) consider(table.Item(e));
        }
        return true;
    };
    // The position after p in the walk's direction. With the index, positions
    // whose buckets list nothing are passed over: visiting them changes nothing,
    // and the walk's stop only grows more certain along the way.
    auto step = [&](int32_t p) {
        const std::vector<int32_t>& skip = table.gapIndex.skipTo;
        const int32_t b = p - firstRunLine + (forward ? 1 : -1);
        if (!indexed || b < 0 || b >= static_cast<int32_t>(skip.size())) return forward ? p + 1 : p - 1;
        return skip[static_cast<size_t>(b)] + firstRunLine;
    };
    if (forward) {
        const int32_t lastLine = tree->firstLine + tree->lineCount - 1;
        for (int32_t p = cand.end + 1; p < cand.end + window && p <= lastLine; p = step(p))
            if (p >= tree->firstLine && !visit(p, p - cand.end)) break;
    } else {
        const int32_t lowest = std::max(cand.start - window, firstRunLine);
        for (int32_t p = cand.start - 1; p >= lowest; p = step(p))
            if (!visit(p, cand.start - p)) break;
    }
    return JoinBest(candidate, cand, best, forward, table.gapIndex.prepared ? &table.gapIndex : nullptr);
}

int32_t CDirLine::JoinBest(int32_t candidate, const LineCandidate& cand, const BestJoins& best, bool forward,
                           GapSearchIndex* index) {
    const double w = cand.width;
    for (int32_t s = 0; s < 3; ++s) {
        if (best.cost[s] > kNoJoinCost) return -1;
        const ChainItem& it = items[static_cast<size_t>(best.item[s])];
        if (it.width > kThickItem && it.width > 2 * w) continue;
        const int32_t u = forward ? it.start - cand.end - 1 : cand.start - it.end - 1;
        const double d = forward ? std::sqrt((best.cost[s] - u) * 0.5) : std::sqrt(best.cost[s] - u);
        if (it.runCount < kLongItemRuns) {
            if (d >= std::max(3.0, w)) continue;
        } else if (d >= 1.5 * w) {
            continue;
        }
        int32_t thick = -1;
        const int32_t n = CountGapRunsIndexed(cand, it, thick, index);
        const int32_t maxGap = params.maxGap;
        const bool accept = u - n <= 1 || (n <= 1 && u < maxGap) || (thick >= 0 && 2 * w > thick && u - n < maxGap) ||
                            (2 * w <= thick && u < 4);
        if (accept) return JoinItem(candidate, best.item[s]);
    }
    return -1;
}

int32_t CDirLine::CountGapRuns(const LineCandidate& cand, const ChainItem& item, int32_t& maxThickness) {
    return CountGapRunsIndexed(cand, item, maxThickness, nullptr);
}

int32_t CDirLine::CountGapRunsIndexed(const LineCandidate& cand, const ChainItem& item, int32_t& maxThickness,
                                      GapSearchIndex* index) {
    // Set here already, so that a caller never reads an unset value.
    maxThickness = -1;
    int32_t first = 0;
    int32_t last = 0;
    if (cand.end < item.start) {
        first = cand.end + 1;
        last = item.start - 1;
    } else if (cand.start > item.end) {
        first = item.end + 1;
        last = cand.start - 1;
    } else {
        return 0;
    }
    const CConnTree* tree = CurrentTree();
    if (tree == nullptr) return 0;
    const int32_t r = std::min(TruncateToInt32(cand.width), 4);
    const CandidateFit fit(cand);
    const bool indexed = index != nullptr && index->lineBegin.size() == static_cast<size_t>(tree->lineCount);
    int32_t count = 0;
    for (int32_t t = first; t <= last; ++t) {
        const int32_t k = t - tree->firstLine;
        if (k < 0 || k >= tree->lineCount || k >= static_cast<int32_t>(tree->lineHeads.size())) continue;
        const double c = fit.At(t);
        int32_t head = tree->lineHeads[static_cast<size_t>(k)];
        if (indexed && LineRunsOf(*index, k)) {
            // The runs before the first whose core reaches c - r are all passed over
            // by the walk below; it starts at that run.
            const auto from = index->lineRuns.begin() + index->lineBegin[static_cast<size_t>(k)];
            const auto to = index->lineRuns.begin() + index->lineEnd[static_cast<size_t>(k)];
            const auto at = std::partition_point(from, to, [c, r](const GapLineRun& g) { return g.hiMax < c - r; });
            head = at == to ? -1 : at->node;
        }
        for (const RunNode* n = NodeOf(tree, head); n != nullptr; n = NextNodeOf(tree, n)) {
            if (n->hi < c - r) continue;
            if (n->lo > c + r) break;  // runs of a line ascend in c
            ++count;
            maxThickness = std::max(maxThickness, n->hi - n->lo + 1);
        }
    }
    return count;
}

int32_t CDirLine::MergeLines(int32_t a, int32_t b, int32_t removeB) {
    // Merging a line with itself would delete it; it is refused like a bad index.
    if (a < 0 || a >= lineCount || b < 0 || b >= lineCount || a == b) return -1;
    FrameLine& la = lines[static_cast<size_t>(a)];
    const FrameLine lb = lines[static_cast<size_t>(b)];
    if (la.candidate >= candidateCount || lb.candidate >= candidateCount) return -1;
    const bool horizontal = direction == 1;
    auto s = [horizontal](const FrameLine& l) { return horizontal ? l.x1 : l.y1; };
    auto e = [horizontal](const FrameLine& l) { return horizontal ? l.x2 : l.y2; };

    bool withCandidates = true;
    if (la.candidate < 0 || lb.candidate < 0) {
        if ((la.candidate < 0 && la.kind != 3) || (lb.candidate < 0 && lb.kind != 3)) return -1;
        // The union of both extents; on a tie A keeps its own end point.
        if (s(lb) < s(la)) {
            la.x1 = lb.x1;
            la.y1 = lb.y1;
        }
        if (e(lb) > e(la)) {
            la.x2 = lb.x2;
            la.y2 = lb.y2;
        }
        la.angle = LineAngle(la.x1, la.y1, la.x2, la.y2);
        la.width = std::max(la.width, lb.width);
        la.quality = std::min(la.quality, lb.quality);
        if (la.candidate < 0) {
            la.candidate = lb.candidate;
            la.kind = lb.kind;
        }
        withCandidates = la.candidate >= 0 && lb.candidate >= 0;
    }
    if (withCandidates) {
        // s = the later start and e = the earlier end; a shared value is A's own.
        const bool startOwn = s(la) >= s(lb);
        const bool endOwn = e(la) <= e(lb);
        if (startOwn && endOwn) {
            la = lb;  // A lies inside B
            if (horizontal) FillLine(la, candidates[static_cast<size_t>(la.candidate)]);
        } else if (!startOwn && !endOwn) {
            if (horizontal) FillLine(la, candidates[static_cast<size_t>(la.candidate)]);  // B inside A
        } else {
            (void)JoinItem(la.candidate, candidates[static_cast<size_t>(lb.candidate)].firstItem);
            FillLine(la, candidates[static_cast<size_t>(la.candidate)]);
        }
    }
    if (removeB != 0) RemoveLine(b);
    return 0;
}

void CDirLine::MergeOverlapping() {
    const bool horizontal = direction == 1;
    auto s = [horizontal](const FrameLine& l) { return horizontal ? l.x1 : l.y1; };
    auto e = [horizontal](const FrameLine& l) { return horizontal ? l.x2 : l.y2; };
    auto c1 = [horizontal](const FrameLine& l) { return horizontal ? l.y1 : l.x1; };
    auto c2 = [horizontal](const FrameLine& l) { return horizontal ? l.y2 : l.x2; };

    for (int32_t j = 0; j < lineCount - 1; ++j) {
        int32_t g = j + 1;
        while (g < lineCount) {
            const FrameLine& lj = lines[static_cast<size_t>(j)];
            const FrameLine& lg = lines[static_cast<size_t>(g)];
            if (std::fabs(lj.angle - lg.angle) > kMergeAngle) {
                ++g;
                continue;
            }
            const int32_t S = std::max(s(lj), s(lg));
            const int32_t E = std::min(e(lj), e(lg));
            if (E - S < kMinShared) {
                ++g;
                continue;
            }
            const double wMax = std::max(lj.width, lg.width);
            const double tol = horizontal ? 0.5 * wMax + 3 : wMax + 3;
            // Covering tests: strict for horizontal lines, inclusive for vertical.
            auto covers = [&](double d) { return horizontal ? std::fabs(d) < tol : std::fabs(d) <= tol; };
            auto meets = [&](double d) { return std::fabs(d) < tol; };
            if (s(lj) < s(lg) + kCoverSlack && e(lj) > e(lg) - kCoverSlack && covers(CrossAt(lj, s(lg)) - c1(lg)) &&
                covers(CrossAt(lj, e(lg)) - c2(lg))) {
                RemoveLine(g);
                g = j + 1;
                continue;
            }
            if (s(lg) < s(lj) + kCoverSlack && e(lg) > e(lj) - kCoverSlack && covers(CrossAt(lg, s(lj)) - c1(lj)) &&
                covers(CrossAt(lg, e(lj)) - c2(lj))) {
                lines[static_cast<size_t>(j)] = lines[static_cast<size_t>(g)];
                RemoveLine(g);
                g = j + 1;
                continue;
            }
            bool joined;
            if (s(lj) == S)
                joined = meets(CrossAt(lg, S) - c1(lj)) && meets(CrossAt(lj, E) - c2(lg));
            else
                joined = meets(CrossAt(lj, S) - c1(lg)) && meets(CrossAt(lg, E) - c2(lj));
            // A merge that is refused changes nothing; the scan then goes on instead
            // of meeting the same pair again.
            if (joined && MergeLines(j, g, 1) == 0) {
                g = j + 1;
                continue;
            }
            ++g;
        }
    }
}
