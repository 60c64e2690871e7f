// Bars of letters lying along a rule: see stroke_bars.h.
#include "erase/stroke_bars.h"

#include <algorithm>

#include "erase/try_append.h"
#include "platform/try_alloc.h"

namespace stroke_repair {

namespace {

// A column's cleared run at least this many cells thicker than the rule's holds a bar.
constexpr int32_t kBarExcess = 1;
// A bar covers at least this many columns, and at least twice the rule's thickness
// (a stroke ending on the rule covers about its own width).
constexpr int32_t kBarMinColumns = 6;

// The median thickness of the clean cleared runs; 0 when there is none.
int32_t RuleThickness(const std::vector<int32_t>& lo, const std::vector<int32_t>& hi, std::vector<int32_t>& room) {
    room.clear();
    for (size_t i = 0; i < lo.size(); ++i)
        if (lo[i] >= 0) room.push_back(hi[i] - lo[i] + 1);
    if (room.empty()) return 0;
    const auto mid = room.begin() + static_cast<std::ptrdiff_t>(room.size() / 2);
    std::nth_element(room.begin(), mid, room.end());
    return *mid;
}

// Whether a found line of the other direction meets or crosses the band within
// columns i0 .. i1: its foot thickens the rule's run there as a bar would.
bool CrossedWithin(const Repair& r, int32_t i0, int32_t i1) {
    if (r.crossings == nullptr) return false;
    const int64_t t0 = int64_t{r.w.t0} + i0;
    const int64_t t1 = int64_t{r.w.t0} + i1;
    for (const AlongSpan& s : *r.crossings)
        if (s.from <= t1 && s.to >= t0) return true;
    return false;
}

}  // namespace

bool SetAsideBars(Repair& r, std::vector<int32_t>& lo, std::vector<int32_t>& hi) {
    const int32_t count = r.w.count;
    std::vector<int32_t> room;
    if (!TryResize(r.bar, static_cast<size_t>(count)) || !TryReserve(room, static_cast<size_t>(count))) return false;
    std::fill(r.bar.begin(), r.bar.end(), 0);
    const int32_t thickness = RuleThickness(lo, hi, room);
    if (thickness <= 0) return true;
    const int32_t least = std::max(kBarMinColumns, 2 * thickness);
    // A thick cleared run with white on both sides of it: ink running on beyond it
    // is a stroke arriving (or the foot of a line of the other direction), no bar.
    auto thick = [&](int32_t i) {
        const int32_t a = r.clearedLo[static_cast<size_t>(i)];
        const int32_t b = r.clearedHi[static_cast<size_t>(i)];
        return a >= 0 && b - a + 1 >= thickness + kBarExcess && !r.Cur(i, a - 1) && !r.Cur(i, b + 1);
    };
    int32_t i = 0;
    while (i < count) {
        if (!thick(i)) {
            ++i;
            continue;
        }
        int32_t j = i;
        while (j + 1 < count && thick(j + 1)) ++j;
        if (j - i + 1 >= least && !CrossedWithin(r, i, j)) {
            for (int32_t c = i; c <= j; ++c) {
                r.bar[static_cast<size_t>(c)] = 1;
                lo[static_cast<size_t>(c)] = -1;
                hi[static_cast<size_t>(c)] = -1;
            }
        }
        i = j + 1;
    }
    return true;
}

namespace {

// Whether ink lies on the row beyond either edge of the band in columns i0 .. i1.
bool InkAtBandEdges(const Repair& r, int32_t i0, int32_t i1) {
    for (int32_t i = std::max(i0, 0); i <= std::min(i1, r.w.count - 1); ++i) {
        if (!r.BandKnown(i)) continue;
        if (r.Cur(i, r.b0[static_cast<size_t>(i)] - 1) || r.Cur(i, r.b1[static_cast<size_t>(i)] + 1)) return true;
    }
    return false;
}

// Makes the cells k0 .. k1 of column i that erasure cleared black again.
bool RestoreCleared(Repair& r, std::vector<uint8_t>& restored, int32_t i, int32_t k0, int32_t k1) {
    for (int32_t k = k0; k <= k1; ++k) {
        const size_t cell = r.At(i, k);
        if (!r.Before(i, k) || r.cur[cell] != 0) continue;
        if (!TryRoomForOne(r.restoredCells)) return false;
        r.cur[cell] = 1;
        restored[cell] = 1;
        r.restoredCells.push_back(static_cast<int32_t>(cell));
    }
    return true;
}

}  // namespace

bool RestoreBars(Repair& r, std::vector<uint8_t>& restored) {
    if (r.bar.empty() || r.first < 0) return true;
    int32_t i = r.first;
    while (i <= r.last) {
        if (!r.Bar(i)) {
            ++i;
            continue;
        }
        int32_t j = i;
        while (j + 1 <= r.last && r.Bar(j + 1)) ++j;
        if (InkAtBandEdges(r, i - 1, j + 1)) {
            for (int32_t c = i; c <= j; ++c) {
                if (!r.BandKnown(c)) continue;
                const int32_t b0 = r.b0[static_cast<size_t>(c)];
                const int32_t b1 = r.b1[static_cast<size_t>(c)];
                if (!RestoreCleared(r, restored, c, r.clearedLo[static_cast<size_t>(c)], b0 - 1) ||
                    !RestoreCleared(r, restored, c, b1 + 1, r.clearedHi[static_cast<size_t>(c)]))
                    return false;
            }
        }
        i = j + 1;
    }
    return true;
}

void MarkBarsInBand(const Repair& r, const std::vector<uint8_t>& restored, std::vector<uint8_t>& keep) {
    if (r.bar.empty() || r.first < 0) return;
    for (int32_t i = r.first; i <= r.last; ++i) {
        if (!r.Bar(i) || !r.BandKnown(i)) continue;
        const int32_t b0 = r.b0[static_cast<size_t>(i)];
        const int32_t b1 = r.b1[static_cast<size_t>(i)];
        // The band leaves a cell on each side (SetBand), so the edge rows lie in the window.
        const bool above = r.clearedLo[static_cast<size_t>(i)] < b0 && restored[r.At(i, b0 - 1)] != 0;
        const bool below = r.clearedHi[static_cast<size_t>(i)] > b1 && restored[r.At(i, b1 + 1)] != 0;
        if (!above && !below) continue;
        for (int32_t k = b0; k <= b1; ++k) keep[r.At(i, k)] = 1;
    }
}

}  // namespace stroke_repair
