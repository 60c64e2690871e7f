// The connected-run tree of one strip: every run of every scan line of the strip
// as a node, linked to the overlapping runs of the neighbouring scan lines.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "dirline/scan_run.h"
#include "platform/object_base.h"

// Low 29 bits of RunNode::line hold t; bit 29 marks the last run of its scan line;
// the two top bits are the `excluded` mark.
constexpr int32_t kLineMask = 0x1FFFFFFF;
constexpr uint32_t kLastOnLineMask = 0x20000000u;
constexpr uint32_t kExcludedMask = 0xC0000000u;

struct RunNode {
    int32_t upCount;    // overlapping runs on scan line t - 1
    int32_t upFirst;    // first of them, -1 none; the others follow through `next`
    int32_t downCount;  // the same for t + 1
    int32_t downFirst;
    // t in bits 0..28, the last-on-line mark in bit 29, `excluded` mark in bits 30
    // and 31. The runs of a scan line are consecutive nodes in ascending c, so the
    // mark is all a walk along the line needs.
    int32_t line;
    int32_t start;      // outer extent in c
    int32_t end;
    int32_t lo;         // core in c
    int32_t hi;
    uint8_t peak;
    uint8_t valley;
};
static_assert(std::is_trivially_copyable_v<RunNode>);

// Storage of the node pool. Growing it leaves the new nodes unwritten instead of
// zeroing them, since AddRuns writes every field of each node it takes.
template <class T>
struct UnzeroedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnzeroedAllocator<U>;
    };
    UnzeroedAllocator() = default;
    template <class U>
    UnzeroedAllocator(const UnzeroedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using RunNodePool = std::vector<RunNode, UnzeroedAllocator<RunNode>>;

struct ComponentBox {
    int32_t originRun;
    int32_t pixelCount;  // sum of end - start + 1 over the runs reached, origin excluded
    int32_t tMin;
    int32_t cMin;
    int32_t tMax;
    int32_t cMax;
};
static_assert(std::is_trivially_copyable_v<ComponentBox>);

// True for the last run of its scan line.
inline bool IsLastOnLine(const RunNode& n) { return (static_cast<uint32_t>(n.line) & kLastOnLineMask) != 0; }

// The node after `i` on its scan line, or -1. The runs of a line are consecutive
// nodes (AddRuns takes them so), so the next run is i + 1 unless i is the last,
// and every neighbour list (first, count) is the nodes first .. first + count - 1.
inline int32_t NextOnLine(const RunNode* nodes, int32_t i) {
    return __builtin_expect(IsLastOnLine(nodes[i]), 0) ? -1 : i + 1;
}

// Asks the cache for the node a chain (runs linked one to one through downFirst,
// one a scan line) most likely reaches after `run`, which it reached from `from`:
// each step to the next scan line passes about as many nodes, the runs of a line,
// give or take a few, so the guess and two nodes either side of it are asked for.
// A walk along a chain loads each node from the one before, so without the hint
// every step waits for its load in full. Only a hint: no result depends on it.
// `count` is the number of nodes, at least 1.
inline void PrefetchChainStep(const RunNode* nodes, int32_t count, int32_t from, int32_t run) {
    const int64_t guess = 2 * int64_t{run} - from;
    for (int64_t g = guess - 2; g <= guess + 2; g += 2) __builtin_prefetch(nodes + std::clamp<int64_t>(g, 0, count - 1));
}

// The same guess a few steps further on, wider by the error each step adds, so
// that the walk's loads find their nodes on the way in.
inline void PrefetchChainAhead(const RunNode* nodes, int32_t count, int32_t from, int32_t run) {
    constexpr int64_t kSteps = 4;
    const int64_t guess = run + kSteps * (int64_t{run} - from);
    for (int64_t g = guess - 4; g <= guess + 4; g += 2) __builtin_prefetch(nodes + std::clamp<int64_t>(g, 0, count - 1));
}

// t of a node, without the `excluded` mark.
inline int32_t RunLine(const RunNode& n) { return n.line & kLineMask; }
inline bool IsExcluded(const RunNode& n) { return (static_cast<uint32_t>(n.line) & kExcludedMask) != 0; }

class CConnTree : public CObjectBase {
    QUILLET_DECLARE_CLASS(CConnTree)
public:
    CConnTree();
    ~CConnTree() override;
    CConnTree(const CConnTree&) = delete;
    CConnTree& operator=(const CConnTree&) = delete;

    // Sets up the strip rectangle, the line heads and the first pool block.
    // Returns 1, or 0 when the storage cannot be allocated.
    [[nodiscard]] int32_t Init(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Frees all storage.
    void Release();
    // Adds the runs of the scan line at `coordinate` and links them to the previous
    // line. Returns 0, or -1 for a coordinate outside the tree or a pool that cannot grow.
    [[nodiscard]] int32_t AddLine(const ScanRun* runs, int32_t count, int32_t coordinate);
    int32_t FirstRunLine() const { return firstRunLine; }
    // Thickness and uncovered length between two runs; 1 when runB is reached from runA.
    int32_t MeasureGap(int32_t runA, int32_t runB, int32_t& thickness, int32_t& uncovered);
    // Fills `components`. Returns 0, -1 or -2.
    [[nodiscard]] int32_t LabelComponents();
    // The box of the component that holds `run`. Returns 0, or -1 on allocation failure.
    [[nodiscard]] int32_t ComponentOf(ComponentBox& box, int32_t run);
    // The same box, walked from `run` alone, for callers that only need boxes of at
    // most `maxExtent` along t and c: the walk stops as soon as the box spans more
    // and returns 1 (the box then holds what was reached). Returns 0 with the whole
    // box, or -1 for a run that is not a node or memory that cannot be had.
    [[nodiscard]] int32_t ComponentWithin(ComponentBox& box, int32_t run, int32_t maxExtent);

    int32_t direction = -1;
    // Set by the detection driver on the trees it makes: the pool's storage is then
    // taken from the thread's store of released pools at Init and handed back at
    // Release, so the trees of the next page grow without new memory.
    bool reusePool = false;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t lineCount = 0;
    std::vector<int32_t> lineHeads;
    // 1 for a line whose run cores are ascending and disjoint (lo <= hi, each lo
    // past the hi before it), as the 1-bit run finders give them.
    std::vector<uint8_t> lineOrdered;
    int32_t nextFree = -1;
    int32_t capacity = 0;
    int32_t firstRunLine = kLineMask;
    int32_t firstLine = 0;
    RunNodePool nodes;
    std::vector<uint8_t> visited;
    std::vector<ComponentBox> components;
    int32_t componentCount = 0;
    // Frees what LabelComponents filled (`components` and `visited`), once its
    // reader is done with them.
    void ReleaseComponentBoxes();

    // --- internal steps (owned by the run-tree code; add private helpers here) ---
    // Adds one block of 5000 free nodes to the pool (nodes nextFree .. capacity - 1
    // are the free ones). Nodes refer to each other by index, so a move of the pool
    // leaves every link valid. Returns 1, or 0 with the tree unchanged when memory
    // runs out.
    [[nodiscard]] int32_t GrowPool();
    // Copies `count` runs into consecutive free nodes. Returns 0, or -1 for count <= 0
    // or a pool that cannot grow; on failure no node is taken.
    [[nodiscard]] int32_t AddRuns(const ScanRun* runs, int32_t count);
    // Links the runs of scan line k to the overlapping runs of line k - 1 (LinkUp) or
    // k + 1 (LinkDown). Return 0, -1 for k outside the tree, -2 for a line without runs.
    int32_t LinkUp(int32_t k);
    int32_t LinkDown(int32_t k);
    // The shared body: links line k to line `other`, through the count and first
    // fields of that side.
    int32_t LinkToLine(int32_t k, int32_t other, int32_t RunNode::*count, int32_t RunNode::*first);
    // LinkUp (k) and LinkDown (k - 1) in one merge, with the same links, for lines
    // k - 1 and k that both hold runs whose cores are ascending and disjoint: then
    // the merge meets every overlapping pair, each run's partners are consecutive,
    // and a run's down partners are met one after another.
    void LinkOrderedPair(int32_t k);
    // Depth-first walk of the component of `origin` into `box`. `marks` has one byte
    // per node. Returns 0, or -1 when the stack cannot be allocated.
    [[nodiscard]] int32_t WalkComponent(ComponentBox& box, int32_t origin, uint8_t* marks);

private:
    // `stack` is the thread's walk stack (ExtractorShared::walkStack), grown to the
    // node count when shorter. Returns 0, -1 when the stack cannot be allocated, or
    // 1 when the box grew past `maxExtent` along t or c and the walk stopped there.
    template <class IsMarked, class Mark>
    [[nodiscard]] int32_t Walk(ComponentBox& box, int32_t origin, IsMarked isMarked, Mark mark,
                               std::vector<int32_t>& stack, int64_t* pixelSum = nullptr,
                               int32_t maxExtent = kLineMask);
    int32_t MeasureGapUp(int32_t a, int32_t b, int32_t& thickness, int32_t& uncovered);
    int32_t MeasureGapDown(int32_t a, int32_t b, int32_t& thickness, int32_t& uncovered);

    // The boxes of LabelComponents for a tree whose lines with runs are all
    // ordered: their links are then symmetric, every pair of overlapping runs
    // listing each other, so the walks' components are the sets of runs joined by
    // links, and are found by joining sets in one pass over the nodes, in order,
    // instead of walks that jump from line to line. A set is named by its first
    // node, where the walks start it, so the boxes come in the walks' order.
    // Returns 0, 1 for a box spanning kLineMask or more along t or c (the walks
    // stop there), or -1 when memory cannot be had.
    [[nodiscard]] int32_t LabelBySetJoins(std::vector<ComponentBox>& boxes);

    // Labels every node with its component, once, for ComponentOf. Returns 0 or -1.
    [[nodiscard]] int32_t LabelNodes();

    // What ComponentOf answers from: the component of each node and, per
    // component, its box with the extents of all its runs summed. A walk from any
    // run of a component reaches the same runs, so the box of a walk from `run` is
    // the component's box less the run's own extent. Emptied whenever a line is added.
    struct NodeComponent {
        int64_t pixels;
        int32_t tMin;
        int32_t cMin;
        int32_t tMax;
        int32_t cMax;
    };
    std::vector<int32_t> nodeComponent;
    std::vector<NodeComponent> nodeComponents;
};
