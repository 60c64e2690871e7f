// The connected-run tree of one strip: a node pool growing in blocks of 5000, one
// list of runs per scan line, overlap links to the neighbouring lines made by a
// merge-like sweep, the two-sided gap measure between two runs, and the
// depth-first component walks.
#include "dirline/conn_tree.h"

#include <algorithm>
#include <limits>

#include "dirline/process_state.h"
#include "platform/try_alloc.h"

QUILLET_IMPLEMENT_CLASS(CConnTree, CObjectBase)

namespace {

// Nodes added to the pool at each growth.
constexpr int32_t kPoolStep = 5000;
// Line-head values: no runs on the line, line not added yet.
constexpr int32_t kHeadEmpty = -1;
constexpr int32_t kHeadNotAdded = -2;

// Builds the next frontier from the up- or down-neighbours of the runs of f,
// keeping it free of repeats: neighbour lists of consecutive runs can only share
// their boundary run, which is the last entry of the next frontier so far.
// Also gives the least `start` and the greatest `end` over f (-1 for empty f).
// Returns the size of the next frontier, or -1 when it would not fit in `cap`.
int32_t Expand(const RunNode* nodes, const int32_t* f, int32_t fn, int32_t* next, int32_t cap, bool up,
               int32_t& minStart, int32_t& maxEnd) {
    int32_t nn = 0;
    minStart = std::numeric_limits<int32_t>::max();
    maxEnd = -1;
    for (int32_t i = 0; i < fn; ++i) {
        const RunNode& r = nodes[f[i]];
        minStart = std::min(minStart, r.start);
        maxEnd = std::max(maxEnd, r.end);
        int32_t q = up ? r.upFirst : r.downFirst;
        int32_t left = up ? r.upCount : r.downCount;
        if (nn > 0) {
            while (left > 0 && q == next[nn - 1]) {
                q = NextOnLine(nodes, q);
                --left;
            }
        }
        for (; left > 0 && q >= 0; --left, q = NextOnLine(nodes, q)) {
            if (nn >= cap) return -1;
            next[nn++] = q;
        }
    }
    return nn;
}

// The two frontier lists: the shared scratch, or lists of their own for trees
// whose scan lines could hold more runs than the scratch has room for.
struct FrontierLists {
    int32_t* f = nullptr;
    int32_t* n = nullptr;
    int32_t cap = 0;
    std::vector<int32_t> own;

    bool Set(int32_t scanLength) {
        // A scan line of L pixels holds at most (L + 1) / 2 runs.
        const int64_t need = (static_cast<int64_t>(scanLength) + 1) / 2 + 1;
        if (need <= kFrontierSize) {
            ExtractorShared& s = SharedState();
            f = s.frontierA;
            n = s.frontierB;
            cap = kFrontierSize;
            return true;
        }
        if (!TryResize(own, static_cast<size_t>(2 * need))) return false;
        f = own.data();
        n = own.data() + need;
        cap = static_cast<int32_t>(need);
        return true;
    }
};

// Pixel counts of huge components are held at the int32 maximum.
int32_t SaturatedCount(int64_t n) {
    return n > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(n);
}

bool Contains(const int32_t* f, int32_t fn, int32_t run) {
    for (int32_t i = 0; i < fn; ++i)
        if (f[i] == run) return true;
    return false;
}

}  // namespace

CConnTree::CConnTree() = default;

CConnTree::~CConnTree() { Release(); }

void CConnTree::Release() {
    std::vector<int32_t>().swap(lineHeads);
    std::vector<uint8_t>().swap(lineOrdered);
    if (reusePool && nodes.capacity() > 0 && SharedStateAlive()) {
        std::vector<RunNodePool>& store = SharedState().poolStore;
        if (store.size() < kPoolStoreSize) {
            try {
                store.reserve(kPoolStoreSize);
                nodes.clear();
                store.push_back(std::move(nodes));
            } catch (...) {
            }
        }
    }
    RunNodePool().swap(nodes);
    ReleaseComponentBoxes();
    std::vector<int32_t>().swap(nodeComponent);
    std::vector<NodeComponent>().swap(nodeComponents);
    lineCount = 0;
    // A released tree starts its pool afresh at the next Init.
    nextFree = -1;
    capacity = 0;
    firstRunLine = kLineMask;
}

int32_t CConnTree::Init(int32_t l, int32_t t, int32_t r, int32_t b) {
    Release();
    if (r < l || b < t) return 0;
    left = l;
    top = t;
    right = r;
    bottom = b;
    int64_t first = 0;
    int64_t last = 0;
    if (direction == 1) {
        first = l;
        last = r;
    } else if (direction == 0) {
        first = t;
        last = b;
    } else {
        return 0;
    }
    // A node keeps t in 29 bits; scan-line coordinates beyond them cannot be stored.
    if (first < 0 || last > kLineMask) return 0;
    firstLine = static_cast<int32_t>(first);
    const int64_t n = last - first + 1;
    if (!TryResize(lineHeads, static_cast<size_t>(n)) || !TryResize(lineOrdered, static_cast<size_t>(n))) {
        std::vector<int32_t>().swap(lineHeads);
        return 0;
    }
    std::fill(lineHeads.begin(), lineHeads.end(), kHeadNotAdded);
    lineCount = static_cast<int32_t>(n);
    std::vector<RunNodePool>& store = SharedState().poolStore;
    if (reusePool && !store.empty()) {
        nodes.swap(store.back());
        store.pop_back();
        nodes.clear();  // keeps the storage
    }
    if (GrowPool() == 0) {
        std::vector<int32_t>().swap(lineHeads);
        lineCount = 0;
        return 0;
    }
    return 1;
}

int32_t CConnTree::GrowPool() {
    if (capacity > std::numeric_limits<int32_t>::max() - kPoolStep) return 0;
    const int32_t newCapacity = capacity + kPoolStep;
    // The vector's own growth is geometric, so the blocks of 5000 cost no
    // quadratic copying; the pool's capacity still grows by exactly one block.
    // The free nodes are always nextFree .. capacity - 1 in order, so the new block
    // is left unwritten: AddRuns writes every field of each node it takes.
    try {
        nodes.resize(static_cast<size_t>(newCapacity));
    } catch (...) {
        return 0;
    }
    if (nextFree < 0) nextFree = 0;
    capacity = newCapacity;
    return 1;
}

int32_t CConnTree::AddRuns(const ScanRun* runs, int32_t count) {
    if (count <= 0 || runs == nullptr || nextFree < 0) return -1;
    // The pool grows a block at a time whenever its last free node is taken, so a
    // free node always remains: it grows until more than `count` are free. Blocks
    // added before a growth that fails stay; no node is taken then.
    while (capacity - int64_t{nextFree} <= count) {
        if (GrowPool() == 0) return -1;
    }
    RunNode* nd = nodes.data() + nextFree;
    for (int32_t i = 0; i < count; ++i) {
        RunNode& n = nd[i];
        const ScanRun& r = runs[i];
        n.upCount = 0;
        n.upFirst = -1;
        n.downCount = 0;
        n.downFirst = -1;
        // The runs of a line are consecutive nodes; the last one carries the mark.
        const uint32_t last = i + 1 < count ? 0u : kLastOnLineMask;
        n.line = static_cast<int32_t>((static_cast<uint32_t>(r.line) & ~kLastOnLineMask) | last);
        n.start = r.start;
        n.end = r.end;
        n.lo = r.lo;
        n.hi = r.hi;
        n.peak = r.peak;
        n.valley = r.valley;
    }
    nextFree += count;
    return 0;
}

int32_t CConnTree::AddLine(const ScanRun* runs, int32_t count, int32_t t) {
    const int64_t k64 = static_cast<int64_t>(t) - firstLine;
    if (k64 < 0 || k64 >= lineCount) return -1;
    const int32_t k = static_cast<int32_t>(k64);
    if (count < 0) return -1;
    if (count == 0) {
        lineHeads[static_cast<size_t>(k)] = kHeadEmpty;
        return 0;
    }
    const int32_t head = nextFree;
    if (AddRuns(runs, count) != 0) {
        // The line was not added.
        return -1;
    }
    if (t < firstRunLine) firstRunLine = t;
    lineHeads[static_cast<size_t>(k)] = head;
    bool ordered = runs[0].lo <= runs[0].hi;
    for (int32_t i = 1; i < count && ordered; ++i) ordered = runs[i].lo <= runs[i].hi && runs[i].lo > runs[i - 1].hi;
    lineOrdered[static_cast<size_t>(k)] = ordered ? 1 : 0;
    // New links change the components.
    std::vector<int32_t>().swap(nodeComponent);
    if (ordered && k > 0 && lineHeads[static_cast<size_t>(k - 1)] >= 0 && lineOrdered[static_cast<size_t>(k - 1)] != 0) {
        LinkOrderedPair(k);
    } else {
        LinkUp(k);
        LinkDown(k - 1);
    }
    LinkDown(k);
    LinkUp(k + 1);
    return 0;
}

void CConnTree::LinkOrderedPair(int32_t k) {
    RunNode* nd = nodes.data();
    int32_t q = lineHeads[static_cast<size_t>(k - 1)];
    int32_t lastDown = -1;  // the last run of line k - 1 given a down partner
    for (int32_t a = lineHeads[static_cast<size_t>(k)]; a >= 0; a = NextOnLine(nd, a)) {
        RunNode& ra = nd[a];
        bool firstFound = true;
        while (q >= 0) {
            RunNode& rq = nd[q];
            if (rq.hi < ra.lo) {
                q = NextOnLine(nd, q);
                continue;
            }
            if (rq.lo <= ra.hi) {
                if (firstFound) {
                    ra.upFirst = q;
                    ra.upCount = 0;
                    firstFound = false;
                }
                ++ra.upCount;
                if (q != lastDown) {
                    rq.downFirst = a;
                    rq.downCount = 0;
                    lastDown = q;
                }
                ++rq.downCount;
            }
            if (rq.hi >= ra.hi) break;
            q = NextOnLine(nd, q);
        }
    }
}

int32_t CConnTree::LinkUp(int32_t k) { return LinkToLine(k, k - 1, &RunNode::upCount, &RunNode::upFirst); }

int32_t CConnTree::LinkDown(int32_t k) { return LinkToLine(k, k + 1, &RunNode::downCount, &RunNode::downFirst); }

int32_t CConnTree::LinkToLine(int32_t k, int32_t other, int32_t RunNode::*count, int32_t RunNode::*first) {
    if (k < 0 || k >= lineCount) return -1;
    const int32_t head = lineHeads[static_cast<size_t>(k)];
    if (head < 0) return -2;
    RunNode* nd = nodes.data();
    if (other < 0 || other >= lineCount) {
        // The first and the last scan line have no neighbour on that side.
        for (int32_t a = head; a >= 0; a = NextOnLine(nd, a)) {
            nd[a].*count = 0;
            nd[a].*first = -1;
        }
        return 0;
    }
    int32_t q = lineHeads[static_cast<size_t>(other)];
    if (q < 0) return 0;
    for (int32_t a = head; a >= 0; a = NextOnLine(nd, a)) {
        RunNode& ra = nd[a];
        bool firstFound = true;
        while (q >= 0) {
            const RunNode& rq = nd[q];
            if (rq.hi < ra.lo) {
                q = NextOnLine(nd, q);
                continue;
            }
            if (rq.lo <= ra.hi) {
                if (firstFound) {
                    ra.*first = q;
                    ra.*count = 0;
                    firstFound = false;
                }
                ++(ra.*count);
            }
            // q may also overlap the next run of line k.
            if (rq.hi >= ra.hi) break;
            q = NextOnLine(nd, q);
        }
    }
    return 0;
}

int32_t CConnTree::MeasureGap(int32_t a, int32_t b, int32_t& thickness, int32_t& uncovered) {
    if (a < 0 || b < 0 || a >= nextFree || b >= nextFree) return 0;
    const int32_t ta = RunLine(nodes[static_cast<size_t>(a)]);
    const int32_t tb = RunLine(nodes[static_cast<size_t>(b)]);
    if (ta > tb) return MeasureGapUp(a, b, thickness, uncovered);
    if (ta < tb) return MeasureGapDown(a, b, thickness, uncovered);
    return 0;
}

int32_t CConnTree::MeasureGapUp(int32_t a, int32_t b, int32_t& thickness, int32_t& uncovered) {
    const RunNode* nd = nodes.data();
    const int32_t ta = RunLine(nd[a]);
    const int32_t tb = RunLine(nd[b]);
    FrontierLists fl;
    thickness = 1;
    uncovered = ta - tb;
    if (!fl.Set(direction == 1 ? bottom - top + 1 : right - left + 1)) return 0;
    int32_t* f = fl.f;
    int32_t* n = fl.n;
    int32_t fn = 1;
    int32_t minStart = 0;
    int32_t maxEnd = -1;
    f[0] = a;
    // Phase 1: from a towards smaller t, as far as the ink goes or down to tb.
    for (int32_t line = ta;;) {
        const int32_t nn = Expand(nd, f, fn, n, fl.cap, true, minStart, maxEnd);
        for (int32_t i = 0; i < fn; ++i) uncovered = std::min(uncovered, RunLine(nd[f[i]]) - tb);
        if (nn <= 0) break;
        std::swap(f, n);
        fn = nn;
        if (maxEnd != -1) thickness = std::max(thickness, maxEnd - minStart + 1);
        --line;
        if (line <= tb) break;
    }
    if (Contains(f, fn, b)) return 1;
    // Phase 2: from b towards larger t, up to the line before a's farthest reach.
    const int32_t limit = tb + uncovered - 1;
    if (tb > limit) return 0;
    f[0] = b;
    fn = 1;
    for (int32_t line = tb;;) {
        const int32_t nn = Expand(nd, f, fn, n, fl.cap, false, minStart, maxEnd);
        for (int32_t i = 0; i < fn; ++i) uncovered = std::min(uncovered, limit - RunLine(nd[f[i]]));
        if (nn <= 0) return 0;
        std::swap(f, n);
        fn = nn;
        if (maxEnd != -1) thickness = std::max(thickness, maxEnd - minStart + 1);
        ++line;
        if (line > limit) return 0;
    }
}

int32_t CConnTree::MeasureGapDown(int32_t a, int32_t b, int32_t& thickness, int32_t& uncovered) {
    const RunNode* nd = nodes.data();
    const int32_t ta = RunLine(nd[a]);
    const int32_t tb = RunLine(nd[b]);
    FrontierLists fl;
    thickness = 1;
    uncovered = tb - ta;
    if (!fl.Set(direction == 1 ? bottom - top + 1 : right - left + 1)) return 0;
    int32_t* f = fl.f;
    int32_t* n = fl.n;
    int32_t fn = 1;
    int32_t minStart = 0;
    int32_t maxEnd = -1;
    f[0] = a;
    for (int32_t line = ta;;) {
        const int32_t nn = Expand(nd, f, fn, n, fl.cap, false, minStart, maxEnd);
        for (int32_t i = 0; i < fn; ++i) uncovered = std::min(uncovered, tb - RunLine(nd[f[i]]));
        if (nn <= 0) break;
        std::swap(f, n);
        fn = nn;
        // This direction updates the thickness only for a positive greatest end.
        if (maxEnd > 0) thickness = std::max(thickness, maxEnd - minStart + 1);
        ++line;
        if (line >= tb) break;
    }
    if (Contains(f, fn, b)) return 1;
    const int32_t limit = tb - uncovered + 1;
    if (tb < limit) return 0;
    f[0] = b;
    fn = 1;
    for (int32_t line = tb;;) {
        const int32_t nn = Expand(nd, f, fn, n, fl.cap, true, minStart, maxEnd);
        for (int32_t i = 0; i < fn; ++i) uncovered = std::min(uncovered, RunLine(nd[f[i]]) - limit);
        if (nn <= 0) return 0;
        std::swap(f, n);
        fn = nn;
        if (maxEnd > 0) thickness = std::max(thickness, maxEnd - minStart + 1);
        --line;
        if (line < limit) return 0;
    }
}

template <class IsMarked, class Mark>
int32_t CConnTree::Walk(ComponentBox& box, int32_t origin, IsMarked isMarked, Mark mark,
                        std::vector<int32_t>& stack, int64_t* pixelSum, int32_t maxExtent) {
    const RunNode* nd = nodes.data();
    const RunNode& o = nd[origin];
    box.originRun = origin;
    box.tMin = RunLine(o);
    box.tMax = RunLine(o);
    box.cMin = o.lo;
    box.cMax = o.hi;
    box.pixelCount = 0;
    const auto tooWide = [&box, maxExtent]() {
        return int64_t{box.tMax} - box.tMin >= maxExtent || int64_t{box.cMax} - box.cMin >= maxExtent;
    };
    if (tooWide()) return 1;
    // Two entries a node: the node, and how far along its neighbour lists (up, then
    // down) the walk has looked. Neighbours passed over were marked, and marks stay,
    // so each look goes on from there and picks what a look from the start would.
    const size_t need = 2 * static_cast<size_t>(nextFree);
    if (stack.size() < need) {
        if (!TryResize(stack, need)) return -1;
    }
    int32_t* st = stack.data();
    int32_t depth = 0;
    int64_t pixels = 0;
    st[0] = origin;
    st[1] = 0;
    depth = 1;
    mark(origin);
    while (depth > 0) {
        int32_t* top = st + 2 * static_cast<size_t>(depth - 1);
        const RunNode& cur = nd[top[0]];
        int32_t pick = -1;
        int32_t seen = top[1];
        // Neighbour lists are consecutive nodes of one line.
        for (; seen < cur.upCount; ++seen) {
            const int32_t q = cur.upFirst + seen;
            if (!isMarked(q)) {
                pick = q;
                ++seen;
                break;
            }
        }
        if (pick < 0) {
            for (; seen < cur.upCount + cur.downCount; ++seen) {
                const int32_t q = cur.downFirst + (seen - cur.upCount);
                if (!isMarked(q)) {
                    pick = q;
                    ++seen;
                    break;
                }
            }
        }
        if (pick < 0) {
            --depth;
            continue;
        }
        top[1] = seen;
        const RunNode& r = nd[pick];
        const int32_t t = RunLine(r);
        if (t < box.tMin) box.tMin = t;
        else if (t > box.tMax) box.tMax = t;
        if (r.lo < box.cMin) box.cMin = r.lo;
        if (r.hi > box.cMax) box.cMax = r.hi;
        pixels += r.end - r.start + 1;
        mark(pick);
        st[2 * static_cast<size_t>(depth)] = pick;
        st[2 * static_cast<size_t>(depth) + 1] = 0;
        ++depth;
        if (tooWide()) {
            box.pixelCount = SaturatedCount(pixels);
            return 1;
        }
    }
    box.pixelCount = SaturatedCount(pixels);
    if (pixelSum != nullptr) *pixelSum = pixels;
    return 0;
}

int32_t CConnTree::WalkComponent(ComponentBox& box, int32_t origin, uint8_t* marks) {
    if (origin < 0 || origin >= nextFree || marks == nullptr) return -1;
    return Walk(
        box, origin, [marks](int32_t i) { return marks[i] != 0; }, [marks](int32_t i) { marks[i] = 1; },
        SharedState().walkStack);
}

int32_t CConnTree::LabelComponents() {
    if (nextFree <= 0) return -1;
    std::vector<ComponentBox>().swap(components);
    componentCount = 0;
    std::vector<uint8_t> marks;
    if (!TryResize(marks, static_cast<size_t>(nextFree))) return -1;
    visited.swap(marks);
    bool allOrdered = true;
    for (int32_t k = 0; k < lineCount && allOrdered; ++k)
        allOrdered = lineHeads[static_cast<size_t>(k)] < 0 || lineOrdered[static_cast<size_t>(k)] != 0;
    if (allOrdered) {
        std::vector<ComponentBox> exact;
        const int32_t joined = LabelBySetJoins(exact);
        if (joined < 0) return -1;
        if (joined == 0) {
            std::fill(visited.begin(), visited.end(), uint8_t{1});
            components.swap(exact);
            componentCount = static_cast<int32_t>(components.size());
            return 0;
        }
        // A box too wide for the walks: they fail on it, and say so as they do.
    }
    std::vector<ComponentBox> boxes;
    // Room for boxes is added in blocks of at least 1000.
    if (!TryReserve(boxes, 1000)) return -1;
    // The walks of WalkComponent, with the thread's stack looked up once.
    std::vector<int32_t>& stack = SharedState().walkStack;
    uint8_t* seen = visited.data();
    for (int32_t j = 0; j < nextFree; ++j) {
        if (seen[j] != 0) continue;
        if (boxes.size() == boxes.capacity()) {
            if (!TryReserve(boxes, boxes.size() + std::max<size_t>(1000, boxes.size()))) return -1;
        }
        ComponentBox box{};
        const int32_t status = Walk(
            box, j, [seen](int32_t i) { return seen[i] != 0; }, [seen](int32_t i) { seen[i] = 1; }, stack);
        if (status != 0) return -2;
        boxes.push_back(box);
    }
    // Shrink to the exact count.
    std::vector<ComponentBox> exact;
    if (!TryReserve(exact, boxes.size())) return -1;
    exact.assign(boxes.begin(), boxes.end());
    components.swap(exact);
    componentCount = static_cast<int32_t>(components.size());
    return 0;
}

int32_t CConnTree::LabelBySetJoins(std::vector<ComponentBox>& boxes) {
    std::vector<int32_t> set;
    if (!TryResize(set, static_cast<size_t>(nextFree))) return -1;
    int32_t* up = set.data();
    const RunNode* nd = nodes.data();
    // Each set's root is its least node, and every other node points to a smaller
    // one: joining two sets hangs the larger root under the smaller.
    for (int32_t i = 0; i < nextFree; ++i) up[i] = i;
    const auto root = [up](int32_t i) {
        while (up[i] != i) {
            up[i] = up[up[i]];
            i = up[i];
        }
        return i;
    };
    int32_t roots = nextFree;
    for (int32_t i = 0; i < nextFree; ++i) {
        const RunNode& r = nd[i];
        for (int32_t q = r.upFirst, end = r.upFirst + r.upCount; q < end; ++q) {
            const int32_t a = root(i);
            const int32_t b = root(q);
            if (a == b) continue;
            up[std::max(a, b)] = std::min(a, b);
            --roots;
        }
    }
    std::vector<int64_t> pixels;
    if (!TryResize(boxes, static_cast<size_t>(roots)) || !TryResize(pixels, static_cast<size_t>(roots))) return -1;
    // In node order each root takes the next box, and every other node the box of
    // the smaller node it points to, already numbered; `up` then holds box numbers.
    int32_t count = 0;
    for (int32_t i = 0; i < nextFree; ++i) {
        const RunNode& r = nd[i];
        const int32_t t = RunLine(r);
        if (up[i] == i) {
            up[i] = count;
            boxes[static_cast<size_t>(count)] = ComponentBox{i, 0, t, r.lo, t, r.hi};
            ++count;
            continue;
        }
        const int32_t id = up[up[i]];
        up[i] = id;
        ComponentBox& b = boxes[static_cast<size_t>(id)];
        b.tMin = std::min(b.tMin, t);
        b.tMax = std::max(b.tMax, t);
        b.cMin = std::min(b.cMin, r.lo);
        b.cMax = std::max(b.cMax, r.hi);
        pixels[static_cast<size_t>(id)] += r.end - r.start + 1;
    }
    for (int32_t k = 0; k < count; ++k) {
        ComponentBox& b = boxes[static_cast<size_t>(k)];
        b.pixelCount = SaturatedCount(pixels[static_cast<size_t>(k)]);
        if (int64_t{b.tMax} - b.tMin >= kLineMask || int64_t{b.cMax} - b.cMin >= kLineMask) return 1;
    }
    return 0;
}

void CConnTree::ReleaseComponentBoxes() {
    std::vector<uint8_t>().swap(visited);
    std::vector<ComponentBox>().swap(components);
    componentCount = 0;
}

int32_t CConnTree::LabelNodes() {
    std::vector<int32_t> labels;
    if (!TryResize(labels, static_cast<size_t>(nextFree))) return -1;
    std::fill(labels.begin(), labels.end(), -1);
    std::vector<NodeComponent> boxes;
    int32_t* lab = labels.data();
    std::vector<int32_t>& stack = SharedState().walkStack;
    for (int32_t j = 0; j < nextFree; ++j) {
        if (lab[j] >= 0) continue;
        const int32_t id = static_cast<int32_t>(boxes.size());
        ComponentBox box{};
        int64_t pixels = 0;
        const int32_t status = Walk(
            box, j, [lab](int32_t i) { return lab[i] >= 0; }, [lab, id](int32_t i) { lab[i] = id; }, stack, &pixels);
        if (status != 0) return -1;
        const RunNode& o = nodes[static_cast<size_t>(j)];
        if (boxes.size() == boxes.capacity() && !TryReserve(boxes, boxes.size() + std::max<size_t>(1000, boxes.size())))
            return -1;
        boxes.push_back({pixels + (o.end - o.start + 1), box.tMin, box.cMin, box.tMax, box.cMax});
    }
    nodeComponent.swap(labels);
    nodeComponents.swap(boxes);
    return 0;
}

int32_t CConnTree::ComponentOf(ComponentBox& box, int32_t run) {
    if (run < 0 || run >= nextFree) return -1;
    if (nodeComponent.size() != static_cast<size_t>(nextFree) && LabelNodes() != 0) return -1;
    const NodeComponent& c = nodeComponents[static_cast<size_t>(nodeComponent[static_cast<size_t>(run)])];
    const RunNode& r = nodes[static_cast<size_t>(run)];
    box.originRun = run;
    box.pixelCount = SaturatedCount(c.pixels - (r.end - r.start + 1));
    box.tMin = c.tMin;
    box.cMin = c.cMin;
    box.tMax = c.tMax;
    box.cMax = c.cMax;
    return 0;
}

int32_t CConnTree::ComponentWithin(ComponentBox& box, int32_t run, int32_t maxExtent) {
    if (run < 0 || run >= nextFree) return -1;
    if (nodeComponent.size() == static_cast<size_t>(nextFree)) {
        // The labels are current: the answer costs no walk.
        if (ComponentOf(box, run) != 0) return -1;
        return int64_t{box.tMax} - box.tMin >= maxExtent || int64_t{box.cMax} - box.cMin >= maxExtent ? 1 : 0;
    }
    ExtractorShared& shared = SharedState();
    std::vector<uint32_t>& walkMarks = shared.walkMarks;
    if (walkMarks.size() < static_cast<size_t>(nextFree)) {
        if (!TryResize(walkMarks, static_cast<size_t>(nextFree))) return -1;
    }
    if (++shared.walkStamp == 0) {
        // The stamp wrapped: old marks could equal the new stamp.
        std::fill(walkMarks.begin(), walkMarks.end(), 0u);
        shared.walkStamp = 1;
    }
    uint32_t* marks = walkMarks.data();
    const uint32_t stamp = shared.walkStamp;
    return Walk(
        box, run, [marks, stamp](int32_t i) { return marks[i] == stamp; },
        [marks, stamp](int32_t i) { marks[i] = stamp; }, shared.walkStack, nullptr, maxExtent);
}
