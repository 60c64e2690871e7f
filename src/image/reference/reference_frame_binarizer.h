// The frame binarizer as its plain loops: every 7-row window smoothed over the
// whole row, the border columns by the full 49-cell kernel, every block's
// threshold averaged over the whole map in the first two passes and over a
// frontier list after them, each pixel decided from its weighted row. The
// golden tests and the image benchmark compare CFrameBinarizer (image/
// frame_binarizer.h), its vector kernels and its fast ways, with it byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace reference {

class FrameBinarizer {
public:
    // CFrameBinarizer::Run: binarizes W x H gray rows into 1-bit rows that start
    // all white. Returns 1, or 0 with the output left white when the working
    // memory cannot be had.
    int32_t Run(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height);

    // As CFrameBinarizer::prepareRows: called with rows [first, end) of the gray
    // page before the run first reads any of them, in order.
    std::function<void(int32_t first, int32_t end)> prepareRows;

private:
    void BlockStatistics(const uint8_t* const* gray, int32_t width, int32_t height);
    void InitialThresholds();
    void BlockThresholds();
    void FinishThresholds(const uint8_t* map);
    bool AllocateWorkingMemory(size_t blocks, size_t w);
    void PrepareRowsBefore(int32_t end);
    void PixelDecisions(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height);

    int32_t preparedRows = 0;
    int32_t blockCols = 0;
    int32_t blockRows = 0;
    std::vector<uint8_t> blockMin;
    std::vector<uint8_t> blockMax;
    std::vector<uint8_t> threshold;  // the map: one plane of blockCols x blockRows
    std::vector<uint8_t> spare;      // the other threshold plane
    std::vector<uint8_t> listed;     // blocks already on the frontier
    std::vector<int32_t> frontier, kept, filled;
    std::vector<float> rowSums;      // four row-pair sums of one window
    std::vector<uint8_t> rowBytes;   // smoothed row, column minima, column maxima
    std::vector<int32_t> columnSums; // vertical [1 2 1] sums and the weighted row
};

}  // namespace reference
