// The frame binarizer's plain loops: see reference_frame_binarizer.h. The
// smoothing sums are whole numbers below 2^24, exact in single precision.
#include "image/reference/reference_frame_binarizer.h"

#include <algorithm>
#include <cstring>

#include "image/frame_binarizer.h"
#include "image/threshold_tools.h"
#include "platform/try_alloc.h"

namespace reference {

namespace {

constexpr int32_t kMinContrast = ::CFrameBinarizer::kMinContrast;
constexpr int32_t kMaxPasses = ::CFrameBinarizer::kMaxPasses;
constexpr int32_t kSmallPageThreshold = ::CFrameBinarizer::kSmallPageThreshold;

// Full 49-cell smoothing of the column x, with columns outside the page taking the
// nearest edge column. Used for the three columns at each side.
inline int32_t EdgeSmoothed(const uint8_t* const* win, int32_t x, int32_t width) {
    int32_t sum = 0;
    for (int32_t r = 0; r < 7; ++r) {
        for (int32_t c = 0; c < 7; ++c) {
            const int32_t cx = std::clamp(x - 3 + c, 0, width - 1);
            sum += ::CFrameBinarizer::kKernel[r][c] * win[r][cx];
        }
    }
    return sum >> 15;  // the 49 weights sum to 32893, so this stays at most 255
}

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

int32_t FrameBinarizer::Run(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height) {
    preparedRows = 0;
    if (width < 8 || height < 8) {
        PrepareRowsBefore(height);
        ThresholdRows(gray, out, width, height, kSmallPageThreshold);
        return 1;
    }
    blockCols = (width + 7) / 8;
    blockRows = (height + 7) / 8;
    const size_t blocks = static_cast<size_t>(blockCols) * static_cast<size_t>(blockRows);
    if (!AllocateWorkingMemory(blocks, static_cast<size_t>(width))) return 0;
    BlockStatistics(gray, width, height);
    BlockThresholds();
    PrepareRowsBefore(height);
    PixelDecisions(gray, out, width, height);
    return 1;
}

bool FrameBinarizer::AllocateWorkingMemory(size_t blocks, size_t w) {
    return TryResize(blockMin, blocks) && TryResize(blockMax, blocks) && TryResize(threshold, blocks) &&
           TryResize(spare, blocks) && TryReserve(frontier, blocks) && TryReserve(kept, blocks) &&
           TryReserve(filled, blocks) && TryResize(rowBytes, 3 * w) && TryResize(listed, blocks) &&
           TryResize(rowSums, 4 * w) && TryResize(columnSums, 2 * w + 8);
}

void FrameBinarizer::PrepareRowsBefore(int32_t end) {
    if (end <= preparedRows) return;
    if (prepareRows) prepareRows(preparedRows, end);
    preparedRows = end;
}

void FrameBinarizer::BlockStatistics(const uint8_t* const* gray, int32_t width, int32_t height) {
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

void FrameBinarizer::InitialThresholds() {
    for (size_t i = 0; i < threshold.size(); ++i)
        threshold[i] = blockMax[i] - blockMin[i] > kMinContrast ? static_cast<uint8_t>((blockMin[i] + blockMax[i]) / 2)
                                                                : uint8_t{0};
}

void FrameBinarizer::BlockThresholds() {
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

void FrameBinarizer::FinishThresholds(const uint8_t* map) {
    if (map != threshold.data()) std::memcpy(threshold.data(), map, threshold.size());
    for (uint8_t& t : threshold)
        if (t == 0) t = static_cast<uint8_t>(kSmallPageThreshold);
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

void FrameBinarizer::PixelDecisions(const uint8_t* const* gray, uint8_t* const* out, int32_t width,
                                    int32_t height) {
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

}  // namespace reference
