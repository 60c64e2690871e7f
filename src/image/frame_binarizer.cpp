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
#include "platform/try_alloc.h"

const int32_t CFrameBinarizer::kKernel[7][7] = {
    {23, 117, 211, 234, 211, 117, 23},         {117, 540, 915, 1056, 915, 540, 117},
    {211, 915, 1549, 1807, 1549, 915, 211},    {234, 1056, 1807, 2113, 1807, 1056, 234},
    {211, 915, 1549, 1807, 1549, 915, 211},    {117, 540, 915, 1056, 915, 540, 117},
    {23, 117, 211, 234, 211, 117, 23},
};

namespace {

// Gray threshold of pages too small for blocks, and of blocks that never got one.
constexpr int32_t kPlainThreshold = 128;

// Full 49-cell smoothing of the column x, with columns outside the page taking the
// nearest edge column. Used for the three columns at each side.
inline int32_t EdgeSmoothed(const uint8_t* const* win, int32_t x, int32_t width) {
    int32_t sum = 0;
    for (int32_t r = 0; r < 7; ++r) {
        for (int32_t c = 0; c < 7; ++c) {
            const int32_t cx = std::clamp(x - 3 + c, 0, width - 1);
            sum += CFrameBinarizer::kKernel[r][c] * win[r][cx];
        }
    }
    return sum >> 15;  // the 49 weights sum to 32893, so this stays at most 255
}

// The same sum as EdgeSmoothed by the kernel's symmetries: rows r and 6 - r, and
// columns c and 6 - c, have the same weight, so each of the 16 distinct weights
// multiplies the sum of its pixels once. Whole numbers, so the sum is the same.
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
        ThresholdRows(gray, out, width, height, kPlainThreshold);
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
    if (vectorKernels) BlockStatisticsFast(gray, width, height);
    else BlockStatistics(gray, width, height);
    if (vectorKernels) BlockThresholdsFast();
    else BlockThresholds();
    PrepareRowsBefore(height);
    PixelDecisions(gray, out, width, height);
    return 1;
}

bool CFrameBinarizer::AllocateWorkingMemory(size_t blocks, size_t w) {
    const bool both = TryResize(blockMin, blocks) && TryResize(blockMax, blocks) && TryResize(threshold, blocks) &&
                      TryResize(spare, blocks) && TryReserve(frontier, blocks) && TryReserve(kept, blocks) &&
                      TryReserve(filled, blocks) && TryResize(rowBytes, 3 * w);
    if (!both) return false;
    // Each way has its own buffers besides.
    if (!vectorKernels)
        return TryResize(listed, blocks) && TryResize(rowSums, 4 * w) && TryResize(columnSums, 2 * w + 8);
    return TryResize(mapSums, 2 * static_cast<size_t>(blockCols) + 4) && TryResize(rowScratch, 4 * w + 2) &&
           TryResize(bordered, 3 * BorderedSize()) && TryResize(pixelRange, 4 * w + 12) &&
           TryReserve(spans, 2 * static_cast<size_t>(blockCols));
}

void CFrameBinarizer::PrepareRowsBefore(int32_t end) {
    if (end <= preparedRows) return;
    if (prepareRows) prepareRows(preparedRows, end);
    preparedRows = end;
}

namespace {

// Row pairs of one window as whole numbers in floats. The restrict qualifiers tell
// the compiler that the byte rows and the sums do not overlap, so it vectorises.
void PairRows(const uint8_t* const* win, float* __restrict p06, float* __restrict p15, float* __restrict p24,
              float* __restrict p33, int32_t width) {
    const uint8_t* __restrict r0 = win[0];
    const uint8_t* __restrict r1 = win[1];
    const uint8_t* __restrict r2 = win[2];
    const uint8_t* __restrict r3 = win[3];
    const uint8_t* __restrict r4 = win[4];
    const uint8_t* __restrict r5 = win[5];
    const uint8_t* __restrict r6 = win[6];
    for (int32_t x = 0; x < width; ++x) {
        p06[x] = static_cast<float>(r0[x] + r6[x]);
        p15[x] = static_cast<float>(r1[x] + r5[x]);
        p24[x] = static_cast<float>(r2[x] + r4[x]);
        p33[x] = static_cast<float>(r3[x]);
    }
}

// Checkerboard smoothing of the interior columns 3 .. W - 4.
void SmoothInterior(const float* __restrict p06, const float* __restrict p15, const float* __restrict p24,
                    const float* __restrict p33, uint8_t* __restrict v, int32_t width) {
    for (int32_t x = 3; x < width - 3; ++x) {
        const float sum = 23.0f * (p06[x - 3] + p06[x + 3]) + 211.0f * (p06[x - 1] + p06[x + 1]) +
                          540.0f * (p15[x - 2] + p15[x + 2]) + 1056.0f * p15[x] +
                          211.0f * (p24[x - 3] + p24[x + 3]) + 1549.0f * (p24[x - 1] + p24[x + 1]) +
                          1056.0f * (p33[x - 2] + p33[x + 2]) + 2113.0f * p33[x];
        v[x] = static_cast<uint8_t>(std::min(static_cast<int32_t>(sum) >> 14, 255));
    }
}

void RunningMinMax(const uint8_t* __restrict v, uint8_t* __restrict lo, uint8_t* __restrict hi, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        lo[x] = std::min(lo[x], v[x]);
        hi[x] = std::max(hi[x], v[x]);
    }
}

}  // namespace

void CFrameBinarizer::BlockStatistics(const uint8_t* const* gray, int32_t width, int32_t height) {
    const size_t w = static_cast<size_t>(width);
    float* s06 = rowSums.data();
    float* s15 = s06 + w;
    float* s24 = s15 + w;
    float* s33 = s24 + w;
    uint8_t* v = rowBytes.data();
    uint8_t* colMin = v + w;
    uint8_t* colMax = colMin + w;
    // Blocks of rows no window reaches keep minimum 0 and maximum 0.
    std::fill(blockMin.begin(), blockMin.end(), uint8_t{0});
    std::fill(blockMax.begin(), blockMax.end(), uint8_t{0});
    const int32_t lastWindow = height - 7;
    for (int32_t j = 0; j <= lastWindow; ++j) {
        PrepareRowsBefore(j + 7);
        const uint8_t* const* win = gray + j;
        PairRows(win, s06, s15, s24, s33, width);
        SmoothInterior(s06, s15, s24, s33, v, width);
        for (int32_t x = 0; x < 3; ++x) v[x] = static_cast<uint8_t>(EdgeSmoothed(win, x, width));
        for (int32_t x = width - 3; x < width; ++x) v[x] = static_cast<uint8_t>(EdgeSmoothed(win, x, width));

        // Per column over the windows of this block row, then per block once the
        // block row's last window is in: the same minimum and maximum.
        if (j % 8 == 0) {
            std::memset(colMin, 255, w);
            std::memset(colMax, 0, w);
        }
        RunningMinMax(v, colMin, colMax, width);
        if (j % 8 == 7 || j == lastWindow) {
            const size_t rowBase = static_cast<size_t>(j / 8) * static_cast<size_t>(blockCols);
            for (int32_t c = 0; c < blockCols; ++c) {
                const int32_t x0 = 8 * c;
                const int32_t x1 = std::min(x0 + 8, width);
                uint8_t lo = 255, hi = 0;
                for (int32_t x = x0; x < x1; ++x) {
                    lo = std::min(lo, colMin[x]);
                    hi = std::max(hi, colMax[x]);
                }
                blockMin[rowBase + c] = lo;
                blockMax[rowBase + c] = hi;
            }
        }
    }
}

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
// give them the very values of BlockStatistics.
void CFrameBinarizer::BlockStatisticsFast(const uint8_t* const* gray, int32_t width, int32_t height) {
    const size_t w = static_cast<size_t>(width);
    uint8_t* v = rowBytes.data();
    uint8_t* colMin = v + w;
    uint8_t* colMax = colMin + w;
    // Column extremes with 3 columns at each side that change nothing, then spread.
    uint8_t* pixelMin = pixelRange.data() + 3;
    uint8_t* pixelMax = pixelMin + w + 6;
    uint8_t* nearMin = pixelMax + w + 3;
    uint8_t* nearMax = nearMin + w;
    std::memset(pixelMin - 3, 255, 3);
    std::memset(pixelMin + w, 255, 3);
    std::memset(pixelMax - 3, 0, 3);
    std::memset(pixelMax + w, 0, 3);
    std::fill(blockMin.begin(), blockMin.end(), uint8_t{0});
    std::fill(blockMax.begin(), blockMax.end(), uint8_t{0});
    const SmoothedBounds& bounds = Bounds();
    const int32_t lastWindow = height - 7;
    for (int32_t j0 = 0; j0 <= lastWindow; j0 += 8) {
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
                SmoothWindowVector(win, rowScratch.data(), v, width, x0, x1);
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

void CFrameBinarizer::BlockThresholds() {
    const size_t blocks = threshold.size();
    InitialThresholds();
    // The mean of the non-zero values in the clipped 3 x 3 neighbourhood of block
    // (r, c) of plane `in`, or the block's own value when fewer than two are non-zero.
    auto average = [this](const uint8_t* in, int32_t r, int32_t c, bool& averaged) -> uint8_t {
        int32_t n = 0, s = 0;
        for (int32_t rr = std::max(r - 1, 0); rr <= std::min(r + 1, blockRows - 1); ++rr) {
            const uint8_t* row = in + static_cast<size_t>(rr) * blockCols;
            for (int32_t cc = std::max(c - 1, 0); cc <= std::min(c + 1, blockCols - 1); ++cc) {
                if (row[cc] != 0) {
                    ++n;
                    s += row[cc];
                }
            }
        }
        if (n < 2) return in[static_cast<size_t>(r) * blockCols + c];
        averaged = true;
        return static_cast<uint8_t>((s + n / 2) / n);
    };
    uint8_t* read = threshold.data();
    uint8_t* write = spare.data();
    // From pass 3 on only blocks still 0 change, and only those with a non-zero
    // neighbour can: the passes work on that frontier, grown around every block
    // that gets a value, instead of the whole map.
    // The lists hold distinct blocks, so they stay within their reserved room.
    frontier.clear();
    auto addNeighbours = [&](const uint8_t* plane, int32_t i) {
        const int32_t r = i / blockCols, c = i % blockCols;
        for (int32_t rr = std::max(r - 1, 0); rr <= std::min(r + 1, blockRows - 1); ++rr)
            for (int32_t cc = std::max(c - 1, 0); cc <= std::min(c + 1, blockCols - 1); ++cc) {
                const int32_t k = rr * blockCols + cc;
                if (plane[k] == 0 && listed[k] == 0) {
                    listed[k] = 1;
                    kept.push_back(k);
                }
            }
    };
    for (int32_t pass = 1; pass <= kMaxPasses; ++pass) {
        bool averaged = false;
        if (pass <= 2) {
            for (int32_t r = 0; r < blockRows; ++r)
                for (int32_t c = 0; c < blockCols; ++c)
                    write[static_cast<size_t>(r) * blockCols + c] = average(read, r, c, averaged);
        } else {
            // Every non-zero block copies itself, so the plane is copied whole.
            std::memcpy(write, read, blocks);
            kept.clear();
            filled.clear();
            for (const int32_t i : frontier) {
                const uint8_t value = average(read, i / blockCols, i % blockCols, averaged);
                write[i] = value;
                (value == 0 ? kept : filled).push_back(i);
            }
            for (const int32_t i : filled) addNeighbours(write, i);
            frontier.swap(kept);
        }
        std::swap(read, write);
        if (!averaged) break;
        if (pass == 2) {
            std::fill(listed.begin(), listed.end(), uint8_t{0});
            kept.clear();
            for (size_t i = 0; i < blocks; ++i)
                if (read[i] != 0) addNeighbours(read, static_cast<int32_t>(i));
            frontier.swap(kept);
        }
    }
    FinishThresholds(read);
}

size_t CFrameBinarizer::BorderedSize() const {
    return static_cast<size_t>(blockRows + 2) * static_cast<size_t>(blockCols + 2);
}

// The same passes as BlockThresholds. Passes 1 and 2 average the whole map with
// the vector kernel. From pass 3 on, the frontier blocks are worked in two copies
// of the map with a border of zero blocks, so that every neighbour is at a fixed
// offset; the copies stay equal except at the blocks the last pass filled, which
// are brought over before the next pass instead of copying the whole plane. The
// order of the frontier differs from BlockThresholds, but each pass reads only the
// previous plane, so the values do not depend on it.
void CFrameBinarizer::BlockThresholdsFast() {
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
        if (t == 0) t = static_cast<uint8_t>(kPlainThreshold);
}

namespace {

// The [1 2 1] x [1 2 1] weighting of row y: s[x] for every column, the edge columns
// with their neighbour counted twice in place of the missing one.
void WeightedRow(const uint8_t* __restrict up, const uint8_t* __restrict cur, const uint8_t* __restrict dn,
                 int32_t* __restrict v, int32_t* __restrict s, int32_t width) {
    for (int32_t x = 0; x < width; ++x) v[x] = up[x] + 2 * cur[x] + dn[x];
    s[0] = 2 * (v[0] + v[1]);
    for (int32_t x = 1; x < width - 1; ++x) s[x] = v[x - 1] + 2 * v[x] + v[x + 1];
    s[width - 1] = 2 * (v[width - 2] + v[width - 1]);
}

}  // namespace

void CFrameBinarizer::PixelDecisions(const uint8_t* const* gray, uint8_t* const* out, int32_t width,
                                     int32_t height) {
    if (vectorKernels) {
        DecideRowsVector(gray, out, width, height, threshold.data(), blockCols, rowScratch.data());
        return;
    }
    int32_t* v = columnSums.data();
    int32_t* s = v + width;
    const int32_t fullBytes = width / 8;
    // Rows 0 and H - 1 stay white.
    for (int32_t y = 1; y < height - 1; ++y) {
        WeightedRow(gray[y - 1], gray[y], gray[y + 1], v, s, width);
        const uint8_t* t = threshold.data() + static_cast<size_t>(y / 8) * blockCols;
        uint8_t* o = out[y];
        for (int32_t k = 0; k < fullBytes; ++k) {
            const int32_t limit = 16 * t[k];
            const int32_t* p = s + 8 * k;
            o[k] = static_cast<uint8_t>((p[0] < limit) << 7 | (p[1] < limit) << 6 | (p[2] < limit) << 5 |
                                        (p[3] < limit) << 4 | (p[4] < limit) << 3 | (p[5] < limit) << 2 |
                                        (p[6] < limit) << 1 | (p[7] < limit));
        }
        if (fullBytes * 8 < width) {
            // The last, partial byte: bits after the last pixel stay 0.
            const int32_t limit = 16 * t[fullBytes];
            uint8_t byte = 0;
            for (int32_t x = fullBytes * 8; x < width; ++x)
                if (s[x] < limit) byte |= static_cast<uint8_t>(0x80u >> (x & 7));
            o[fullBytes] = byte;
        }
    }
}
