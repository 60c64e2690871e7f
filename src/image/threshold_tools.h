// Pieces shared by the binarization methods: gray histograms, the dark-run
// histogram with its dominant run length, a private padded copy of gray rows, and
// the global threshold that writes the 1-bit result.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

using GrayHistogram = std::array<int64_t, 256>;
using RunHistogram = std::array<int64_t, 256>;

// Counts of every gray level over all W x H pixels.
GrayHistogram HistogramOf(const uint8_t* const* rows, int32_t width, int32_t height);

// Runs of pixels darker than t, walking the rows in order as one sequence (a run
// goes on across a row end). Every pixel at or above t closes the current run and
// counts its length, 0 included, when it is below 256. The run still open after the
// last pixel is not counted.
RunHistogram DarkRunHistogram(const uint8_t* const* rows, int32_t width, int32_t height, int32_t t);

// The smallest length of 2 or more with the highest count, or 0 when no run of
// length 2 or more was counted.
int32_t DominantRunLength(const RunHistogram& runs);

// Sets the bit of every pixel with gray < t in 1-bit rows that start all white.
// A t of 0 or less makes no pixel black.
void ThresholdRows(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height, int32_t t);

// A private copy of gray rows, each padded to a multiple of 4 bytes.
struct GrayCopy {
    std::vector<uint8_t> data;
    std::vector<uint8_t*> rows;
    // Copies the rows; returns false, leaving the copy empty, when memory runs out.
    [[nodiscard]] bool Make(const uint8_t* const* source, int32_t width, int32_t height);
};
