// Vector forms of the frame binarizer's hot loops, compiled for every instruction
// set the build knows and chosen at run time for the machine. Each writes exactly
// the bytes of the plain loop it stands for in frame_binarizer.cpp, which stays as
// the reference the golden tests compare them with.
#pragma once

#include <cstdint>

// Smoothed values of the interior columns (3 .. W - 4) among x0 .. x1 - 1 of the
// 7-row window `win` into v; some interior columns after x1 may be written too.
// scratch holds 4 * W counters.
void SmoothWindowVector(const uint8_t* const* win, int16_t* scratch, uint8_t* v, int32_t width, int32_t x0,
                        int32_t x1);

// The minimum of lo and the maximum of hi over columns x - 3 .. x + 3, for every
// column x of W; lo and hi can be read 3 columns before 0 and after W - 1.
void SpreadExtremesVector(const uint8_t* lo, const uint8_t* hi, uint8_t* spreadLo, uint8_t* spreadHi,
                          int32_t width);

// The minimum and maximum of each of W columns over `count` rows (at least 1).
void ColumnExtremesVector(const uint8_t* const* rows, int32_t count, uint8_t* lo, uint8_t* hi, int32_t width);

// lo = min(lo, v) and hi = max(hi, v) over W columns.
void RunningMinMaxVector(const uint8_t* v, uint8_t* lo, uint8_t* hi, int32_t width);

// The minimum of lo and the maximum of hi over each group of 8 columns, for the
// leading groups that fill whole vectors; returns how many groups it did.
int32_t BlockExtremesVector(const uint8_t* lo, const uint8_t* hi, int32_t width, uint8_t* blockLo,
                            uint8_t* blockHi);

// One pass of threshold averaging over the whole rows x cols map: every block takes
// the rounded mean of the non-zero values of its clipped 3 x 3 neighbourhood in
// `in`, or keeps its own value when fewer than two are non-zero. Returns whether
// any block was averaged. scratch holds 2 * (cols + 2) counters.
bool AverageMapVector(const uint8_t* in, uint8_t* out, int32_t rows, int32_t cols, uint16_t* scratch);

// In rows 1 .. rows and columns 1 .. cols of a map with a border of zero blocks and
// `pitch` columns: marks[i] = 1 for the zero blocks with a non-zero neighbour, else 0.
void FrontierMarksVector(const uint8_t* plane, uint8_t* marks, int32_t rows, int32_t cols, int32_t pitch);

// The pixel decisions of rows 1 .. H - 2: each pixel's [1 2 1] x [1 2 1] sum against
// 16 times the threshold of its block (map of blockCols columns). scratch holds
// 2 * W + 2 counters.
void DecideRowsVector(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height,
                      const uint8_t* threshold, int32_t blockCols, int16_t* scratch);
