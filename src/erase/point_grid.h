// The points of a list filed by the square cell of the page that holds each: the
// points near a place are among those of the few cells around it, found without
// a walk over the whole list. Erasure planning looks up nodes near line ends and
// near other nodes with it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "detect/line_piece.h"

class CPointGrid {
public:
    // Side of a cell in pixels.
    static constexpr int64_t kCellSide = 32;
    // A box touching more cells than this is looked up by a walk over every point.
    static constexpr int64_t kMaxCellsPerLookup = 64;

    // Files `points` (indices 0 .. size - 1). Returns false, with the grid empty,
    // when the memory cannot be had.
    bool Build(const std::vector<LinePoint>& points);

    // Calls visit(i) once for every filed point i that may lie within `reach`
    // pixels of p along x and along y: every point that does, and some others of
    // the same cells. The order is not that of the indices.
    template <class Visit>
    void ForEachNear(LinePoint p, int32_t reach, Visit&& visit) const {
        const int64_t x0 = CellOf(int64_t{p.x} - reach);
        const int64_t x1 = CellOf(int64_t{p.x} + reach);
        const int64_t y0 = CellOf(int64_t{p.y} - reach);
        const int64_t y1 = CellOf(int64_t{p.y} + reach);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerLookup) {
            for (int32_t i = 0; i < count; ++i) visit(i);
            return;
        }
        for (int64_t cx = x0; cx <= x1; ++cx) {
            auto it = std::lower_bound(entries.begin(), entries.end(), Entry{cx, y0, INT32_MIN}, Before);
            for (; it != entries.end() && it->cx == cx && it->cy <= y1; ++it) visit(it->index);
        }
    }

private:
    struct Entry {
        int64_t cx;
        int64_t cy;
        int32_t index;
    };
    static bool Before(const Entry& a, const Entry& b) {
        if (a.cx != b.cx) return a.cx < b.cx;
        if (a.cy != b.cy) return a.cy < b.cy;
        return a.index < b.index;
    }
    // The cell holding coordinate v (rounded down, also below 0).
    static int64_t CellOf(int64_t v) { return v >= 0 ? v / kCellSide : -((-v + kCellSide - 1) / kCellSide); }

    std::vector<Entry> entries;
    int32_t count = 0;
};
