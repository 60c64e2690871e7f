// Erasure of one detected line, or a stretch of it, from the page: the line's own
// runs (its cross-section on every scan line it crossed) are cleared when they are
// no longer than a limit derived from the line's width, so strokes crossing the
// line, which make longer runs, keep their pixels; small boxes at the ends of the
// stretch are cleared whole. These act on the extractor that found the line and
// only read it; every pixel goes through PaintRun.
#pragma once

#include <cstdint>
#include <vector>

#include "detect/line_piece.h"
#include "dirline/dir_line.h"
#include "image/image_data.h"

// Lenient erasure clears runs up to this much longer than the limit.
constexpr int32_t kLenientExtra = 4;

// The runs an erasure cleared, for a caller that needs the page as erasure left
// it only near the line: `count` pixels from `from` across the line on scan line
// `pos` (a column for a horizontal line, a row for a vertical one). `complete`
// turns false when memory for a run ran out; the list then misses runs.
struct ClearedRun {
    int32_t pos;
    int32_t from;
    int32_t count;
};
struct ClearedRuns {
    std::vector<ClearedRun> runs;
    bool complete = true;
};

// Longest run of a line of this width that erasure clears.
int32_t RunLimit(double width);

// Clears the stretch piece.from - piece.to of line `index` of ex's set: the
// chain items of the line that reach into the stretch, whole, in strict mode or,
// when the band around a nearly straight line is thin, lenient mode; then the end
// caps. `flag` has no effect. Returns 0; a line index outside the set, or a line
// without a valid candidate, leaves the items alone. Every run painted goes to
// `cleared` when given.
int32_t EraseLinePiece(const CDirLine& ex, CRasterImage& img, const LinePiece& piece, int32_t index, int32_t flag,
                       ClearedRuns* cleared = nullptr);

// Clears the runs of chain item `item` that are no longer than the run limit of
// line `index` (plus kLenientExtra when lenient != 0). Returns 1 when item is
// negative (nothing done), else 0; an item, strip, line or run the extractor does
// not hold ends the walk quietly.
int32_t EraseItemRuns(const CDirLine& ex, CRasterImage& img, int32_t item, int32_t index, int32_t lenient,
                      ClearedRuns* cleared = nullptr);

// Clears the end caps of the stretch a - b for a line w pixels wide: w + 2 pixels
// across the line on the scan lines within w of a on both sides, and on b and the
// w scan lines beyond it. Cap runs that do not fit the image are skipped. Returns 0.
int32_t PaintEndCaps(const CDirLine& ex, CRasterImage& img, LinePoint a, LinePoint b, int32_t w,
                     ClearedRuns* cleared = nullptr);

// Erases every line of quality 0.92 or more that extends 200 pixels or more
// along x or y, whole, in strict mode, with its end caps. Returns 0; the number
// of lines erased goes to *erased when given.
int32_t EraseWholeLines(const CDirLine& ex, CRasterImage& img, int32_t* erased = nullptr);
