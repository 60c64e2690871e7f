// Erasure planning: every detected line is cut into pieces between its nodes,
// the points where it meets lines of the other direction and its own end points.
// Crossings found near a line's end cut the line back to them; nodes closer than
// a few pixels are merged; each line's nodes are then visited nearest first and
// every two consecutive ones make a piece. Only lines whose reach overlaps are
// tried for a crossing, nodes near a point are looked up in a grid of cells and
// each line's nodes in a list of its own, so that a page with thousands of lines
// (noise) is planned in time near the count of its lines and nodes.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "detect/frame_detector.h"
#include "detect/line_geometry.h"
#include "erase/crossing_partners.h"
#include "erase/point_grid.h"
#include "platform/try_alloc.h"

namespace {

// Nodes this close (rounded distance) to every member of a group join it.
constexpr int32_t kMergeDistance = 10;
// A line's tolerances are its length divided by this.
constexpr int32_t kToleranceDivisor = 5;

struct PlanNode {
    LinePoint at;
    int32_t owner;    // index in the combined list, -1 for none
    int32_t offSkew;  // 1 when a line it belongs to strays from the skew
};

int32_t LineLength(const FrameLine& l) { return RoundedDistance({l.x1, l.y1}, {l.x2, l.y2}); }

// Along-coordinate of a point on line e: x for horizontal lines, y for vertical ones.
int32_t Along(LinePoint p, bool horizontal) { return horizontal ? p.x : p.y; }

// Appends a node, taking more room first when it is full. false when the room
// cannot be had.
bool AppendNode(std::vector<PlanNode>& nodes, const PlanNode& node) {
    if (nodes.size() == nodes.capacity() && !TryReserve(nodes, 2 * nodes.size() + 64)) return false;
    nodes.push_back(node);
    return true;
}

// The positions of the nodes, in node order, for filing in a grid.
bool PositionsOf(const std::vector<PlanNode>& nodes, size_t count, std::vector<LinePoint>& out) {
    out.clear();
    if (!TryReserve(out, count)) return false;
    for (size_t i = 0; i < count; ++i) out.push_back(nodes[i].at);
    return true;
}

// Node i against the best so far: strictly closer than tol by rounded distance,
// and nearer than the best, or as near with a lower index.
void TakeIfNearer(const std::vector<PlanNode>& nodes, int32_t i, LinePoint p, int32_t tol, int32_t& best,
                  int32_t& bestDistance) {
    // The rounded distance is at least the larger of the two offsets: a node
    // tol or more away along x or y is no nearer than tol (no square root).
    const LinePoint q = nodes[static_cast<size_t>(i)].at;
    if (std::llabs(int64_t{q.x} - p.x) >= tol || std::llabs(int64_t{q.y} - p.y) >= tol) return;
    const int32_t d = RoundedDistance(q, p);
    if (d < tol && (best < 0 || d < bestDistance || (d == bestDistance && i < best))) {
        best = i;
        bestDistance = d;
    }
}

// Index of the crossing node (filed in `grid`) nearest to p by rounded distance
// and strictly closer than tol; the lowest index wins ties. -1 when there is none.
int32_t NearestBelow(const std::vector<PlanNode>& nodes, const CPointGrid& grid, LinePoint p, int32_t tol) {
    int32_t best = -1;
    int32_t bestDistance = 0;
    if (tol <= 0) return best;
    grid.ForEachNear(p, tol - 1, [&](int32_t i) { TakeIfNearer(nodes, i, p, tol, best, bestDistance); });
    return best;
}

// The same among the crossing nodes `own` (ascending indices) that line `owner`
// still owns.
int32_t NearestOwnBelow(const std::vector<PlanNode>& nodes, const std::vector<int32_t>& own, LinePoint p,
                        int32_t tol, int32_t owner) {
    int32_t best = -1;
    int32_t bestDistance = 0;
    for (const int32_t i : own)
        if (nodes[static_cast<size_t>(i)].owner == owner) TakeIfNearer(nodes, i, p, tol, best, bestDistance);
    return best;
}

// Rounded distance at most kMergeDistance; the box test saves the square root
// for points that are plainly too far apart.
bool Close(LinePoint a, LinePoint b) {
    if (std::llabs(int64_t{a.x} - b.x) > kMergeDistance || std::llabs(int64_t{a.y} - b.y) > kMergeDistance)
        return false;
    return RoundedDistance(a, b) <= kMergeDistance;
}

// Groups the nodes greedily in node order and moves every group to its mean: a
// later node joins when it is close to every member so far. The members are all
// close to the group's first node, so only the nodes of the cells around it are
// tried, in node order. Nodes not yet grouped have not moved, so the grid made
// from the first positions holds them where they are.
bool MergeNodes(std::vector<PlanNode>& nodes) {
    const int32_t count = static_cast<int32_t>(nodes.size());
    std::vector<uint8_t> taken;
    std::vector<int32_t> group;
    std::vector<int32_t> near;
    std::vector<LinePoint> positions;
    CPointGrid grid;
    if (!TryResize(taken, nodes.size()) || !TryReserve(group, nodes.size()) || !TryReserve(near, nodes.size()) ||
        !PositionsOf(nodes, nodes.size(), positions) || !grid.Build(positions))
        return false;
    for (int32_t i = 0; i < count - 1; ++i) {
        if (taken[static_cast<size_t>(i)] != 0) continue;
        near.clear();
        grid.ForEachNear(nodes[static_cast<size_t>(i)].at, kMergeDistance, [&](int32_t k) {
            if (k > i && taken[static_cast<size_t>(k)] == 0) near.push_back(k);
        });
        std::sort(near.begin(), near.end());
        group.clear();
        group.push_back(i);
        for (const int32_t k : near) {
            const LinePoint p = nodes[static_cast<size_t>(k)].at;
            bool joins = true;
            for (int32_t g : group) {
                if (!Close(nodes[static_cast<size_t>(g)].at, p)) {
                    joins = false;
                    break;
                }
            }
            if (joins) group.push_back(k);
        }
        int64_t sx = 0;
        int64_t sy = 0;
        for (int32_t g : group) {
            sx += nodes[static_cast<size_t>(g)].at.x;
            sy += nodes[static_cast<size_t>(g)].at.y;
        }
        const int64_t size = static_cast<int64_t>(group.size());
        // Integer division truncates toward zero, also for negative sums.
        const LinePoint mean{static_cast<int32_t>(sx / size), static_cast<int32_t>(sy / size)};
        for (int32_t g : group) {
            nodes[static_cast<size_t>(g)].at = mean;
            taken[static_cast<size_t>(g)] = 1;
        }
    }
    return true;
}

bool SamePoint(LinePoint a, LinePoint b) { return a.x == b.x && a.y == b.y; }

bool PointBefore(LinePoint a, LinePoint b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }

// The nodes of every line in node order: line e's are list[first[e] .. first[e + 1]).
// Nodes owned by no line are left out.
struct NodesByLine {
    std::vector<int32_t> first;
    std::vector<int32_t> list;

    bool Build(const std::vector<PlanNode>& nodes, size_t count, int32_t lines) {
        if (!TryResize(first, static_cast<size_t>(lines) + 2) || !TryReserve(list, count)) return false;
        std::fill(first.begin(), first.end(), 0);
        for (size_t i = 0; i < count; ++i)
            if (nodes[i].owner >= 0) ++first[static_cast<size_t>(nodes[i].owner) + 2];
        for (size_t e = 2; e < first.size(); ++e) first[e] += first[e - 1];
        list.assign(static_cast<size_t>(first.back()), 0);
        // first[e + 1] walks from the start of line e's nodes to the start of the next line's.
        for (size_t i = 0; i < count; ++i) {
            if (nodes[i].owner < 0) continue;
            int32_t& next = first[static_cast<size_t>(nodes[i].owner) + 1];
            list[static_cast<size_t>(next++)] = static_cast<int32_t>(i);
        }
        first.pop_back();
        return true;
    }
    // Line e's nodes into `out`, which has room for them.
    void Of(int32_t e, std::vector<int32_t>& out) const {
        out.assign(list.begin() + first[static_cast<size_t>(e)], list.begin() + first[static_cast<size_t>(e) + 1]);
    }
};

}  // namespace

int32_t CFrameDetector::BuildErasePieces(int32_t toleranceCap, bool ownCrossingEnds) {
    std::vector<LinePiece>().swap(pieceList);
    pieceCount = 0;
    std::vector<FrameLine> all;
    if (AllLines(all) < 0) return -1;
    if (skewValid == 0) {
        // The estimate refreshes the lines' offSkew marks; the copy takes them over.
        (void)EstimateSkew();
        if (AllLines(all) < 0) return -1;
    }
    const int32_t n = static_cast<int32_t>(all.size());
    const int32_t nH = std::clamp(horizontal.lineCount, 0, n);

    std::vector<int32_t> tolerances;
    std::vector<PlanNode> nodes;
    if (!TryResize(tolerances, all.size()) || !TryReserve(nodes, 4 * all.size())) return -1;
    for (int32_t i = 0; i < n; ++i)
        tolerances[static_cast<size_t>(i)] =
            std::min(LineLength(all[static_cast<size_t>(i)]) / kToleranceDivisor, toleranceCap);
    const auto tolerance = [&](int32_t i) { return tolerances[static_cast<size_t>(i)]; };

    // Crossing nodes: two per meeting pair, one owned by each line, in the order
    // of the pairs. Only the lines after i that may meet it are tried.
    CCrossingPartners pairs;
    std::vector<int32_t> partners;
    if (!pairs.Build(all, tolerances) || !TryReserve(partners, all.size())) return -1;
    for (int32_t i = 0; i < n; ++i) {
        pairs.PartnersOf(i, partners);
        for (const int32_t j : partners) {
            const int32_t tol = std::min(tolerance(i), tolerance(j));
            LinePoint q{0, 0};
            if (CrossPoint(all[static_cast<size_t>(i)], all[static_cast<size_t>(j)], q, tol) != kCrossMeets) continue;
            const int32_t off =
                (all[static_cast<size_t>(i)].offSkew == 1 || all[static_cast<size_t>(j)].offSkew == 1) ? 1 : 0;
            if (!AppendNode(nodes, {q, i, off}) || !AppendNode(nodes, {q, j, off})) return -1;
        }
    }
    const size_t k = nodes.size();

    // Line ends: an end near a crossing is cut back to it, otherwise it is a node.
    // The crossing nodes are looked up in a grid; a line's own ones in its list.
    std::vector<LinePoint> positions;
    CPointGrid crossings;
    NodesByLine crossingsOf;
    std::vector<int32_t> own;
    if (!PositionsOf(nodes, k, positions) || !crossings.Build(positions) || !crossingsOf.Build(nodes, k, n) ||
        !TryReserve(own, k))
        return -1;
    std::vector<LinePoint>().swap(positions);
    for (int32_t e = 0; e < n; ++e) {
        const FrameLine& l = all[static_cast<size_t>(e)];
        const bool isHorizontal = e < nH;
        const int32_t tol = tolerance(e);
        const LinePoint ends[2] = {{l.x1, l.y1}, {l.x2, l.y2}};
        crossingsOf.Of(e, own);
        for (int32_t end = 0; end < 2; ++end) {
            const int32_t near = ownCrossingEnds ? NearestOwnBelow(nodes, own, ends[end], tol, e)
                                                 : NearestBelow(nodes, crossings, ends[end], tol);
            if (near < 0) {
                if (!AppendNode(nodes, {ends[end], e, l.offSkew})) return -1;
                continue;
            }
            const int32_t cut = Along(nodes[static_cast<size_t>(near)].at, isHorizontal);
            for (const int32_t c : own) {
                PlanNode& node = nodes[static_cast<size_t>(c)];
                if (node.owner != e) continue;
                const int32_t t = Along(node.at, isHorizontal);
                if (end == 0 ? t < cut : t > cut) node.owner = -1;
            }
        }
    }

    if (!MergeNodes(nodes)) return -1;

    // Paths and pieces. A piece of an off-skew line is kept when one of its ends
    // is a node of a line near the skew: those nodes' points, sorted, are looked up.
    NodesByLine nodesOf;
    std::vector<LinePoint> onSkew;
    std::vector<uint8_t> used;
    if (!nodesOf.Build(nodes, nodes.size(), n) || !TryReserve(own, nodes.size()) || !TryReserve(used, nodes.size()) ||
        !TryReserve(pieceList, nodes.size()) || !TryReserve(onSkew, nodes.size()))
        return -1;
    for (const PlanNode& node : nodes)
        if (node.offSkew == 0) onSkew.push_back(node.at);
    std::sort(onSkew.begin(), onSkew.end(), PointBefore);
    const auto nodeOnSkewAt = [&](LinePoint p) {
        return std::binary_search(onSkew.begin(), onSkew.end(), p, PointBefore);
    };
    for (int32_t e = 0; e < n; ++e) {
        const FrameLine& l = all[static_cast<size_t>(e)];
        const bool isHorizontal = e < nH;
        nodesOf.Of(e, own);
        const int32_t m = static_cast<int32_t>(own.size());
        LinePoint current{l.x1, l.y1};
        for (int32_t i : own)
            if (Along(nodes[static_cast<size_t>(i)].at, isHorizontal) < Along(current, isHorizontal))
                current = nodes[static_cast<size_t>(i)].at;
        used.assign(own.size(), 0);
        LinePoint previous{0, 0};
        for (int32_t step = 0; step < m; ++step) {
            int32_t best = -1;
            int32_t bestDistance = 0;
            for (int32_t c = 0; c < m; ++c) {
                if (used[static_cast<size_t>(c)] != 0) continue;
                const int32_t d = RoundedDistance(current, nodes[static_cast<size_t>(own[static_cast<size_t>(c)])].at);
                if (best < 0 || d < bestDistance) {
                    best = c;
                    bestDistance = d;
                }
            }
            used[static_cast<size_t>(best)] = 1;
            current = nodes[static_cast<size_t>(own[static_cast<size_t>(best)])].at;
            if (step > 0) {
                const LinePoint p = previous;
                const LinePoint q = current;
                bool keep = !SamePoint(p, q);
                if (keep && l.offSkew == 1) keep = nodeOnSkewAt(p) || nodeOnSkewAt(q);
                if (keep) pieceList.push_back({e, p, q});
            }
            previous = current;
        }
    }
    if (pieceList.empty()) return -1;
    pieceCount = static_cast<int32_t>(pieceList.size());
    return 0;
}
