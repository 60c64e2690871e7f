// Painting of one run of pixels along a row or down a column of a row-major pixel
// buffer (row r starts at byte r * stride). PaintRun checks the run against the
// buffer and hands it to the worker of the pixel depth and orientation. On 1-bit
// buffers a run is always cleared (white), on 24-bit buffers always painted white.
#pragma once

#include <cstdint>

// Paints the run of `count` pixels starting at `from` in column `pos` (column != 0)
// or in row `pos` (column == 0). `value` is the gray level written on 8-bit
// buffers (its low byte). A column run may end on the last row; a row run must end
// before the row's capacity (stride * 8, stride or stride / 3 pixels, padding
// included). Returns 0 after painting, or -1, changing nothing, when the run does
// not fit, the depth is not 1, 8 or 24, or the buffer is null or has no rows.
[[nodiscard]] int32_t PaintRun(uint8_t* bits, int32_t stride, int32_t height, int32_t pos, int32_t from,
                               int32_t count, int32_t column, int32_t bitsPerPixel, int32_t value);

// The workers. Each returns 0 after painting; a count of 0 or less paints nothing.
// The two 1-bit workers refuse (-1) runs outside the buffer themselves; the 8- and
// 24-bit workers paint what they are given and rely on PaintRun's checks.

// Clears bit 7 - pos % 8 of byte pos / 8 in rows from .. from + count - 1.
int32_t ClearColumnBits(uint8_t* bits, int32_t stride, int32_t height, int32_t pos, int32_t from, int32_t count);
// Clears pixels from .. from + count - 1 of row pos.
int32_t ClearRowBits(uint8_t* bits, int32_t stride, int32_t height, int32_t pos, int32_t from, int32_t count);
// Sets byte pos of rows from .. from + count - 1 to the low byte of value.
int32_t SetColumnBytes(uint8_t* bits, int32_t stride, int32_t height, int32_t pos, int32_t from, int32_t count,
                       int32_t value);
// Sets bytes from .. from + count - 1 of row pos to the low byte of value.
int32_t SetRowBytes(uint8_t* bits, int32_t stride, int32_t height, int32_t pos, int32_t from, int32_t count,
                    int32_t value);
// Sets pixel pos of rows from .. from + count - 1 to the 24-bit value (bytes from
// its bits 0-7, 8-15, 16-23).
int32_t SetColumnPixels24(uint8_t* bits, int32_t stride, int32_t height, int32_t pos, int32_t from,
                          int32_t count, int32_t value);
// Sets pixels from .. from + count - 1 of row pos to the 24-bit value.
int32_t SetRowPixels24(uint8_t* bits, int32_t stride, int32_t height, int32_t pos, int32_t from, int32_t count,
                       int32_t value);
