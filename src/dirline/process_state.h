// State that the extractors of one thread share: the capacity counters of the
// item, candidate and line arrays, and the scratch of chain fitting and of the gap
// measure. thread_local, so engines on different threads never share it, while on
// one thread it behaves as one process-wide store.
#pragma once

#include <cstdint>
#include <vector>

#include "dirline/conn_tree.h"

constexpr int32_t kItemCapacityStart = 5000;
constexpr int32_t kItemCapacityStep = 3000;
constexpr int32_t kCandidateCapacityStart = 1000;
constexpr int32_t kCandidateCapacityStep = 1000;
constexpr int32_t kLineCapacityStart = 50;
constexpr int32_t kLineCapacityStep = 50;

// Released node pools kept for reuse: enough for the strips of one extractor of
// a large page.
constexpr size_t kPoolStoreSize = 32;
// Chain fitting keeps five int32 per run in scratch for items of up to this many runs.
constexpr int32_t kFitScratchRuns = 5000;
// Each frontier list of the gap measure holds this many node indices.
constexpr int32_t kFrontierSize = 4000;

struct ExtractorShared {
    // Read and written by the item array growth (chain extraction); reset to the
    // start value whenever an extractor allocates a new item array.
    int32_t itemCapacity = kItemCapacityStart;
    // Read and written by candidate formation; never shrinks.
    int32_t candidateCapacity = kCandidateCapacityStart;
    // Read and written by line building; never shrinks.
    int32_t lineCapacity = kLineCapacityStart;
    // Pool storage released by run trees that reuse it (CConnTree::reusePool),
    // at most kPoolStoreSize of them. Read and written by CConnTree::Init and
    // CConnTree::Release.
    std::vector<RunNodePool> poolStore;
    // Scratch of FitItem.
    int32_t fitScratch[kFitScratchRuns * 5];
    // The two frontier lists of CConnTree::MeasureGap.
    int32_t frontierA[kFrontierSize];
    int32_t frontierB[kFrontierSize];
    // The depth-first stack of the component walks of every run tree, two entries
    // a node, sized for the largest tree walked.
    std::vector<int32_t> walkStack;
    // Marks of CConnTree::ComponentWithin for every tree: node i of the tree being
    // walked is marked when walkMarks[i] == walkStamp; each walk takes a new stamp,
    // so no walk clears the marks of the one before, in its tree or another.
    std::vector<uint32_t> walkMarks;
    uint32_t walkStamp = 0;
};

// The calling thread's shared extractor state.
ExtractorShared& SharedState();
// False before the first SharedState call of the thread and after its state was
// destroyed at thread exit.
bool SharedStateAlive();
