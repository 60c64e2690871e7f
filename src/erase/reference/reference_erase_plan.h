// Erasure planning as first written: every crossing node is sought among all
// nodes, every merge group among all later nodes, every line's nodes among all
// nodes, and room for a node of every pair of lines is taken up front. The
// golden tests compare the library's plan with it piece for piece.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "detect/frame_detector.h"
#include "detect/line_geometry.h"
#include "platform/try_alloc.h"

namespace reference {

// Nodes this close (rounded distance) to every member of a group join it.
inline constexpr int32_t kMergeDistance = 10;
// A line's tolerances are its length divided by this.
inline constexpr int32_t kToleranceDivisor = 5;

struct PlanNode {
    LinePoint at;
    int32_t owner;    // index in the combined list, -1 for none
    int32_t offSkew;  // 1 when a line it belongs to strays from the skew
};

inline int32_t LineLength(const FrameLine& l) { return RoundedDistance({l.x1, l.y1}, {l.x2, l.y2}); }

// Along-coordinate of a point on line e: x for horizontal lines, y for vertical ones.
inline int32_t Along(LinePoint p, bool horizontal) { return horizontal ? p.x : p.y; }

// Index of the node among the first k nearest to p by rounded distance and
// strictly closer than tol; the lowest index wins ties. -1 when there is none.
// With owner >= 0 only the nodes that line owns count.
inline int32_t NearestBelow(const std::vector<PlanNode>& nodes, int32_t k, LinePoint p, int32_t tol,
                            int32_t owner = -1) {
    int32_t best = -1;
    int32_t bestDistance = 0;
    for (int32_t i = 0; i < k; ++i) {
        if (owner >= 0 && nodes[static_cast<size_t>(i)].owner != owner) continue;
        // The rounded distance is at least the larger of the two offsets: a node
        // tol or more away along x or y is no nearer than tol (no square root).
        const LinePoint q = nodes[static_cast<size_t>(i)].at;
        if (std::llabs(int64_t{q.x} - p.x) >= tol || std::llabs(int64_t{q.y} - p.y) >= tol) continue;
        const int32_t d = RoundedDistance(q, p);
        if (d < tol && (best < 0 || d < bestDistance)) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Rounded distance at most kMergeDistance; the box test saves the square root
// for points that are plainly too far apart.
inline bool Close(LinePoint a, LinePoint b) {
    if (std::llabs(int64_t{a.x} - b.x) > kMergeDistance || std::llabs(int64_t{a.y} - b.y) > kMergeDistance)
        return false;
    return RoundedDistance(a, b) <= kMergeDistance;
}

// Groups the nodes greedily in node order and moves every group to its mean.
inline bool MergeNodes(std::vector<PlanNode>& nodes) {
    const int32_t count = static_cast<int32_t>(nodes.size());
    std::vector<uint8_t> taken;
    std::vector<int32_t> group;
    if (!TryResize(taken, nodes.size()) || !TryReserve(group, nodes.size())) return false;
    for (int32_t i = 0; i < count - 1; ++i) {
        if (taken[static_cast<size_t>(i)] != 0) continue;
        group.clear();
        group.push_back(i);
        for (int32_t k = i + 1; k < count; ++k) {
            if (taken[static_cast<size_t>(k)] != 0) continue;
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

inline bool SamePoint(LinePoint a, LinePoint b) { return a.x == b.x && a.y == b.y; }

inline int32_t PlainErasePieces(CFrameDetector& d, int32_t toleranceCap, bool ownCrossingEnds) {
    std::vector<LinePiece>().swap(d.pieceList);
    d.pieceCount = 0;
    std::vector<FrameLine> all;
    if (d.AllLines(all) < 0) return -1;
    if (d.skewValid == 0) {
        // The estimate refreshes the lines' offSkew marks; the copy takes them over.
        (void)d.EstimateSkew();
        if (d.AllLines(all) < 0) return -1;
    }
    const int32_t n = static_cast<int32_t>(all.size());
    const int32_t nH = std::clamp(d.horizontal.lineCount, 0, n);

    std::vector<int32_t> length;
    std::vector<PlanNode> nodes;
    if (!TryResize(length, all.size()) ||
        !TryReserve(nodes, static_cast<size_t>(n) * (static_cast<size_t>(n) + 1)))
        return -1;
    for (int32_t i = 0; i < n; ++i) length[static_cast<size_t>(i)] = LineLength(all[static_cast<size_t>(i)]);
    const auto tolerance = [&](int32_t i) {
        return std::min(length[static_cast<size_t>(i)] / kToleranceDivisor, toleranceCap);
    };

    // Crossing nodes: two per meeting pair, one owned by each line.
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = i + 1; j < n; ++j) {
            const int32_t tol = std::min(tolerance(i), tolerance(j));
            LinePoint q{0, 0};
            if (CrossPoint(all[static_cast<size_t>(i)], all[static_cast<size_t>(j)], q, tol) != kCrossMeets) continue;
            const int32_t off =
                (all[static_cast<size_t>(i)].offSkew == 1 || all[static_cast<size_t>(j)].offSkew == 1) ? 1 : 0;
            nodes.push_back({q, i, off});
            nodes.push_back({q, j, off});
        }
    }
    const int32_t k = static_cast<int32_t>(nodes.size());

    // Line ends: an end near a crossing is cut back to it, otherwise it is a node.
    for (int32_t e = 0; e < n; ++e) {
        const FrameLine& l = all[static_cast<size_t>(e)];
        const bool isHorizontal = e < nH;
        const int32_t tol = tolerance(e);
        const LinePoint ends[2] = {{l.x1, l.y1}, {l.x2, l.y2}};
        for (int32_t end = 0; end < 2; ++end) {
            const int32_t near = NearestBelow(nodes, k, ends[end], tol, ownCrossingEnds ? e : -1);
            if (near < 0) {
                nodes.push_back({ends[end], e, l.offSkew});
                continue;
            }
            const int32_t cut = Along(nodes[static_cast<size_t>(near)].at, isHorizontal);
            for (int32_t c = 0; c < k; ++c) {
                PlanNode& node = nodes[static_cast<size_t>(c)];
                if (node.owner != e) continue;
                const int32_t t = Along(node.at, isHorizontal);
                if (end == 0 ? t < cut : t > cut) node.owner = -1;
            }
        }
    }

    if (!MergeNodes(nodes)) return -1;

    // Paths and pieces.
    std::vector<int32_t> own;
    std::vector<uint8_t> used;
    if (!TryReserve(own, nodes.size()) || !TryReserve(used, nodes.size()) || !TryReserve(d.pieceList, nodes.size()))
        return -1;
    for (int32_t e = 0; e < n; ++e) {
        const FrameLine& l = all[static_cast<size_t>(e)];
        const bool isHorizontal = e < nH;
        own.clear();
        for (int32_t i = 0; i < static_cast<int32_t>(nodes.size()); ++i)
            if (nodes[static_cast<size_t>(i)].owner == e) own.push_back(i);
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
                if (keep && l.offSkew == 1) {
                    keep = std::any_of(nodes.begin(), nodes.end(), [&](const PlanNode& node) {
                        return node.offSkew == 0 && (SamePoint(node.at, p) || SamePoint(node.at, q));
                    });
                }
                if (keep) d.pieceList.push_back({e, p, q});
            }
            previous = current;
        }
    }
    if (d.pieceList.empty()) return -1;
    d.pieceCount = static_cast<int32_t>(d.pieceList.size());
    return 0;
}

}  // namespace reference
