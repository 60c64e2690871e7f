// Stroke repair after a rule is erased. Working on a window straightened along
// the line, it takes the rule's band on each scan line as the running median of
// the runs that erasure cleared as the rule alone, brings back the stroke pixels
// erasure cleared outside that band (strokes touching the rule), pairs each
// stroke arriving at one edge of the band with the one leaving the other edge
// along the same direction, and keeps inside the band only the pixels on the
// straight path between the two, so that crossing strokes stay joined and no
// piece of the rule is left on them.
#include "erase/stroke_repair.h"

#include <algorithm>
#include <cstring>

#include "erase/erase_geometry.h"
#include "erase/stroke_bars.h"
#include "erase/stroke_repair_steps.h"

using stroke_repair::HistogramRank;
using stroke_repair::Repair;

namespace {

// A histogram over 0 .. size - 1 whose k-th smallest value is found from the
// last one found: along the rule the medians move by a cell or two at most, so
// each query walks a few bins instead of the whole histogram.
class RunningRank {
public:
    explicit RunningRank(std::vector<int32_t>& hist) : hist_(hist) {}
    void Add(int32_t v, int32_t d) {
        hist_[static_cast<size_t>(v)] += d;
        total_ += d;
        if (v < value_) below_ += d;
    }
    // What HistogramRank (hist, rank) returns.
    int32_t Rank(int32_t rank) {
        const int32_t size = static_cast<int32_t>(hist_.size());
        if (rank >= total_) return HistogramRank(hist_, rank);
        // below_ counts the values under value_: move until below_ <= rank < below_ + hist_[value_].
        while (below_ > rank) {
            --value_;
            below_ -= hist_[static_cast<size_t>(value_)];
        }
        while (value_ < size - 1 && below_ + hist_[static_cast<size_t>(value_)] <= rank) {
            below_ += hist_[static_cast<size_t>(value_)];
            ++value_;
        }
        return value_;
    }

private:
    std::vector<int32_t>& hist_;
    int32_t total_ = 0;
    int32_t value_ = 0;
    int32_t below_ = 0;
};

// The first and last cell of column i that erasure cleared (black before, white
// in `after`), eight cells a word, into a .. b; a stays -1 when there is none.
void ClearedExtent(const Repair& r, const std::vector<uint8_t>& after, int32_t i, int32_t& a, int32_t& b) {
    const BandWindow& w = r.w;
    const uint8_t* was = &w.before[r.At(i, 0)];
    const uint8_t* now = &after[r.At(i, 0)];
    const uint8_t* wasEnd = w.before.data() + w.before.size();
    const uint8_t* nowEnd = after.data() + after.size();
    a = -1;
    b = -1;
    for (int32_t k = 0; k < w.span; k += 8) {
        const uint64_t m = CellWord(was + k, w.span - k, wasEnd) & ~CellWord(now + k, w.span - k, nowEnd);
        if (m == 0) continue;
        if (a < 0) a = k + (__builtin_ctzll(m) >> 3);
        b = k + ((63 - __builtin_clzll(m)) >> 3);
    }
}

// Finds the columns erasure cleared and the band: the running medians of the
// first and last cleared cell of the columns where the cleared cells fit the
// rule's own run, over the cleared columns and two beside them (a restored
// cell's neighbours). Returns false when nothing was cleared.
bool FindBand(Repair& r, const std::vector<uint8_t>& after, int32_t limit) {
    const BandWindow& w = r.w;
    for (int32_t i = 0; i < w.count; ++i)
        ClearedExtent(r, after, i, r.clearedLo[static_cast<size_t>(i)], r.clearedHi[static_cast<size_t>(i)]);
    std::vector<int32_t> lo;
    std::vector<int32_t> hi;
    if (!stroke_repair::NoteClearedColumns(r, limit, lo, hi)) return false;
    if (r.barsAlongRules && !stroke_repair::SetAsideBars(r, lo, hi)) return false;
    std::vector<int32_t> loHist(static_cast<size_t>(w.span), 0);
    std::vector<int32_t> hiHist(static_cast<size_t>(w.span), 0);
    RunningRank loRank(loHist);
    RunningRank hiRank(hiHist);
    int32_t n = 0;
    auto add = [&](int32_t i, int32_t d) {
        if (i < 0 || i >= w.count || lo[static_cast<size_t>(i)] < 0) return;
        loRank.Add(lo[static_cast<size_t>(i)], d);
        hiRank.Add(hi[static_cast<size_t>(i)], d);
        n += d;
    };
    constexpr int32_t kReach = stroke_repair::kBandReachAlong;
    const int32_t from = std::max(r.first - 2, 0);
    const int32_t to = std::min(r.last + 2, w.count - 1);
    // Whether columns p and q add the same to the histograms (or both nothing).
    auto sameEntry = [&](int32_t p, int32_t q) {
        const bool hasP = p >= 0 && p < w.count && lo[static_cast<size_t>(p)] >= 0;
        const bool hasQ = q >= 0 && q < w.count && lo[static_cast<size_t>(q)] >= 0;
        if (hasP != hasQ) return false;
        return !hasP || (lo[static_cast<size_t>(p)] == lo[static_cast<size_t>(q)] &&
                         hi[static_cast<size_t>(p)] == hi[static_cast<size_t>(q)]);
    };
    for (int32_t i = from - kReach; i < from + kReach && i < w.count; ++i) add(i, 1);
    bool ranked = false;  // a and b are the medians of the histograms as they are
    int32_t a = 0;
    int32_t b = 0;
    for (int32_t i = from; i <= to; ++i) {
        // Along a straight rule the column coming in often matches the one going
        // out: the histograms, and so the medians, stay as they are.
        if (!sameEntry(i + kReach, i - kReach - 1)) {
            add(i + kReach, 1);
            add(i - kReach - 1, -1);
            ranked = false;
        }
        if (n == 0) continue;
        if (!ranked) {
            a = loRank.Rank((n - 1) / 2);
            b = hiRank.Rank(n / 2);
            ranked = true;
        }
        stroke_repair::SetBand(r, i, a, b);
    }
    return true;
}

// Restores the cleared cells outside the band (stroke_repair::BandRestorer). The
// cells of the band, where most cleared cells lie, are no candidates: the seeds
// are the cleared cells on either side of it.
bool RestoreOutsideBand(Repair& r, std::vector<uint8_t>& restored) {
    stroke_repair::BandRestorer restorer(r, restored);
    for (int32_t i = restorer.From(); i <= restorer.To(); ++i) {
        if (!r.BandKnown(i) || r.clearedLo[static_cast<size_t>(i)] < 0) continue;
        const int32_t a = r.clearedLo[static_cast<size_t>(i)];
        const int32_t b = r.clearedHi[static_cast<size_t>(i)];
        if (!restorer.SeedCleared(i, a, std::min(b, r.b0[static_cast<size_t>(i)] - 1)) ||
            !restorer.SeedCleared(i, std::max(a, r.b1[static_cast<size_t>(i)] + 1), b))
            return false;
    }
    if (!restorer.Grow()) return false;
    restorer.DropRidges();
    return true;
}

}  // namespace

bool SnapshotBand(const CDirLine& ex, const CRasterImage& img, int32_t index, int32_t from, int32_t to,
                  BandWindow& window) {
    if (!stroke_repair::SizeBandWindow(ex, img, index, from, to, window)) return false;
    ReadBandCells(img, window, window.before.data());
    return true;
}

namespace {

// The window's cells as erasure left them, from the cells before it and the runs
// it cleared: each run's cells on the window go white. The same cells as reading
// the page again, since erasure only clears.
void ClearRunCells(const BandWindow& w, const ClearedRuns& cleared, uint8_t* cells) {
    std::memcpy(cells, w.before.data(), w.before.size());
    for (const ClearedRun& run : cleared.runs) {
        const int64_t i = int64_t{run.pos} - w.t0;
        if (i < 0 || i >= w.count || run.count <= 0) continue;
        const int64_t base = w.base[static_cast<size_t>(i)];
        const int64_t k0 = std::max<int64_t>(int64_t{run.from} - base, 0);
        const int64_t k1 = std::min<int64_t>(int64_t{run.from} + run.count - 1 - base, int64_t{w.span} - 1);
        if (k1 < k0) continue;
        std::memset(cells + static_cast<size_t>(i) * static_cast<size_t>(w.span) + static_cast<size_t>(k0), 0,
                    static_cast<size_t>(k1 - k0 + 1));
    }
}

// RepairStrokes, with the cells after erasure made from `cleared` when it is
// given and complete instead of read from the page. The cells of `room`, from a
// caller's earlier repairs or new, are reused: the current cells are all written
// before they are read, the others start white.
int32_t RepairStrokesAfter(CRasterImage& img, const BandWindow& window, double width, const ClearedRuns* cleared,
                           RepairCells* room, const StrokeRepairOptions& options) {
    if (!stroke_repair::RepairableWindow(img, window)) return 0;
    RepairCells own;
    RepairCells& c = room != nullptr ? *room : own;
    Repair r{window, c.cur, {}, {}, -1, -1, {}, {}, {}};
    r.strokeEndDepth = options.strokeEndDepth;
    r.slantedCornerStrokes = options.slantedCornerStrokes;
    r.barsAlongRules = options.barsAlongRules;
    r.crossings = options.crossings;
    if (!stroke_repair::PrepareRepair(r, c)) return -1;
    if (cleared != nullptr && cleared->complete)
        ClearRunCells(window, *cleared, r.cur.data());
    else
        ReadBandCells(img, window, r.cur.data());
    // Until restoring begins the cells are as erasure left them.
    if (!FindBand(r, r.cur, RunLimit(width) + stroke_repair::kCleanExtra)) return 0;
    if (!RestoreOutsideBand(r, c.restored)) return -1;
    if (r.barsAlongRules && !stroke_repair::RestoreBars(r, c.restored)) return -1;
    if (!stroke_repair::MarkCrossingStrokes(r, c.keep)) return -1;
    if (r.barsAlongRules) stroke_repair::MarkBarsInBand(r, c.restored, c.keep);
    int32_t changed = 0;
    auto write = [&](int32_t i, int32_t k) {
        stroke_repair::WriteCell(img, r, i, k);
        ++changed;
    };
    stroke_repair::KeepCrossingInBand(r, c.keep, write);
    // Outside the band the cells changed are the restored ones that stayed black.
    for (const int32_t cell : r.restoredCells)
        if (r.cur[static_cast<size_t>(cell)] != 0) write(cell / window.span, cell % window.span);
    return changed;
}

}  // namespace

int32_t RepairStrokes(CRasterImage& img, const BandWindow& window, double width) {
    return RepairStrokesAfter(img, window, width, nullptr, nullptr, StrokeRepairOptions{});
}

int32_t EraseLinePieceKeepingStrokes(const CDirLine& ex, CRasterImage& img, const LinePiece& piece, int32_t index,
                                     RepairCells* room, const StrokeRepairOptions& options) {
    int32_t from = 0;
    int32_t to = 0;
    if (img.bitCount != 1 || !stroke_repair::RepairSpan(ex, piece, index, from, to))
        return EraseLinePiece(ex, img, piece, index, 1);
    BandWindow window;
    const bool have = SnapshotBand(ex, img, index, from, to, window);
    // The cells after erasure come from the runs it cleared.
    ClearedRuns own;
    ClearedRuns& cleared = room != nullptr ? room->cleared : own;
    cleared.runs.clear();
    cleared.complete = true;
    (void)EraseLinePiece(ex, img, piece, index, 1, have ? &cleared : nullptr);
    if (have) (void)RepairStrokesAfter(img, window, ex.lines[static_cast<size_t>(index)].width, &cleared, room, options);
    return 0;
}
