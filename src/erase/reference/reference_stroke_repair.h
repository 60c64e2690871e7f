// Stroke repair as first written, a cell at a time: the window read pixel by
// pixel, the cleared extents and the band's medians found over every column with
// the whole histogram, every cleared cell of a column offered for restoring, and
// the erased page read again and compared column by column. The golden tests and
// the stroke repair benchmark compare the word-wise repair of erase/stroke_repair.h
// with it; nothing in the library calls it.
#pragma once

#include <cstdint>

#include "erase/stroke_repair.h"

namespace reference {

// ReadBandCells (erase/stroke_cells.h), one cell at a time.
void ReadBandCells(const CRasterImage& img, const BandWindow& w, uint8_t* cells);

// SnapshotBand (erase/stroke_repair.h), its cells read by ReadBandCells above.
bool SnapshotBand(const CDirLine& ex, const CRasterImage& img, int32_t index, int32_t from, int32_t to,
                  BandWindow& window);

// RepairStrokes (erase/stroke_repair.h), scanning the cells one at a time.
int32_t RepairStrokes(CRasterImage& img, const BandWindow& window, double width);

// EraseLinePieceKeepingStrokes (erase/stroke_repair.h): the window snapshot and
// the repair above, with the cells after erasure read from the page again.
int32_t EraseLinePieceKeepingStrokes(const CDirLine& ex, CRasterImage& img, const LinePiece& piece, int32_t index);

}  // namespace reference
