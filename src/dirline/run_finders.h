// Run finders of the strip scan: the black runs of one column or one row of a
// 1-bit image, the byte-column transposition (the reference of the vector one in
// column_transpose.h) with the runs of column bitmaps, and the "RLS" bridging of
// short white gaps between runs.
#pragma once

#include <cstdint>

#include "dirline/scan_run.h"
#include "image/image_data.h"

// The black runs of column x between rows y0 and y1 (inclusive) of a 1-bit
// buffer, one pixel at a time: start = lo, end = hi, peak 255, valley 0. `out`
// needs room for (y1 - y0 + 2) / 2 runs. Returns the run count (0 for y0 > y1).
int32_t FindColumnRuns(const uint8_t* bits, int32_t stride, int32_t x, int32_t y0, int32_t y1, ScanRun* out);

// The same along row y between columns x0 and x1. Each byte is loaded once;
// runs are found a 64-bit word at a time.
int32_t FindRowRuns(const uint8_t* bits, int32_t stride, int32_t y, int32_t x0, int32_t x1, ScanRun* out);

// Number of 64-bit words of one column bitmap of `rows` rows.
inline int32_t ColumnWords(int32_t rows) { return (rows + 63) / 64; }

// Transposes byte column `byteColumn` (pixels 8·byteColumn … 8·byteColumn + 7)
// over rows y0 … y1 into eight column bitmaps: bitmap j (at out + j·words) has
// bit k set when pixel (8·byteColumn + j, y0 + k) is black. Groups of eight
// white bytes are skipped whole. words = ColumnWords(y1 - y0 + 1).
void TransposeByteColumn(const uint8_t* bits, int32_t stride, int32_t byteColumn, int32_t y0, int32_t y1,
                         uint64_t* out, int32_t words);

// The runs of one column bitmap of `rows` bits whose bit 0 is row y0, with the
// results of FindColumnRuns.
int32_t RunsFromColumnBits(const uint64_t* bitmap, int32_t rows, int32_t y0, ScanRun* out);

// The number of runs FindRowRuns finds on row y between x0 and x1, and
// RunsFromColumnBits in a column bitmap of `rows` rows, counted without listing
// them.
int64_t CountRowRuns(const uint8_t* bits, int32_t stride, int32_t y, int32_t x0, int32_t x1);
int64_t CountColumnBitsRuns(const uint64_t* bitmap, int32_t rows);

// "RLS": joins neighbouring runs of column x whose gap (next start - previous
// end) is at most 3, or 4 to 6 when both runs are longer than 20, and paints the
// bridged pixels of the column black in the image. Returns 0.
int32_t BridgeColumnRuns(CRasterImage& image, int32_t x, ScanRun* runs, int32_t& count);

// The same for the runs of a row; only the run records change. Returns 0.
int32_t BridgeRowRuns(ScanRun* runs, int32_t& count);
