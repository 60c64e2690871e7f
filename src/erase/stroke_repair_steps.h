// The steps of stroke repair that the word-wise repair (stroke_repair.cpp) and its
// cell-at-a-time reference (reference/reference_stroke_repair.cpp) share: the
// state of one repair, the band from the cleared extents of the columns, the
// restoring of cleared pixels outside the band, the pairing of the strokes that
// cross it, and the band cells kept for them.
#pragma once

#include <cstdint>
#include <vector>

#include "erase/stroke_cells.h"
#include "erase/stroke_repair.h"

namespace stroke_repair {

// Cells of the window beyond the line's width on each side of its fitted centre:
// room for the rule's waviness, the lenient runs and the rows a stroke's direction
// is read from.
constexpr int32_t kWindowMargin = 8;
// The band of a scan line is the median over the clean scan lines this close.
constexpr int32_t kBandReachAlong = 20;
// A cleared run at most this much longer than the run limit is the rule alone.
constexpr int32_t kCleanExtra = 1;
// Scan lines of the window beyond the stretch and the line's ends.
constexpr int32_t kAlongMargin = 2;

// The page pixel of cell k of window column i.
void CellXY(const BandWindow& w, int32_t i, int32_t k, int32_t& x, int32_t& y);

// The state of one repair: the window, its cells before and now, and the band.
struct Repair {
    const BandWindow& w;
    std::vector<uint8_t>& cur;
    std::vector<int32_t> b0;  // first and last band cell of each column; -1: unknown
    std::vector<int32_t> b1;
    int32_t first = -1;  // columns where erasure cleared something
    int32_t last = -1;
    std::vector<int32_t> restoredCells;  // every cell restoring made black, in order
    std::vector<int32_t> clearedLo;  // first and last cell erasure cleared in each column; -1: none
    std::vector<int32_t> clearedHi;
    int32_t strokeEndDepth = 0;        // StrokeRepairOptions
    bool slantedCornerStrokes = false;  // StrokeRepairOptions
    bool barsAlongRules = false;        // StrokeRepairOptions
    std::vector<uint8_t> bar{};         // with barsAlongRules: 1 for the columns of a bar (stroke_bars.h)
    const std::vector<AlongSpan>* crossings = nullptr;  // StrokeRepairOptions

    size_t At(int32_t i, int32_t k) const {
        return static_cast<size_t>(i) * static_cast<size_t>(w.span) + static_cast<size_t>(k);
    }
    bool Before(int32_t i, int32_t k) const { return w.before[At(i, k)] != 0; }
    bool Cur(int32_t i, int32_t k) const {
        return i >= 0 && i < w.count && k >= 0 && k < w.span && cur[At(i, k)] != 0;
    }
    bool BandKnown(int32_t i) const { return i >= 0 && i < w.count && b0[static_cast<size_t>(i)] >= 0; }
    bool Bar(int32_t i) const { return !bar.empty() && bar[static_cast<size_t>(i)] != 0; }
    bool Outside(int32_t i, int32_t k) const {
        return !BandKnown(i) || k < b0[static_cast<size_t>(i)] || k > b1[static_cast<size_t>(i)];
    }
};

// Whether `window` is one repair can work on in `img` (a 1-bit page, the cells
// and bases sized for the window).
bool RepairableWindow(const CRasterImage& img, const BandWindow& window);

// Sizes the cells of a repair of `window` (r.cur, restored and keep in `c`, the
// band and the extents), the band unknown. False when memory runs out.
bool PrepareRepair(Repair& r, RepairCells& c);

// The k-th smallest value (0-based) of a histogram over 0 .. size - 1.
int32_t HistogramRank(const std::vector<int32_t>& hist, int32_t rank);

// From the cleared extents (r.clearedLo, r.clearedHi): the first and last column
// erasure cleared, and into lo .. hi the extents of the clean columns, whose
// cleared cells fit a run of at most `limit` (-1 elsewhere). False when nothing
// was cleared.
bool NoteClearedColumns(Repair& r, int32_t limit, std::vector<int32_t>& lo, std::vector<int32_t>& hi);

// Takes a .. b, the medians of the clean extents around column i, as its band
// when the band leaves a cell on each side to tell strokes arriving at it.
inline void SetBand(Repair& r, int32_t i, int32_t a, int32_t b) {
    if (a < 1 || b > r.w.span - 2 || b < a) return;
    r.b0[static_cast<size_t>(i)] = a;
    r.b1[static_cast<size_t>(i)] = b;
}

// Brings back the pixels erasure cleared outside the band that hang together with
// ink outside it (the parts of touching strokes a lenient run took), then drops
// the ones that only form a one-cell ridge along the band's edge: the seeds are
// offered by the caller, then Grow and DropRidges finish.
class BandRestorer {
public:
    BandRestorer(Repair& r, std::vector<uint8_t>& restored) : r_(r), restored_(restored) {}
    // Columns the restoring looks at: those erasure cleared and one beside them.
    int32_t From() const;
    int32_t To() const;
    // Seeds the cells k0 .. k1 of column i that erasure cleared, lie outside the
    // band and touch ink outside it. False when memory runs out.
    bool SeedCleared(int32_t i, int32_t k0, int32_t k1);
    // Grows the seeds over the cleared cells outside the band that touch them.
    bool Grow();
    // Clears the restored cells of the band's edge rows with no ink beyond them.
    void DropRidges();

private:
    bool Candidate(int32_t i, int32_t k) const;
    bool InkNear(int32_t i, int32_t k) const;
    bool Restore(int32_t i, int32_t k);
    Repair& r_;
    std::vector<uint8_t>& restored_;
    std::vector<int32_t> queue_;
};

// Pairs the strokes arriving at the two edges, nearest pairs first, each stroke
// at most once, and marks in `keep` the path of each pair and the ends of the
// strokes left over. False when memory runs out.
bool MarkCrossingStrokes(const Repair& r, std::vector<uint8_t>& keep);

// Inside the band keeps only the cells before erasure that `keep` marks, and calls
// changed(i, k) for every cell of the band that this changes. Restoring changed no
// cell of the band, so there the cells still are as erasure left them.
template <class Changed>
void KeepCrossingInBand(Repair& r, const std::vector<uint8_t>& keep, Changed changed) {
    for (int32_t i = r.first; i <= r.last; ++i) {
        if (!r.BandKnown(i)) continue;
        for (int32_t k = r.b0[static_cast<size_t>(i)]; k <= r.b1[static_cast<size_t>(i)]; ++k) {
            const uint8_t kept = (r.Before(i, k) && keep[r.At(i, k)] != 0) ? 1 : 0;
            const bool differs = kept != r.cur[r.At(i, k)];
            r.cur[r.At(i, k)] = kept;
            if (differs) changed(i, k);
        }
    }
}

// Sets the page pixel of cell k of column i to the repair's cell.
void WriteCell(CRasterImage& img, const Repair& r, int32_t i, int32_t k);

// The window of the repair of line `index` of ex's set for the stretch `piece`:
// from the line's start to its end and the end caps beyond the stretch, into
// from .. to. False when the line is not one of ex's.
bool RepairSpan(const CDirLine& ex, const LinePiece& piece, int32_t index, int32_t& from, int32_t& to);

// The window around line `index` of ex over the scan lines from .. to (clamped to
// the page), its cells not yet read. False, with the window empty, when the line
// is not one of ex's or memory runs out.
bool SizeBandWindow(const CDirLine& ex, const CRasterImage& img, int32_t index, int32_t from, int32_t to,
                    BandWindow& window);

}  // namespace stroke_repair
