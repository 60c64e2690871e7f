// Band measurement before a line is erased: the black pixels along copies of a
// stretch shifted across it tell how wide the dark band around the line is. A
// thin band is a clean ruling line; a wide one is a line running through text.
#pragma once

#include <cstdint>

#include "detect/line_piece.h"
#include "image/image_data.h"

// Set bits of bytes[0 .. n - 1] (0 for n <= 0): whole vectors by a kernel
// compiled for every target and chosen at run time, the rest with a table.
int64_t CountSetBits(const uint8_t* bytes, int64_t n);
// reference::CountSetBits (erase/reference/reference_band_measure.h) counts them
// bit by bit.

// Shifted copies further than this from the line are not counted.
constexpr int32_t kBandReach = 49;

// Number of black pixels in a 1-bit image along the nearly horizontal digital
// line from (x1, y1) to (x2, y2), column x2 left out; the walk stops when its
// row leaves rows 2 .. height - 3. Returns -1 when the line is steeper than 1 in
// 5, empty, leaves the columns of the image, starts outside rows 2 .. height - 3,
// or the image has no pixels. Rows of other depths are read as 1-bit pixels.
int32_t CountAlongRow(const CRasterImage& img, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The same for a nearly vertical line, both end rows included. Returns -1 when the
// line is steeper than 1 in 5 off the vertical, empty, leaves the rows of the
// image, starts outside columns 2 .. width - 4, or the image has no pixels. Where
// the walk drifts out of the image's columns, pixels count as white.
int32_t CountAlongColumn(const CRasterImage& img, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Number of shifted copies a band measurement counts: offsets -50 .. 49.
constexpr int32_t kBandOffsets = 2 * kBandReach + 2;

// The counts of one band measurement: entry i + 50 is the count at offset i
// (CountAlongRow (a.x + 5, a.y + i, b.x - 5, b.y + i) for a horizontal line,
// CountAlongColumn (a.x + i, a.y + 5, b.x + i, b.y - 5) for a vertical one) for
// the offsets inside the page, 0 for the others, -1 where the counter refuses.
// The vertical counts are taken in one walk down the rows for all offsets.
void MeasureBandCounts(const CRasterImage& img, LinePoint a, LinePoint b, int32_t horizontal,
                       int32_t (&counts)[kBandOffsets]);

// Measures the band around the stretch a-b of a horizontal (horizontal != 0) or
// vertical line: `up` counts the dark shifted copies from the line toward smaller
// coordinates (at most 41), `down` toward larger ones (at most 40), the line
// itself in both. Returns 1 when the band is thin (up + down below 20 for a
// horizontal line, below 15 for a vertical one), else 0.
int32_t MeasureBand(const CRasterImage& img, LinePoint a, LinePoint b, int32_t horizontal, int32_t& up,
                    int32_t& down);
