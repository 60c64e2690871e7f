// The run tree: overlap links, order independence, pool growth and its failure,
// the gap measure in both directions, and the component walks.
#include <algorithm>
#include <map>
#include <random>
#include <tuple>

#include <gtest/gtest.h>

#include "alloc_failure.h"
#include "dirline/conn_tree.h"

namespace {

ScanRun Seg(int32_t lo, int32_t hi) { return ScanRun{0, lo, hi, lo, hi, 255, 0}; }

// A tree over columns 0 .. lines - 1 and rows 0 .. cross - 1.
std::unique_ptr<CConnTree> MakeTree(int32_t lines, int32_t cross) {
    auto tree = std::make_unique<CConnTree>();
    tree->direction = 1;
    EXPECT_EQ(tree->Init(0, 0, lines - 1, cross - 1), 1);
    return tree;
}

void Add(CConnTree& tree, int32_t t, std::vector<ScanRun> runs) {
    for (ScanRun& r : runs) r.line = t;
    ASSERT_EQ(tree.AddLine(runs.data(), static_cast<int32_t>(runs.size()), t), 0);
}

// A tree of `lines` scan lines of random runs in columns 0 .. cross - 1, of 1 to
// maxLength pixels, about two in three of the places taken, 1 to maxGap white
// pixels apart; with `jitter` a run's outer start reaches up to two columns
// before its core.
std::unique_ptr<CConnTree> RandomTree(std::mt19937& rng, int32_t lines, int32_t cross, int32_t maxLength,
                                      int32_t maxGap, bool jitter) {
    auto tree = MakeTree(lines, cross);
    for (int32_t t = 0; t < lines; ++t) {
        std::vector<ScanRun> runs;
        for (int32_t c = static_cast<int32_t>(rng() % 3); c < cross - 2;) {
            const int32_t len = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(maxLength));
            if (rng() % 3 != 0) runs.push_back(Seg(c, std::min(c + len - 1, cross - 1)));
            c += len + 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(maxGap));
        }
        if (jitter)
            for (ScanRun& r : runs) r.start = std::max(0, r.lo - static_cast<int32_t>(rng() % 3));
        Add(*tree, t, runs);
    }
    return tree;
}

// Node of the i-th run of scan line t.
int32_t NodeAt(const CConnTree& tree, int32_t t, int32_t i) {
    int32_t n = tree.lineHeads[static_cast<size_t>(t - tree.firstLine)];
    while (i-- > 0 && n >= 0) n = NextOnLine(tree.nodes.data(), n);
    return n;
}

// A bar of runs lo..hi on the scan lines t0 .. t1.
void Bar(CConnTree& tree, int32_t t0, int32_t t1, int32_t lo, int32_t hi) {
    for (int32_t t = t0; t <= t1; ++t) Add(tree, t, {Seg(lo, hi)});
}

// The links of a tree by position (line, index in line), independent of node numbers.
using Pos = std::pair<int32_t, int32_t>;
std::map<Pos, std::tuple<int32_t, Pos, int32_t, Pos>> LinksByPosition(const CConnTree& tree) {
    std::map<int32_t, Pos> pos;
    for (int32_t k = 0; k < tree.lineCount; ++k) {
        int32_t i = 0;
        for (int32_t n = tree.lineHeads[static_cast<size_t>(k)]; n >= 0; n = NextOnLine(tree.nodes.data(), n))
            pos[n] = {k, i++};
    }
    std::map<Pos, std::tuple<int32_t, Pos, int32_t, Pos>> out;
    for (const auto& [n, p] : pos) {
        const RunNode& r = tree.nodes[static_cast<size_t>(n)];
        const Pos up = r.upCount > 0 ? pos[r.upFirst] : Pos{-1, -1};
        const Pos down = r.downCount > 0 ? pos[r.downFirst] : Pos{-1, -1};
        out[p] = {r.upCount, up, r.downCount, down};
    }
    return out;
}

}  // namespace

TEST(ConnTree, InitAndAddLineBounds) {
    CConnTree tree;
    tree.direction = 1;
    EXPECT_EQ(tree.Init(5, 0, 4, 10), 0);   // inverted
    EXPECT_EQ(tree.Init(0, 10, 5, 9), 0);   // inverted
    tree.direction = 2;
    EXPECT_EQ(tree.Init(0, 0, 5, 5), 0);    // no such direction
    tree.direction = 0;
    ASSERT_EQ(tree.Init(3, 20, 40, 29), 1);
    EXPECT_EQ(tree.firstLine, 20);          // rows are the scan lines
    EXPECT_EQ(tree.lineCount, 10);
    EXPECT_EQ(tree.capacity, 5000);
    EXPECT_EQ(tree.nextFree, 0);
    EXPECT_TRUE(std::all_of(tree.lineHeads.begin(), tree.lineHeads.end(), [](int32_t h) { return h == -2; }));
    ScanRun r = Seg(5, 6);
    EXPECT_EQ(tree.AddLine(&r, 1, 19), -1);
    EXPECT_EQ(tree.AddLine(&r, 1, 30), -1);
    EXPECT_EQ(tree.AddLine(&r, 0, 21), 0);
    EXPECT_EQ(tree.lineHeads[1], -1);
    EXPECT_EQ(tree.FirstRunLine(), 0x1FFFFFFF);
    r.line = 24;
    EXPECT_EQ(tree.AddLine(&r, 1, 24), 0);
    EXPECT_EQ(tree.FirstRunLine(), 24);
    EXPECT_EQ(tree.nextFree, 1);
    EXPECT_TRUE(IsLastOnLine(tree.nodes[0]));
    EXPECT_EQ(RunLine(tree.nodes[0]), 24);
}

TEST(ConnTree, OverlapNeedsOneSharedCoordinate) {
    struct Case {
        const char* name;
        ScanRun a, b;
        bool linked;
    };
    const Case cases[] = {
        {"share coordinate 9", Seg(5, 9), Seg(9, 12), true},
        {"touch only diagonally", Seg(5, 9), Seg(10, 12), false},
        {"contained", Seg(5, 20), Seg(9, 12), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = MakeTree(20, 30);
        Add(*tree, 10, {c.a});
        Add(*tree, 11, {c.b});
        const RunNode& a = tree->nodes[0];
        const RunNode& b = tree->nodes[1];
        EXPECT_EQ(a.downCount, c.linked ? 1 : 0);
        EXPECT_EQ(a.downFirst, c.linked ? 1 : -1);
        EXPECT_EQ(b.upCount, c.linked ? 1 : 0);
        EXPECT_EQ(b.upFirst, c.linked ? 0 : -1);
    }
}

TEST(ConnTree, OneRunOverThreeRuns) {
    auto tree = MakeTree(10, 40);
    Add(*tree, 3, {Seg(0, 2), Seg(5, 7), Seg(10, 12), Seg(30, 33)});
    Add(*tree, 4, {Seg(1, 11)});
    const RunNode& wide = tree->nodes[4];
    EXPECT_EQ(wide.upCount, 3);
    EXPECT_EQ(wide.upFirst, 0);  // the one with the smallest cross coordinate
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tree->nodes[static_cast<size_t>(i)].downCount, 1);
        EXPECT_EQ(tree->nodes[static_cast<size_t>(i)].downFirst, 4);
    }
    EXPECT_EQ(tree->nodes[3].downCount, 0);
}

TEST(ConnTree, LinksDoNotDependOnTheOrderOfLines) {
    std::mt19937 rng(5);
    const int32_t lines = 40;
    std::vector<std::vector<ScanRun>> runs(lines);
    for (int32_t t = 0; t < lines; ++t) {
        int32_t c = static_cast<int32_t>(rng() % 4);
        while (true) {
            const int32_t len = 1 + static_cast<int32_t>(rng() % 6);
            if (c + len > 60) break;
            if (rng() % 5 != 0) runs[static_cast<size_t>(t)].push_back(Seg(c, c + len - 1));
            c += len + 1 + static_cast<int32_t>(rng() % 4);
        }
    }
    auto build = [&](std::vector<int32_t> order) {
        auto tree = MakeTree(lines, 64);
        for (int32_t t : order) Add(*tree, t, runs[static_cast<size_t>(t)]);
        return LinksByPosition(*tree);
    };
    std::vector<int32_t> up(lines);
    for (int32_t t = 0; t < lines; ++t) up[static_cast<size_t>(t)] = t;
    std::vector<int32_t> down(up.rbegin(), up.rend());
    std::vector<int32_t> shuffled = up;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    const auto reference = build(up);
    EXPECT_EQ(build(down), reference);
    EXPECT_EQ(build(shuffled), reference);
}

TEST(ConnTree, LinksOfOverlappingCoresDoNotDependOnTheOrderOfLines) {
    // Cores that overlap or come out of order (as profile valleys may give them)
    // are linked the general way; in order and in reverse the links agree.
    std::mt19937 rng(41);
    const int32_t lines = 30;
    std::vector<std::vector<ScanRun>> runs(lines);
    for (int32_t t = 0; t < lines; ++t) {
        for (int32_t c = static_cast<int32_t>(rng() % 4); c < 55; c += 2 + static_cast<int32_t>(rng() % 5)) {
            // Every third line gets one core reaching back over the one before.
            const int32_t back = t % 3 == 0 && rng() % 4 == 0 ? 3 : 0;
            runs[static_cast<size_t>(t)].push_back(Seg(std::max(0, c - back), c + static_cast<int32_t>(rng() % 4)));
        }
    }
    auto build = [&](bool reverse) {
        auto tree = MakeTree(lines, 64);
        for (int32_t i = 0; i < lines; ++i) {
            const int32_t t = reverse ? lines - 1 - i : i;
            Add(*tree, t, runs[static_cast<size_t>(t)]);
        }
        return LinksByPosition(*tree);
    };
    EXPECT_EQ(build(false), build(true));
}

TEST(ConnTree, PoolGrowsInBlocksOf5000) {
    auto tree = MakeTree(130, 200);
    std::vector<ScanRun> line;
    for (int32_t i = 0; i < 100; ++i) line.push_back(Seg(2 * i, 2 * i));
    for (int32_t t = 0; t < 120; ++t) Add(*tree, t, line);
    EXPECT_EQ(tree->nextFree, 12000);
    EXPECT_EQ(tree->capacity, 15000);
    for (int32_t t = 1; t < 120; ++t) {
        const int32_t n = NodeAt(*tree, t, 57);
        EXPECT_EQ(tree->nodes[static_cast<size_t>(n)].upCount, 1);
        EXPECT_EQ(tree->nodes[static_cast<size_t>(n)].upFirst, NodeAt(*tree, t - 1, 57));
        EXPECT_EQ(RunLine(tree->nodes[static_cast<size_t>(n)]), t);
    }
    // Each line's runs occupy consecutive nodes in finder order.
    EXPECT_EQ(NodeAt(*tree, 49, 99), 4999);
    EXPECT_EQ(NodeAt(*tree, 50, 0), 5000);
}

TEST(ConnTree, PoolThatCannotGrowFailsTheLine) {
    auto tree = MakeTree(130, 200);
    std::vector<ScanRun> line;
    for (int32_t i = 0; i < 100; ++i) line.push_back(Seg(2 * i, 2 * i));
    for (int32_t t = 0; t < 49; ++t) Add(*tree, t, line);
    for (ScanRun& r : line) r.line = 49;
    {
        alloc_failure::Scope scope;
        // The second block needs more than the first; refuse it.
        alloc_failure::FailAtLeast(5001 * sizeof(RunNode));
        // The line's last run takes the pool's last node, and the pool cannot grow.
        EXPECT_EQ(tree->AddLine(line.data(), 100, 49), -1);
    }
    EXPECT_EQ(tree->lineHeads[49], -2);  // not added
    EXPECT_EQ(tree->nextFree, 4900);
    EXPECT_EQ(tree->capacity, 5000);
    EXPECT_EQ(tree->AddLine(line.data(), 100, 49), 0);
    EXPECT_EQ(tree->capacity, 10000);
    const int32_t n = NodeAt(*tree, 49, 3);
    EXPECT_EQ(tree->nodes[static_cast<size_t>(n)].upFirst, NodeAt(*tree, 48, 3));
}

TEST(ConnTree, GapWithinOneBarIsBridged) {
    auto tree = MakeTree(30, 40);
    Bar(*tree, 0, 19, 10, 12);
    int32_t thick = 0;
    int32_t uncovered = 0;
    const int32_t a = NodeAt(*tree, 2, 0);
    const int32_t b = NodeAt(*tree, 7, 0);
    EXPECT_EQ(tree->MeasureGap(a, b, thick, uncovered), 1);
    EXPECT_EQ(thick, 3);
    EXPECT_EQ(tree->MeasureGap(b, a, thick, uncovered), 1);
    EXPECT_EQ(thick, 3);
}

TEST(ConnTree, GapThicknessCountsExpandedFrontiers) {
    auto tree = MakeTree(30, 40);
    for (int32_t t = 0; t < 10; ++t) Add(*tree, t, {t == 4 ? Seg(8, 14) : Seg(10, 12)});
    int32_t thick = 0;
    int32_t uncovered = 0;
    EXPECT_EQ(tree->MeasureGap(NodeAt(*tree, 0, 0), NodeAt(*tree, 9, 0), thick, uncovered), 1);
    EXPECT_EQ(thick, 7);  // the bulge on line 4 was expanded to line 5
    EXPECT_EQ(tree->MeasureGap(NodeAt(*tree, 9, 0), NodeAt(*tree, 0, 0), thick, uncovered), 1);
    EXPECT_EQ(thick, 7);
}

TEST(ConnTree, GapBetweenSeparateBars) {
    auto tree = MakeTree(30, 40);
    Bar(*tree, 0, 5, 10, 12);
    Bar(*tree, 9, 14, 10, 12);  // lines 6, 7 and 8 are empty
    for (int32_t t = 6; t <= 8; ++t) ASSERT_EQ(tree->AddLine(nullptr, 0, t), 0);
    int32_t thick = -5;
    int32_t uncovered = -5;
    EXPECT_EQ(tree->MeasureGap(NodeAt(*tree, 5, 0), NodeAt(*tree, 9, 0), thick, uncovered), 0);
    EXPECT_EQ(uncovered, 3);
    EXPECT_EQ(thick, 1);
    EXPECT_EQ(tree->MeasureGap(NodeAt(*tree, 9, 0), NodeAt(*tree, 5, 0), thick, uncovered), 0);
    EXPECT_EQ(uncovered, 3);
    // From farther inside the bars the reaches are the same.
    EXPECT_EQ(tree->MeasureGap(NodeAt(*tree, 1, 0), NodeAt(*tree, 13, 0), thick, uncovered), 0);
    EXPECT_EQ(uncovered, 3);
    EXPECT_EQ(thick, 3);
}

TEST(ConnTree, GapOnOneScanLineLeavesTheOutputs) {
    auto tree = MakeTree(30, 40);
    Add(*tree, 4, {Seg(1, 2), Seg(8, 9)});
    int32_t thick = 77;
    int32_t uncovered = 88;
    EXPECT_EQ(tree->MeasureGap(NodeAt(*tree, 4, 0), NodeAt(*tree, 4, 1), thick, uncovered), 0);
    EXPECT_EQ(thick, 77);
    EXPECT_EQ(uncovered, 88);
}

TEST(ConnTree, GapFrontiersStayFreeOfRepeats) {
    // Two runs of line 1 share the middle run of line 0 as up-neighbour; the walk up
    // from a wide run on line 2 must still reach b on line 0 exactly once.
    auto tree = MakeTree(10, 40);
    Add(*tree, 0, {Seg(0, 1), Seg(4, 12), Seg(20, 22)});
    Add(*tree, 1, {Seg(0, 5), Seg(10, 21)});
    Add(*tree, 2, {Seg(0, 30)});
    int32_t thick = 0;
    int32_t uncovered = 0;
    EXPECT_EQ(tree->MeasureGap(NodeAt(*tree, 2, 0), NodeAt(*tree, 0, 2), thick, uncovered), 1);
    EXPECT_EQ(thick, 31);
}

TEST(ConnTree, ComponentsAndTheirBoxes) {
    auto tree = MakeTree(30, 40);
    EXPECT_EQ(tree->LabelComponents(), -1);  // no runs yet
    // An L: a bar on lines 2..6 at rows 3..4 with a foot on line 6 down to row 12.
    for (int32_t t = 2; t <= 5; ++t) Add(*tree, t, {Seg(3, 4)});
    Add(*tree, 6, {Seg(3, 12), Seg(20, 20)});
    // A dot.
    Add(*tree, 9, {Seg(30, 30)});
    ASSERT_EQ(tree->LabelComponents(), 0);
    ASSERT_EQ(tree->componentCount, 3);
    const ComponentBox& l = tree->components[0];
    EXPECT_EQ(l.originRun, 0);
    EXPECT_EQ(l.tMin, 2);
    EXPECT_EQ(l.tMax, 6);
    EXPECT_EQ(l.cMin, 3);
    EXPECT_EQ(l.cMax, 12);
    EXPECT_EQ(l.pixelCount, 3 * 2 + 10);  // the origin run is not counted
    for (int32_t i = 1; i < 3; ++i) {
        EXPECT_EQ(tree->components[static_cast<size_t>(i)].pixelCount, 0);  // a single run
    }
    EXPECT_EQ(tree->components[2].tMin, 9);
    // ComponentOf from any run of the L gives its box, and leaves `visited` alone.
    const std::vector<uint8_t> before = tree->visited;
    ComponentBox box{};
    ASSERT_EQ(tree->ComponentOf(box, NodeAt(*tree, 6, 0)), 0);
    EXPECT_EQ(box.tMin, 2);
    EXPECT_EQ(box.tMax, 6);
    EXPECT_EQ(box.cMin, 3);
    EXPECT_EQ(box.cMax, 12);
    EXPECT_EQ(box.pixelCount, 4 * 2);
    EXPECT_EQ(tree->visited, before);
    ASSERT_EQ(tree->ComponentOf(box, NodeAt(*tree, 6, 0)), 0);  // fresh marks each time
    EXPECT_EQ(box.pixelCount, 8);
    EXPECT_EQ(tree->ComponentOf(box, 999), -1);
}

TEST(ConnTree, ComponentMarksThatCannotBeAllocated) {
    auto tree = MakeTree(30, 40);
    Bar(*tree, 0, 9, 1, 3);
    ComponentBox box{};
    alloc_failure::Scope scope;
    alloc_failure::FailNth(0);
    EXPECT_EQ(tree->ComponentOf(box, 0), -1);
    alloc_failure::FailNth(0);
    EXPECT_EQ(tree->LabelComponents(), -1);
}

TEST(ConnTree, ComponentOfMatchesAFreshWalkFromEveryRun) {
    // Random ink in a strip: ComponentOf must give, for every run, the box of a
    // walk from that run with marks of its own.
    std::mt19937 rng(17);
    auto tree = RandomTree(rng, 120, 80, 5, 6, true);
    for (int32_t n = 0; n < tree->nextFree; ++n) {
        std::vector<uint8_t> marks(static_cast<size_t>(tree->nextFree), 0);
        ComponentBox walked{};
        ASSERT_EQ(tree->WalkComponent(walked, n, marks.data()), 0);
        ComponentBox box{};
        ASSERT_EQ(tree->ComponentOf(box, n), 0);
        ASSERT_EQ(std::tie(box.originRun, box.pixelCount, box.tMin, box.cMin, box.tMax, box.cMax),
                  std::tie(walked.originRun, walked.pixelCount, walked.tMin, walked.cMin, walked.tMax, walked.cMax))
            << "run " << n;
    }
}

TEST(ConnTree, LabelledComponentsAreTheWalksFromEachRunNotYetReached) {
    // Random trees, with and without outer starts beyond the cores: the labelled
    // components are, in order, the walks from each run that no earlier walk reached.
    for (uint32_t seed : {3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto tree = RandomTree(rng, 70 + 10 * static_cast<int32_t>(seed), 60, 2 + static_cast<int32_t>(seed),
                               2 + static_cast<int32_t>(seed % 3), seed % 2 == 0);
        std::vector<ComponentBox> walks;
        std::vector<uint8_t> marks(static_cast<size_t>(tree->nextFree), 0);
        for (int32_t n = 0; n < tree->nextFree; ++n) {
            if (marks[static_cast<size_t>(n)] != 0) continue;
            ComponentBox box{};
            ASSERT_EQ(tree->WalkComponent(box, n, marks.data()), 0);
            walks.push_back(box);
        }
        ASSERT_EQ(tree->LabelComponents(), 0);
        ASSERT_EQ(tree->componentCount, static_cast<int32_t>(walks.size()));
        for (size_t k = 0; k < walks.size(); ++k) {
            const ComponentBox& a = tree->components[k];
            const ComponentBox& w = walks[k];
            ASSERT_EQ(std::tie(a.originRun, a.pixelCount, a.tMin, a.cMin, a.tMax, a.cMax),
                      std::tie(w.originRun, w.pixelCount, w.tMin, w.cMin, w.tMax, w.cMax))
                << "component " << k;
        }
        EXPECT_EQ(tree->visited, std::vector<uint8_t>(static_cast<size_t>(tree->nextFree), 1));
    }
}

TEST(ConnTree, ComponentWithinAnExtentAgreesWithComponentOf) {
    // Random ink: for every run and bound, the bounded walk stops (1) exactly when
    // the whole box spans more than the bound, and otherwise gives the whole box;
    // before the tree is labelled (a walk) and after (from the labels).
    std::mt19937 rng(29);
    auto tree = RandomTree(rng, 90, 70, 6, 5, false);
    for (bool labelled : {false, true}) {
        for (int32_t n = 0; n < tree->nextFree; ++n) {
            for (int32_t bound : {1, 3, 8, 20, 80}) {
                SCOPED_TRACE(testing::Message() << "run " << n << ", bound " << bound << ", labelled " << labelled);
                ComponentBox bounded{};
                const int32_t got = tree->ComponentWithin(bounded, n, bound);
                // The whole box: a walk with marks of its own, which leaves no labels.
                std::vector<uint8_t> marks(static_cast<size_t>(tree->nextFree), 0);
                ComponentBox whole{};
                ASSERT_EQ(tree->WalkComponent(whole, n, marks.data()), 0);
                const bool wide = whole.tMax - whole.tMin + 1 > bound || whole.cMax - whole.cMin + 1 > bound;
                ASSERT_EQ(got, wide ? 1 : 0);
                if (wide) continue;
                ASSERT_EQ(std::tie(bounded.originRun, bounded.pixelCount, bounded.tMin, bounded.cMin, bounded.tMax,
                                   bounded.cMax),
                          std::tie(whole.originRun, whole.pixelCount, whole.tMin, whole.cMin, whole.tMax, whole.cMax));
            }
        }
        ComponentBox any{};
        ASSERT_EQ(tree->ComponentOf(any, 0), 0);  // labels the tree for the second pass
    }
    ComponentBox box{};
    EXPECT_EQ(tree->ComponentWithin(box, -1, 10), -1);
    EXPECT_EQ(tree->ComponentWithin(box, tree->nextFree, 10), -1);
}

TEST(ConnTree, ComponentOfFollowsLinesAddedLater) {
    auto tree = MakeTree(20, 40);
    Bar(*tree, 0, 3, 5, 6);
    Bar(*tree, 5, 8, 5, 6);
    ComponentBox box{};
    ASSERT_EQ(tree->ComponentOf(box, 0), 0);
    EXPECT_EQ(box.tMax, 3);
    Add(*tree, 4, {Seg(5, 30)});  // joins the two bars
    ASSERT_EQ(tree->ComponentOf(box, 0), 0);
    EXPECT_EQ(box.tMax, 8);
    EXPECT_EQ(box.cMax, 30);
    EXPECT_EQ(box.pixelCount, 7 * 2 + 26);
}

namespace {

// The components as the walks give them: from each run, in node order, that no
// earlier walk reached.
std::vector<ComponentBox> WalksFromUnreachedRuns(CConnTree& tree) {
    std::vector<ComponentBox> walks;
    std::vector<uint8_t> marks(static_cast<size_t>(tree.nextFree), 0);
    for (int32_t n = 0; n < tree.nextFree; ++n) {
        if (marks[static_cast<size_t>(n)] != 0) continue;
        ComponentBox box{};
        EXPECT_EQ(tree.WalkComponent(box, n, marks.data()), 0);
        walks.push_back(box);
    }
    return walks;
}

struct LabelCase {
    const char* name;
    uint32_t seed;
    int32_t lines, cross, maxLength, maxGap;
    bool shuffled;     // lines added in a random order instead of one after another
    int32_t unordered; // this line gets two runs whose cores overlap (-1: none)
};

}  // namespace

TEST(ConnTree, LabelledComponentsEqualTheWalksOnOrderedAndUnorderedTrees) {
    // Trees whose lines are all ordered are labelled by joining sets in node order;
    // the others by the walks. Both must give the walks' components, in their order.
    const LabelCase cases[] = {
        {"ordered, dense", 11, 200, 120, 7, 2, false, -1},
        {"ordered, sparse", 12, 150, 90, 3, 6, false, -1},
        {"ordered, lines added out of order", 13, 120, 80, 6, 3, true, -1},
        {"one unordered line", 14, 120, 80, 6, 3, false, 40},
        {"one unordered line, added out of order", 15, 100, 70, 5, 2, true, 0},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(c.seed);
        auto tree = MakeTree(c.lines, c.cross);
        std::vector<int32_t> order(static_cast<size_t>(c.lines));
        for (int32_t t = 0; t < c.lines; ++t) order[static_cast<size_t>(t)] = t;
        if (c.shuffled) std::shuffle(order.begin(), order.end(), rng);
        for (int32_t t : order) {
            std::vector<ScanRun> runs;
            if (t == c.unordered) runs = {Seg(2, 30), Seg(10, 12), Seg(40, 45)};
            for (int32_t p = 50 + static_cast<int32_t>(rng() % 3); p < c.cross - 2;) {
                const int32_t len = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(c.maxLength));
                if (rng() % 3 != 0) runs.push_back(Seg(p, std::min(p + len - 1, c.cross - 1)));
                p += len + 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(c.maxGap));
            }
            if (t != c.unordered)
                for (int32_t p = 0; p < 48; p += 4) runs.insert(runs.begin() + p / 4, Seg(p, p + 1 + static_cast<int32_t>(rng() % 2)));
            Add(*tree, t, runs);
        }
        const std::vector<ComponentBox> walks = WalksFromUnreachedRuns(*tree);
        ASSERT_EQ(tree->LabelComponents(), 0);
        ASSERT_EQ(tree->componentCount, static_cast<int32_t>(walks.size()));
        EXPECT_GT(walks.size(), 20u);
        for (size_t k = 0; k < walks.size(); ++k) {
            const ComponentBox& a = tree->components[k];
            const ComponentBox& w = walks[k];
            ASSERT_EQ(std::tie(a.originRun, a.pixelCount, a.tMin, a.cMin, a.tMax, a.cMax),
                      std::tie(w.originRun, w.pixelCount, w.tMin, w.cMin, w.tMax, w.cMax))
                << "component " << k;
        }
        EXPECT_EQ(tree->visited, std::vector<uint8_t>(static_cast<size_t>(tree->nextFree), 1));
    }
}
