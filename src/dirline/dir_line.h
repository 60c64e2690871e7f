// The line extractor of one direction: cuts the rectangle into strips, scans each
// strip into runs and a run tree, extracts run chains, forms line candidates, and
// after the last strip builds the line set. Direction 1 finds horizontal lines
// (scan lines are columns), direction 0 vertical lines (scan lines are rows).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dirline/chain_item.h"
#include "dirline/conn_tree.h"
#include "dirline/dir_line_params.h"
#include "dirline/frame_line.h"
#include "dirline/line_options.h"
#include "dirline/scan_run.h"
#include "image/image_data.h"
#include "platform/object_base.h"
#include "platform/result_code.h"

struct ItemTable;
struct GapSearchIndex;
struct CandidateFit;
struct JoinSpan;
struct BestJoins;
class CTaskPool;

class CDirLine : public CObjectBase {
    QUILLET_DECLARE_CLASS(CDirLine)
public:
    CDirLine();
    ~CDirLine() override;
    CDirLine(const CDirLine&) = delete;
    CDirLine& operator=(const CDirLine&) = delete;

    // ---- driver ----
    int32_t SetParameters(int32_t dir, const DirLineParams& block);
    void SetDefaultParameters();
    // Finds the lines of this direction inside the inclusive rectangle.
    // Returns kOk; kExtractionFailed when no strip fits, kOutsideImage for a
    // rectangle outside the image, kNoMemory when the strip tables or trees cannot
    // be had, or the failure of a strip's scan.
    [[nodiscard]] ResultCode Detect(CRasterImage& image, int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Releases every result of the last detection.
    void Clear();
    // Strip whose chain extraction produced `item`, or -1.
    int32_t StripOfItem(int32_t item) const;
    // With a pool of several threads the strips of a detection are scanned on it
    // (when their scans do not paint the page). Not owned; null: one thread.
    CTaskPool* pool = nullptr;

    // ---- strip scanning ----
    // Rows first .. last of a column, all black.
    struct BlackSpan {
        int32_t from;
        int32_t to;
    };
    // Returns kOk, kStripTooDense when options.denseStripRuns dropped the strip (its
    // tree released), kBadArguments when the current strip has no tree, kNoMemory
    // when it cannot be built, kNoPixels for rows that cannot be read, kBadDepth for a depth other than 1, 8
    // or 24, kOutsideImage for a rectangle outside the image.
    [[nodiscard]] ResultCode ScanStrip(CRasterImage& image, int32_t left, int32_t top, int32_t right, int32_t bottom);
    // ScanStrip into `tree`, whatever strip is current; reads the extractor's
    // settings only, so that strips whose scan does not paint the page
    // (ScanPaintsImage) can be scanned at once on several threads.
    // With `paintedColumns` (the strip's columns kept by PaintBridges, and
    // `painted_` set) the scan paints nothing, so those strips too can run at once.
    // `spans`, given only while strips are scanned one after another on the page
    // itself, are the columns' black spans (see columnSpans).
    [[nodiscard]] ResultCode ScanStripInto(CConnTree& tree, CRasterImage& image, int32_t left, int32_t top,
                                           int32_t right, int32_t bottom, const std::vector<uint64_t>* paintedColumns,
                                           std::vector<BlackSpan>* spans) const;
    // Whether scanning `image` paints it: "RLS" bridging of 1-bit columns, which
    // later strips and the other direction then read.
    bool ScanPaintsImage(const CRasterImage& image) const;
    // What PaintBridges keeps for the scans of a page it painted: each strip's
    // columns as the scan would have transposed them, and the page as it was.
    struct PaintedStrips {
        std::vector<std::vector<uint64_t>> columns;
        const CRasterImage* unpainted = nullptr;
    };
    // Paints into `image` what the strips of a detection over the rectangle would
    // bridge when ScanPaintsImage, in strip order and without building trees, and
    // keeps each strip's columns in `keep`, so that the other direction can read
    // the page as it will be and the strips can then be scanned at once. Returns
    // kOk; kOutsideImage for a rectangle outside the image, kNoPixels for a page
    // without readable rows, kNoMemory without memory (nothing painted, nothing kept).
    [[nodiscard]] ResultCode PaintBridges(CRasterImage& image, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                          PaintedStrips& keep) const;
    // Set while a detection runs over a page PaintBridges painted (with `unpainted`
    // set): its strips read the kept columns. Not owned.
    const PaintedStrips* painted_ = nullptr;

    // ---- chain items ----
    // Cuts the current strip's tree into chain items, each fitted as it is stored.
    // Virtual for the golden tests, whose reference walks the tree's links.
    virtual int32_t ExtractChains();
    int32_t FitItem(ChainItem& item);

    // ---- candidates ----
    int32_t FormCandidates();
    int32_t EstimateSizes(int32_t isLastStrip);
    double ItemJoinCost(int32_t candidate, int32_t item, double bound);
    double JoinCost(const LineCandidate& a, const LineCandidate& b, double bound);
    int32_t JoinItem(int32_t candidate, int32_t item);
    int32_t JoinCandidates(LineCandidate& a, const LineCandidate& b);
    int32_t RemoveCandidate(int32_t index);
    int32_t CandidateOfItem(int32_t item) const;

    // ---- line set ----
    double CrossAt(const FrameLine& line, double t) const;
    void FillLine(FrameLine& out, const LineCandidate& cand);
    void RemoveLine(int32_t index);
    int32_t KeepNearSkew(double skew);

    // ---- line building ----
    int32_t BuildLines(const CRasterImage& image, int32_t minLength, double minQuality, int32_t maxWidth);
    double RateCandidate(LineCandidate& cand);
    int32_t MeasureItemGap(int32_t itemA, int32_t itemB, int32_t& thickness, int32_t& uncovered);
    int32_t IsFalseLine(const CRasterImage& image, LineCandidate& cand);
    int32_t IsCluttered(const CRasterImage& image, LineCandidate& cand);

    // ---- line merging ----
    int32_t CandidateFromItem(LineCandidate& out, const ChainItem& item, int32_t itemIndex);
    int32_t ExtendForward(const ItemTable& startTable, int32_t candidate);
    int32_t ExtendBackward(const ItemTable& endTable, int32_t candidate);
    int32_t CountGapRuns(const LineCandidate& cand, const ChainItem& item, int32_t& maxThickness);
    int32_t MergeLines(int32_t a, int32_t b, int32_t removeB);
    void MergeOverlapping();

    // ---- state, in the documented order ----
    // Record arrays hold `capacity` slots (the process-wide counter's value when
    // they grew); entries 0 .. count - 1 are valid.
    int32_t minHorLength = 0;
    int32_t minVerLength = 0;
    int32_t direction = 0;
    int32_t area[4] = {0, 0, 0, 0};
    int32_t lineCount = 0;
    std::vector<FrameLine> lines;
    int32_t paramsSet = 0;
    DirLineParams params{};
    std::vector<LineCandidate> candidates;
    int32_t itemCount = 0;
    std::vector<ChainItem> items;
    int32_t candidateCount = 0;
    int32_t alongExtentHist[128] = {};
    int32_t crossExtentHist[128] = {};
    int32_t stripCount = 1;
    int32_t currentStrip = 0;
    std::vector<std::unique_ptr<CConnTree>> trees;
    int32_t stripFirstItem = 0;
    // Item count after chain extraction of each strip; one entry per strip.
    std::vector<int32_t> stripItemEnd;

    // ---- helpers of the scanning, tree and chain code (add below) ----
    // While Detect scans the strips of a 1-bit page in columns: for each column of
    // the page, the extent of the last run followed past a strip's edge. Pixels
    // only turn black while the strips are scanned (bridging paints them), so the
    // span stays black, and the walks of later strips along the same line pass
    // over it at once instead of pixel by pixel. Empty outside Detect, where
    // ScanStrip follows runs pixel by pixel.
    std::vector<BlackSpan> columnSpans;
    // False: Detect keeps no spans (the golden tests' plain walk).
    bool keepColumnSpans = true;
    // The run finders, the "RLS" bridging, the profile readers and the valley finder
    // hold no extractor state; they are free functions in dirline/run_finders.h and
    // dirline/gray_profile.h.

    // The fit of FitItem from the item's runs already gathered in order, five int32
    // per run: t, lo, hi, hi - lo + 1 and the node. Returns 0.
    int32_t FitGatheredRuns(ChainItem& item, const int32_t* runs);

    // The linearity points of each item, taken as chain extraction fits it, so that
    // line building reads them from one array instead of walking the item's runs
    // through the trees again: for each run of the item not excluded, in run order,
    // t + c and c - t, c the core's centre truncated. An entry counts only for the
    // item whose first run, last run and run count it names.
    struct ItemPoints {
        int32_t first;  // index of the item's first pair in itemPoints
        int32_t count;
        int32_t firstRun;
        int32_t lastRun;
        int32_t runCount;
    };
    std::vector<ItemPoints> pointsOfItem;
    std::vector<int32_t> itemPoints;
    // Appends the points of item `index` from its gathered runs (as for
    // FitGatheredRuns). Without memory, all points are dropped and line building
    // walks the runs.
    void KeepItemPoints(int32_t index, const int32_t* runs);
    // The entry of item `item` when it is there and names the item, or null.
    const ItemPoints* PointsOf(int32_t item) const;
    // PointsOf for the join costs of candidate formation: only items of the strip
    // being formed (the current tree's, whose chains ascend in t).
    const ItemPoints* KeptPointsOfStripItem(int32_t item) const;

    // The extents of each item's runs in run order, taken as chain extraction fits
    // it, so that erasure reads them from one array in order instead of walking the
    // chain through a run tree long out of the cache. A chain has one run a scan
    // line, so run k of an entry lies on scan line firstLine + k; its outer extent
    // starts at base + offset and spans length pixels. An entry counts only for the
    // item whose first run, last run and run count it names.
    struct ItemRuns {
        int32_t first;      // index of the item's first run in runExtents
        int32_t firstLine;  // t of that run
        int32_t firstRun;
        int32_t lastRun;
        int32_t runCount;
        int32_t base;
        // The gray level beside every run of the item, or -1 when they differ: then
        // run k's is runPeaks[peakFirst + k].
        int32_t peak;
        int32_t peakFirst;
    };
    struct RunExtent {
        int16_t offset;   // start - base
        uint16_t length;  // end - start + 1
    };
    std::vector<ItemRuns> runsOfItem;
    std::vector<RunExtent> runExtents;
    std::vector<uint8_t> runPeaks;
    // Appends the run extents of item `index` from its gathered runs (as for
    // FitGatheredRuns). An item whose runs lie too far apart or are too long for a
    // RunExtent keeps none; without memory, all entries are dropped. Erasure walks
    // the runs of the items without an entry.
    void KeepItemRuns(int32_t index, const int32_t* runs);
    // The entry of item `item` when it is there and names the item, or null.
    const ItemRuns* RunsOf(int32_t item) const;
    // Once the line set is built: keeps the run extents of the items of its lines
    // alone, in arrays of their own size. The other items' entries are dropped
    // (their erasure, rare, walks the runs).
    void KeepRunsOfLinesOnly();
    // ---- helpers of the driver ----
    // The scan-line range of strip i of a rectangle running from `first` to `last`.
    struct StripBounds {
        int32_t lo;
        int32_t hi;
    };
    static StripBounds StripAt(int32_t i, int64_t first, int64_t last);
    // The number of strips from `first` to `last` (0 when inverted).
    static int32_t StripCountOf(int64_t first, int64_t last);
    // A fresh run tree for strip i. Returns 0, or -1 without memory.
    [[nodiscard]] int32_t MakeStripTree(int32_t i);

    // ---- helpers of the candidate, line, building and merging code (add below) ----
    // Start, end and length tables over the current strip's items. Return 0, or -1
    // when the memory cannot be had.
    [[nodiscard]] int32_t BuildStartTable(ItemTable& table);
    [[nodiscard]] int32_t BuildEndTable(ItemTable& table);
    // The shared body: each item of the strip listed at the t of its run `run`.
    [[nodiscard]] int32_t BuildRunTable(ItemTable& table, int32_t ChainItem::*run);
    [[nodiscard]] int32_t BuildLengthTable(ItemTable& table);
    // Deletes the candidates from `firstNew` on that lie wholly in the overlap with
    // a neighbouring strip; the others keep their order.
    void DropOverlapCandidates(int32_t firstNew);
    // Grows the candidate array (and the shared counter when the count reached it)
    // once the count fills it. Returns 0, or -1 when the memory cannot be had.
    [[nodiscard]] int32_t GrowCandidatesIfFull();
    // A fresh line array with room for the shared counter's value; count 0.
    // Returns 0, or -1 with no array when the memory cannot be had.
    [[nodiscard]] int32_t AllocateLines();
    // Grows the line array like GrowCandidatesIfFull.
    [[nodiscard]] int32_t GrowLinesIfFull();
    // The run tree of the strip that produced `item`, or null.
    CConnTree* TreeOfItem(int32_t item) const;
    // The tree of the strip being processed, or null.
    CConnTree* CurrentTree() const;
    // Node `run` of `tree`, or null when the tree is missing or the index is not a
    // node in use.
    static const RunNode* NodeOf(const CConnTree* tree, int32_t run) {
        if (tree == nullptr || run < 0 || run >= tree->nextFree || run >= static_cast<int32_t>(tree->nodes.size()))
            return nullptr;
        return &tree->nodes[static_cast<size_t>(run)];
    }
    // The node after `n` (a node of `tree`) on its scan line, or null.
    static const RunNode* NextNodeOf(const CConnTree* tree, const RunNode* n) {
        const RunNode* nd = tree->nodes.data();
        return NodeOf(tree, NextOnLine(nd, static_cast<int32_t>(n - nd)));
    }
    bool IsValidItem(int32_t i) const { return i >= 0 && i < itemCount && i < static_cast<int32_t>(items.size()); }
    bool IsValidCandidate(int32_t c) const {
        return c >= 0 && c < candidateCount && c < static_cast<int32_t>(candidates.size());
    }
    // Best free item continuing the candidate after its end (forward) or before its
    // start; the shared body of ExtendForward and ExtendBackward. It searches an
    // index of the table's entries for those near the line, skips positions that
    // list none, and reads the join costs from the points kept at fitting.
    // Virtual only so that reference::DirLine (dirline/reference/reference_dir_line.h)
    // can run a whole detection with the plain walk the golden tests compare it with.
    virtual int32_t Extend(const ItemTable& table, int32_t candidate, bool forward);
    // How far along the line Extend looks from the candidate's end (forward) or start.
    int32_t GapWindow(const LineCandidate& cand, bool forward) const;
    // Whether item i is free and starts (forward; else ends) within reach across
    // the candidate's fit: an item the extension considers.
    bool OffersJoin(int32_t i, const CandidateFit& fit, bool forward) const;
    // Joins the first of the best three items found for candidate `cand` (its
    // record as the search began) that the gap tests accept; the gap's runs are
    // counted with `index` (null: each scan line walked from its head). Returns
    // JoinItem's answer, or -1 when none is accepted.
    int32_t JoinBest(int32_t candidate, const LineCandidate& cand, const BestJoins& best, bool forward,
                     GapSearchIndex* index);
    // Orders the entries of `table` (a start table when `forward`, else an end
    // table) for the gap extension; left unbuilt when memory runs out.
    void BuildGapIndex(const ItemTable& table, bool forward) const;
    // JoinCost with the line of `a` prepared once (`fit` made from `a`) and only the
    // extent and the item ends of the other side.
    double JoinSpanCost(const CandidateFit& fit, const LineCandidate& a, const JoinSpan& b, double bound);
    // ItemJoinCost with the candidate's line prepared once.
    double ItemJoinCostWithFit(const CandidateFit& fit, int32_t candidate, int32_t item, double bound);
    // True when JoinSpanCost, with `it` alone as the other side (after the
    // candidate, or before it when `backward`), meets a run it counts.
    bool HasCountedRun(const ChainItem& it, bool backward) const;
    // Sizes the per-line run lists of `index` for the current tree, none gathered
    // yet; left empty when memory runs out.
    void PrepareLineRuns(GapSearchIndex& index) const;
    // Gathers the runs of scan line k into `index` on its first use. False when
    // they cannot be had (the caller walks the line from its head).
    bool LineRunsOf(GapSearchIndex& index, int32_t k) const;
    // CountGapRuns with the scan lines' runs from `index` (null: walked from each
    // line's head), so that the walk starts at the first run that can count.
    int32_t CountGapRunsIndexed(const LineCandidate& cand, const ChainItem& item, int32_t& maxThickness,
                                GapSearchIndex* index);

    // ---- behaviour beyond the defaults (dirline/line_options.h) ----
    // Options the detector hands over; all off after construction.
    DirLineOptions options;
    // Cuts off the end runs of `item` that do not hold its fitted line (runs of a
    // line of the other direction followed past a corner). Returns the number of
    // runs cut.
    int32_t TrimChainEnds(ChainItem& item);
    // 1 when most of the candidate's chain lies on compact components no larger
    // than options.glyphSize: characters, not a ruling line. Items on a component
    // walked before take its answer, items longer than a glyph need no walk, and
    // the walks stop once the answer is known. Virtual only for reference::DirLine,
    // whose walk of every item's component the golden tests compare it with.
    virtual int32_t IsGlyphChain(const LineCandidate& cand);
    // Marks of IsGlyphChain's component walks: one stamp per node of the largest
    // tree walked, and the stamp of the last walk.
    std::vector<uint32_t> glyphStamps;
    uint32_t glyphStamp = 0;
    // One component walk of IsGlyphChain: its tree, whether the component stayed
    // glyph-sized, and its box and pixels when it did.
    struct GlyphWalk {
        const CConnTree* tree;
        bool small;
        int32_t tMin, tMax, cMin, cMax;
        int64_t pixels;
    };
    // The walks of the current IsGlyphChain call, the first of stamp
    // glyphWalkBase, and the stack of the walk; kept to spare an allocation a walk.
    std::vector<GlyphWalk> glyphWalks;
    uint32_t glyphWalkBase = 0;
    std::vector<int32_t> glyphStack;
    // Makes a line of the chain item `item` alone (a candidate of its own) and puts
    // it into the set at its sorted place. Returns the line's index, or -1.
    int32_t AddLineFromItem(int32_t item);
};
