// The frame binarizer. The smoothing runs once per 7-row window: the checkerboard
// kernel is symmetric, so the rows are summed in pairs (0 + 6, 1 + 5, 2 + 4, 3) and
// the columns in pairs around the centre, leaving eight multiplications per pixel
// with the same sums as the full kernel. Those sums are done in single precision:
// every operand, product and partial sum is a whole number below 2^24 (the largest
// sum is 16473 * 255), so each operation is exact and the result is the integer
// sum itself, while the multiplications vectorise on every target. The 3 x 3 pixel
// weighting is the separable [1 2 1] x [1 2 1]. Blocks are 8 pixels wide, so each
// output byte is decided against one threshold.
#include "image/frame_binarizer.h"

#include <algorithm>
#include <cstring>

#include "image/frame_binarizer_kernels.h"
#include "image/threshold_tools.h"
#include "platform/task_pool.h"
#include "platform/try_alloc.h"

const int32_t CFrameBinarizer::kKernel[7][7] = {
    {23, 117, 211, 234, 211, 117, 23},         {117, 540, 915, 1056, 915, 540, 117},
    {211, 915, 1549, 1807, 1549, 915, 211},    {234, 1056, 1807, 2113, 1807, 1056, 234},
    {211, 915, 1549, 1807, 1549, 915, 211},    {117, 540, 915, 1056, 915, 540, 117},
    {23, 117, 211, 234, 211, 117, 23},
};

namespace {

// Full 49-cell smoothing of the column x, with columns outside the page taking the
// nearest edge column, by the kernel's symmetries: rows r and 6 - r, and columns c
// and 6 - c, have the same weight, so each of the 16 distinct weights multiplies
// the sum of its pixels once. Used for the three columns at each side.
inline int32_t EdgeSmoothedSymmetric(const uint8_t* const* win, int32_t x, int32_t width) {
    int32_t cx[7];
    for (int32_t c = 0; c < 7; ++c) cx[c] = std::clamp(x - 3 + c, 0, width - 1);
    int32_t sum = 0;
    for (int32_t r = 0; r < 4; ++r) {
        const uint8_t* a = win[r];
        const uint8_t* b = win[6 - r];
        auto at = [&](int32_t c) { return r == 3 ? a[cx[c]] : a[cx[c]] + b[cx[c]]; };
        for (int32_t c = 0; c < 3; ++c) sum += CFrameBinarizer::kKernel[r][c] * (at(c) + at(6 - c));
        sum += CFrameBinarizer::kKernel[r][3] * at(3);
    }
    return sum >> 15;
}

}  // namespace

int32_t CFrameBinarizer::Run(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height) {
    preparedRows = 0;
    if (width < 8 || height < 8) {
        PrepareRowsBefore(height);
        ThresholdRows(gray, out, width, height, kSmallPageThreshold);
        return 1;
    }
    // The source rows are read directly: nothing here changes them, so they serve
    // as the gray copy. The output rows are the destination's own white rows.
    blockCols = (width + 7) / 8;
    blockRows = (height + 7) / 8;
    const size_t blocks = static_cast<size_t>(blockCols) * static_cast<size_t>(blockRows);
    const size_t w = static_cast<size_t>(width);
    // All working memory is had before any pixel is written; without it the output stays white.
    if (!AllocateWorkingMemory(blocks, w)) return 0;
    if (BandCount() > 1) PrepareAllRows(height);
    BlockStatistics(gray, width, height);
    BlockThresholds();
    PrepareRowsBefore(height);
    PixelDecisions(gray, out, width, height);
    return 1;
}

bool CFrameBinarizer::AllocateWorkingMemory(size_t blocks, size_t w) {
    if (!TryResize(blockMin, blocks) || !TryResize(blockMax, blocks) || !TryResize(threshold, blocks) ||
        !TryResize(spare, blocks) || !TryReserve(frontier, blocks) || !TryReserve(kept, blocks) ||
        !TryReserve(filled, blocks) || !TryResize(mapSums, 2 * static_cast<size_t>(blockCols) + 4) ||
        !TryResize(bordered, 3 * BorderedSize()) || !TryResize(bandScratch, static_cast<size_t>(BandCount())))
        return false;
    for (BandScratch& b : bandScratch) {
        if (!TryResize(b.rowBytes, 3 * w) || !TryResize(b.rowScratch, 4 * w + 2) ||
            !TryResize(b.pixelRange, 4 * w + 12) || !TryReserve(b.spans, 2 * static_cast<size_t>(blockCols)))
            return false;
    }
    return true;
}

int32_t CFrameBinarizer::BandCount() const {
    if (!IsParallel(pool)) return 1;
    // Four bands a thread, since blank margins make some bands far lighter than
    // others; bands of at least 16 block rows, so that a band's work outweighs
    // handing it out.
    return std::max(1, std::min(4 * pool->Threads(), blockRows / 16));
}

void CFrameBinarizer::PrepareAllRows(int32_t height) {
    if (preparedRows >= height) return;
    if (prepareRows) {
        const int32_t bands = BandCount();
        RunTasks(pool, bands, [&](int32_t k) {
            const int32_t first = static_cast<int32_t>(int64_t{height} * k / bands);
            const int32_t end = static_cast<int32_t>(int64_t{height} * (k + 1) / bands);
            if (end > first) prepareRows(first, end);
        });
    }
    preparedRows = height;
}

void CFrameBinarizer::PrepareRowsBefore(int32_t end) {
    if (end <= preparedRows) return;
    if (prepareRows) prepareRows(preparedRows, end);
    preparedRows = end;
}

namespace {

}  // namespace

namespace {

// Bounds of the smoothed values of pixels between lo and hi: from lowest[lo] to
// highest[hi]. Interior columns weigh the 25 cells of even row + column and shift by
// 14, then clamp at 255; the edge columns weigh all 49 and shift by 15. With
// non-negative weights both are monotonic in every pixel.
struct SmoothedBounds {
    uint8_t lowest[256], highest[256];
    SmoothedBounds() {
        int32_t interior = 0, edge = 0;
        for (int32_t r = 0; r < 7; ++r)
            for (int32_t c = 0; c < 7; ++c) {
                edge += CFrameBinarizer::kKernel[r][c];
                if ((r + c) % 2 == 0) interior += CFrameBinarizer::kKernel[r][c];
            }
        for (int32_t p = 0; p < 256; ++p) {
            const int32_t inner = std::min((interior * p) >> 14, 255);
            const int32_t outer = (edge * p) >> 15;
            lowest[p] = static_cast<uint8_t>(std::min(inner, outer));
            highest[p] = static_cast<uint8_t>(std::max(inner, outer));
        }
    }
};

const SmoothedBounds& Bounds() {
    static const SmoothedBounds bounds;
    return bounds;
}

// The minimum of lo and the maximum of hi over the columns [x0, x1) of each group of 8.
void GroupExtremes(const uint8_t* lo, const uint8_t* hi, int32_t x0, int32_t x1, uint8_t* groupLo,
                   uint8_t* groupHi) {
    const int32_t done = BlockExtremesVector(lo + x0, hi + x0, x1 - x0, groupLo + x0 / 8, groupHi + x0 / 8);
    for (int32_t g = x0 + 8 * done; g < x1; g += 8) {
        uint8_t a = 255, b = 0;
        for (int32_t x = g; x < std::min(g + 8, x1); ++x) {
            a = std::min(a, lo[x]);
            b = std::max(b, hi[x]);
        }
        groupLo[g / 8] = a;
        groupHi[g / 8] = b;
    }
}

// Spans of smoothed blocks closer than this many columns are smoothed as one.
constexpr int32_t kSpanGap = 64;

}  // namespace

// A block's minimum and maximum matter only when their difference exceeds
// kMinContrast; otherwise its first threshold is 0 whatever they are. The windows of
// block row R read rows 8R .. 8R + 13 (fewer at the bottom) and block c's columns
// read columns 8c - 3 .. 8c + 10 (within the page), so the extremes of those pixels
// bound its smoothed values. Blocks whose bounds are within kMinContrast are not
// smoothed and keep 0 and 0; the others are smoothed in spans of whole blocks, which
// give them the very values of smoothing every window over the whole row.
void CFrameBinarizer::BlockStatistics(const uint8_t* const* gray, int32_t width, int32_t height) {
    std::fill(blockMin.begin(), blockMin.end(), uint8_t{0});
    std::fill(blockMax.begin(), blockMax.end(), uint8_t{0});
    // Windows start every 8 rows up to height - 7; each band takes whole block rows,
    // which read the gray rows only and write their own rows of the statistics.
    const int32_t windows = height >= 7 ? (height - 7) / 8 + 1 : 0;
    const int32_t bands = BandCount();
    RunTasks(pool, bands, [&](int32_t k) {
        const int32_t first = static_cast<int32_t>(int64_t{windows} * k / bands);
        const int32_t end = static_cast<int32_t>(int64_t{windows} * (k + 1) / bands);
        BlockStatisticsRows(gray, width, height, first, end, bandScratch[static_cast<size_t>(k)]);
    });
}

void CFrameBinarizer::BlockStatisticsRows(const uint8_t* const* gray, int32_t width, int32_t height, int32_t first,
                                          int32_t end, BandScratch& scratch) {
    const size_t w = static_cast<size_t>(width);
    uint8_t* v = scratch.rowBytes.data();
    uint8_t* colMin = v + w;
    uint8_t* colMax = colMin + w;
    std::vector<int32_t>& spans = scratch.spans;
    int16_t* rowScratch = scratch.rowScratch.data();
    // Column extremes with 3 columns at each side that change nothing, then spread.
    uint8_t* pixelMin = scratch.pixelRange.data() + 3;
    uint8_t* pixelMax = pixelMin + w + 6;
    uint8_t* nearMin = pixelMax + w + 3;
    uint8_t* nearMax = nearMin + w;
    std::memset(pixelMin - 3, 255, 3);
    std::memset(pixelMin + w, 255, 3);
    std::memset(pixelMax - 3, 0, 3);
    std::memset(pixelMax + w, 0, 3);
    const SmoothedBounds& bounds = Bounds();
    const int32_t lastWindow = height - 7;
    for (int32_t j0 = 8 * first; j0 <= lastWindow && j0 < 8 * end; j0 += 8) {
        const int32_t j1 = std::min(j0 + 7, lastWindow);
        uint8_t* lo = blockMin.data() + static_cast<size_t>(j0 / 8) * static_cast<size_t>(blockCols);
        uint8_t* hi = blockMax.data() + static_cast<size_t>(j0 / 8) * static_cast<size_t>(blockCols);
        PrepareRowsBefore(j1 + 7);
        ColumnExtremesVector(gray + j0, j1 + 7 - j0, pixelMin, pixelMax, width);
        SpreadExtremesVector(pixelMin, pixelMax, nearMin, nearMax, width);
        GroupExtremes(nearMin, nearMax, 0, width, lo, hi);
        spans.clear();
        for (int32_t c = 0; c < blockCols; ++c) {
            if (bounds.highest[hi[c]] - bounds.lowest[lo[c]] <= kMinContrast) continue;
            const int32_t x0 = 8 * c;
            const int32_t x1 = std::min(x0 + 8, width);
            if (!spans.empty() && x0 - spans.back() < kSpanGap) {
                spans.back() = x1;
            } else {
                spans.push_back(x0);
                spans.push_back(x1);
            }
        }
        std::memset(lo, 0, static_cast<size_t>(blockCols));
        std::memset(hi, 0, static_cast<size_t>(blockCols));
        if (spans.empty()) continue;
        std::memset(colMin, 255, w);
        std::memset(colMax, 0, w);
        for (int32_t j = j0; j <= j1; ++j) {
            const uint8_t* const* win = gray + j;
            for (size_t s = 0; s < spans.size(); s += 2) {
                const int32_t x0 = spans[s];
                const int32_t x1 = spans[s + 1];
                SmoothWindowVector(win, rowScratch, v, width, x0, x1);
                for (int32_t x = x0; x < std::min(x1, 3); ++x)
                    v[x] = static_cast<uint8_t>(EdgeSmoothedSymmetric(win, x, width));
                for (int32_t x = std::max(x0, width - 3); x < x1; ++x)
                    v[x] = static_cast<uint8_t>(EdgeSmoothedSymmetric(win, x, width));
                RunningMinMaxVector(v + x0, colMin + x0, colMax + x0, x1 - x0);
            }
        }
        for (size_t s = 0; s < spans.size(); s += 2) GroupExtremes(colMin, colMax, spans[s], spans[s + 1], lo, hi);
    }
}

void CFrameBinarizer::InitialThresholds() {
    const size_t blocks = threshold.size();
    // Restricted pointers: the byte arrays do not overlap, so the loop vectorises.
    const uint8_t* __restrict lo = blockMin.data();
    const uint8_t* __restrict hi = blockMax.data();
    uint8_t* __restrict t = threshold.data();
    for (size_t i = 0; i < blocks; ++i)
        t[i] = hi[i] - lo[i] > kMinContrast ? static_cast<uint8_t>((lo[i] + hi[i]) / 2) : uint8_t{0};
}

size_t CFrameBinarizer::BorderedSize() const {
    return static_cast<size_t>(blockRows + 2) * static_cast<size_t>(blockCols + 2);
}

// The threshold passes: blocks without a threshold take the rounded mean of their
// non-zero neighbours, pass after pass, until none changes or kMaxPasses. Passes 1 and 2 average the whole map with
// the vector kernel. From pass 3 on, the frontier blocks are worked in two copies
// of the map with a border of zero blocks, so that every neighbour is at a fixed
// offset; the copies stay equal except at the blocks the last pass filled, which
// are brought over before the next pass instead of copying the whole plane. The
// order of the frontier differs from walking the map, but each pass reads only the
// previous plane, so the values do not depend on it.
void CFrameBinarizer::BlockThresholds() {
    InitialThresholds();
    uint8_t* read = threshold.data();
    uint8_t* write = spare.data();
    for (int32_t pass = 1; pass <= 2; ++pass) {
        const bool averaged = AverageMapVector(read, write, blockRows, blockCols, mapSums.data());
        std::swap(read, write);
        if (!averaged) {
            FinishThresholds(read);
            return;
        }
    }
    const int32_t pitch = blockCols + 2;
    const size_t size = BorderedSize();
    uint8_t* planeRead = bordered.data();
    uint8_t* planeWrite = planeRead + size;
    uint8_t* onFrontier = planeWrite + size;
    std::memset(planeRead, 0, size);
    std::fill(onFrontier, onFrontier + size, uint8_t{1});  // border blocks never join
    for (int32_t r = 0; r < blockRows; ++r) {
        const size_t at = static_cast<size_t>(r + 1) * pitch + 1;
        std::memcpy(planeRead + at, read + static_cast<size_t>(r) * blockCols, static_cast<size_t>(blockCols));
        std::memset(onFrontier + at, 0, static_cast<size_t>(blockCols));
    }
    std::memcpy(planeWrite, planeRead, size);
    const int32_t around[8] = {-pitch - 1, -pitch, -pitch + 1, -1, 1, pitch - 1, pitch, pitch + 1};
    // ceil(2^16 / n): (a * kReciprocal[n]) >> 16 is a / n for every a up to 2299,
    // beyond the largest rounded sum 8 * 255 + 4.
    constexpr int32_t kReciprocal[9] = {0, 0, 32768, 21846, 16384, 13108, 10923, 9363, 8192};
    // The first frontier: zero blocks with a non-zero neighbour, marked by the
    // kernel and listed eight marks at a time (the border stays marked).
    FrontierMarksVector(planeRead, onFrontier, blockRows, blockCols, pitch);
    frontier.clear();
    for (int32_t r = 1; r <= blockRows; ++r) {
        const int32_t rowStart = r * pitch;
        for (int32_t c = 1; c <= blockCols; c += 8) {
            const int32_t count = std::min(8, blockCols + 1 - c);
            uint64_t eight = 0;
            std::memcpy(&eight, onFrontier + rowStart + c, static_cast<size_t>(count));
            if (eight == 0) continue;
            for (int32_t k = 0; k < count; ++k)
                if (onFrontier[rowStart + c + k] != 0) frontier.push_back(rowStart + c + k);
        }
    }
    filled.clear();
    for (int32_t pass = 3; pass <= kMaxPasses; ++pass) {
        for (const int32_t i : filled) planeWrite[i] = planeRead[i];
        bool averaged = false;
        kept.clear();
        filled.clear();
        for (const int32_t i : frontier) {
            int32_t n = 0, sum = 0;
            for (const int32_t d : around) {
                const uint8_t v = planeRead[i + d];
                n += v != 0;
                sum += v;
            }
            // The block itself is 0, so it adds nothing to the count or the sum.
            uint8_t value = 0;
            if (n >= 2) {
                value = static_cast<uint8_t>(((sum + n / 2) * kReciprocal[n]) >> 16);
                averaged = true;
            }
            planeWrite[i] = value;
            (value == 0 ? kept : filled).push_back(i);
        }
        for (const int32_t i : filled)
            for (const int32_t d : around) {
                const int32_t k = i + d;
                if (planeWrite[k] == 0 && onFrontier[k] == 0) {
                    onFrontier[k] = 1;
                    kept.push_back(k);
                }
            }
        frontier.swap(kept);
        std::swap(planeRead, planeWrite);
        if (!averaged) break;
    }
    for (int32_t r = 0; r < blockRows; ++r)
        std::memcpy(threshold.data() + static_cast<size_t>(r) * blockCols,
                    planeRead + static_cast<size_t>(r + 1) * pitch + 1, static_cast<size_t>(blockCols));
    FinishThresholds(threshold.data());
}

void CFrameBinarizer::FinishThresholds(const uint8_t* map) {
    if (map != threshold.data()) std::memcpy(threshold.data(), map, threshold.size());
    for (uint8_t& t : threshold)
        if (t == 0) t = static_cast<uint8_t>(kSmallPageThreshold);
}

void CFrameBinarizer::PixelDecisions(const uint8_t* const* gray, uint8_t* const* out, int32_t width,
                                     int32_t height) {
    const int32_t bands = BandCount();
    if (bands == 1) {
        DecideRowsVector(gray, out, width, height, threshold.data(), blockCols, bandScratch[0].rowScratch.data());
        return;
    }
    // Rows 1 .. H - 2 are decided; band k takes rows from cut k to cut k + 1, cuts
    // one past a multiple of 8, so that the kernel, handed the rows from the one
    // before its first, finds each row's block row and refills its limits where the
    // whole page would.
    const int32_t blockRowsDecided = (height - 2) / 8;
    RunTasks(pool, bands, [&](int32_t k) {
        const int32_t first = k == 0 ? 1 : 8 * static_cast<int32_t>(int64_t{blockRowsDecided} * k / bands) + 1;
        const int32_t end =
            k == bands - 1 ? height - 1 : 8 * static_cast<int32_t>(int64_t{blockRowsDecided} * (k + 1) / bands) + 1;
        if (end <= first) return;
        const int32_t shift = first - 1;
        DecideRowsVector(gray + shift, out + shift, width, end - shift + 1,
                         threshold.data() + static_cast<size_t>(shift / 8) * static_cast<size_t>(blockCols), blockCols,
                         bandScratch[static_cast<size_t>(k)].rowScratch.data());
    });
}
