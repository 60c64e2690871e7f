// Method 6, the frame binarizer: an adaptive threshold over 8 x 8 pixel blocks.
// Each block's threshold is the mid-range of a 7 x 7 smoothed copy of the page
// when its contrast exceeds 40 levels; blocks without contrast borrow from their
// neighbours. Each pixel's 3 x 3 weighted sum is compared with 16 times its
// block's threshold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CTaskPool;

class CFrameBinarizer {
public:
    // Binarizes W x H gray rows into 1-bit rows that start all white. Pages
    // narrower or lower than 8 pixels are thresholded at 128. Returns 1, or 0 with
    // the output left white when the working memory cannot be had.
    int32_t Run(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height);

    // Smoothing weights, 15 fraction bits over all 49 cells, 14 over the 25 cells
    // with an even row + column.
    static const int32_t kKernel[7][7];
    // The limit on threshold passes.
    static constexpr int32_t kMaxPasses = 100;
    // A block needs more than this spread between its smoothed minimum and maximum.
    static constexpr int32_t kMinContrast = 40;
    // Gray threshold of pages too small for blocks, and of blocks that never got one.
    static constexpr int32_t kSmallPageThreshold = 128;

    // The run takes the fast ways: vector kernels chosen at run time for the
    // machine, the edge columns by the kernel's symmetries, no smoothing of blocks
    // that cannot reach the minimum contrast, and the frontier passes on a bordered
    // map. reference::FrameBinarizer (image/reference/reference_frame_binarizer.h)
    // is the plain loops they stand for, which the golden tests compare them with.

    // When set, called with rows [first, end) of the gray page before the run first
    // reads any of them, in order and together covering the page, so that a caller
    // can make each gray row just before it is needed (while it is still in cache).
    // With a pool of several threads the rows are prepared in bands at once, before
    // the run reads any row, and the callback must take disjoint bands on several
    // threads.
    std::function<void(int32_t first, int32_t end)> prepareRows;

    // When set and of several threads, the block statistics and the pixel decisions
    // run in bands of rows on it; the output is the same byte for byte. Not owned.
    CTaskPool* pool = nullptr;

private:
    // The scratch rows of one band of block statistics or pixel decisions.
    struct BandScratch {
        std::vector<uint8_t> rowBytes;   // smoothed row, column minima, column maxima
        std::vector<int16_t> rowScratch; // pair sums of a window, limits and sums of a row
        std::vector<uint8_t> pixelRange; // column extremes of a block row, bordered, and spread
        std::vector<int32_t> spans;      // column spans of a block row that are smoothed
    };
    // Number of row bands the run cuts the page into (1 without a pool).
    int32_t BandCount() const;
    // Has every gray row prepared, in bands on the pool.
    void PrepareAllRows(int32_t height);
    // The statistics of the block rows whose windows start at j0 = 8 * k, first <= k < end.
    void BlockStatisticsRows(const uint8_t* const* gray, int32_t width, int32_t height, int32_t first, int32_t end,
                             BandScratch& scratch);
    // The smoothed minimum and maximum of every block, smoothing only the blocks
    // whose pixels leave room for more than the minimum contrast; the others keep
    // minimum and maximum 0.
    void BlockStatistics(const uint8_t* const* gray, int32_t width, int32_t height);
    void InitialThresholds();
    void BlockThresholds();
    // Copies the final plane into the map and gives blocks still 0 kSmallPageThreshold.
    void FinishThresholds(const uint8_t* map);
    size_t BorderedSize() const;
    // The working memory; false when it cannot be had.
    bool AllocateWorkingMemory(size_t blocks, size_t w);
    // Has the rows before `end` prepared (see prepareRows).
    void PrepareRowsBefore(int32_t end);
    void PixelDecisions(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height);

    int32_t preparedRows = 0;
    // The scratch of each band (one without a pool).
    std::vector<BandScratch> bandScratch;
    int32_t blockCols = 0;
    int32_t blockRows = 0;
    std::vector<uint8_t> blockMin;
    std::vector<uint8_t> blockMax;
    std::vector<uint8_t> threshold;  // the map: one plane of blockCols x blockRows
    // Working memory, all allocated before the run starts.
    std::vector<uint8_t> spare;      // the other threshold plane
    std::vector<int32_t> frontier, kept, filled;
    std::vector<uint16_t> mapSums;   // per-column counts and sums of the map
    std::vector<uint8_t> bordered;   // two map planes and the frontier marks, bordered
};
