// Erasure that keeps the characters on a rule whole. The stretch is erased as
// usual; then, in a window that follows the line, the rule's own band is found
// from the runs that erasure cleared, and inside the band only the strokes that
// cross it stay (the stroke above joined to the stroke below along their
// direction), while outside it every pixel erasure cleared that belongs to a
// stroke touching the rule comes back.
#pragma once

#include <cstdint>
#include <vector>

#include "detect/line_piece.h"
#include "dirline/dir_line.h"
#include "erase/erase_geometry.h"
#include "erase/stroke_cells.h"
#include "image/image_data.h"

// Cells of the window that repair works in, kept by a caller that repairs many
// lines so that each reuses the room of the last.
struct RepairCells {
    std::vector<uint8_t> cur;
    std::vector<uint8_t> restored;
    std::vector<uint8_t> keep;
    ClearedRuns cleared;  // the runs erasure cleared
};

// Scan lines from .. to of a line's window, page coordinates along the line.
struct AlongSpan {
    int32_t from = 0;
    int32_t to = 0;
};

// Choices of a repair beyond its usual steps; all off by default.
struct StrokeRepairOptions {
    // > 0: a stroke that ends on the band keeps its cells over this percent of the
    // band from its side instead of the near half.
    int32_t strokeEndDepth = 0;
    // A slanted stroke ending on a horizontal rule at its very end (a tick or a
    // cross through a box's corner) keeps its end in the band too; without it
    // all ink there is taken for the corner's vertical rule, erased later.
    bool slantedCornerStrokes = false;
    // The bar of a letter lying along the rule (a 7, Z or E on a box top, an L on
    // its bottom) keeps the band's cells under it, and its thin part beyond the
    // band stays (erase/stroke_bars.h).
    bool barsAlongRules = false;
    // With barsAlongRules: where found lines of the other direction meet or cross
    // the band (erase/line_crossings.h); no bar is taken there.
    const std::vector<AlongSpan>* crossings = nullptr;
};

// Erases the stretch `piece` of line `index` of ex's set as EraseLinePiece does,
// then repairs the strokes on the rule as described above. Pages of another
// depth than 1 bit are only erased. Returns 0. The window's cells are read and
// scanned eight to a word, and the cells after erasure are taken from the runs
// it cleared. `room`, when given, holds the cells from one call to the next.
// reference::EraseLinePieceKeepingStrokes (erase/reference/reference_stroke_repair.h)
// does the same a cell at a time.
int32_t EraseLinePieceKeepingStrokes(const CDirLine& ex, CRasterImage& img, const LinePiece& piece, int32_t index,
                                     RepairCells* room = nullptr, const StrokeRepairOptions& options = {});

// Copies the pixels around the line that `ex` found as line `index` over the
// scan lines from .. to (clamped to the page) into a window. Returns false, with
// the window empty, when the line is not one of ex's or memory runs out.
bool SnapshotBand(const CDirLine& ex, const CRasterImage& img, int32_t index, int32_t from, int32_t to,
                  BandWindow& window);

// Repairs the strokes around a rule of the given width once it has been erased
// from `img`; `window` holds the pixels from before the erasure. Only pixels of
// the window change, and only pixels that were black before become black again.
// Returns the number of pixels changed, or -1 when memory runs out (page unchanged).
int32_t RepairStrokes(CRasterImage& img, const BandWindow& window, double width);
