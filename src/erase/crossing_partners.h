// The lines a line may meet within the planning tolerances. A meeting point
// counts when its distances to a segment's two ends sum to at most the
// segment's length L plus twice the tolerance t: it lies in an ellipse around
// the segment, no farther from it than sqrt(t * L + t * t). Lines whose boxes,
// grown by that reach, do not overlap cannot meet, so only the others are
// tried. The grown boxes are filed by the cells of a coarse grid they touch.
// Up to a few hundred lines (forms) every later line is a partner: trying them
// all costs less than filing the long lines of a form.
#pragma once

#include <cstdint>
#include <vector>

#include "dirline/frame_line.h"

class CCrossingPartners {
public:
    // Side of a cell in pixels.
    static constexpr int64_t kCellSide = 128;
    // A box touching more cells than this is tried against every line instead.
    static constexpr int64_t kMaxCellsPerBox = 256;
    // Up to this many lines no box is filed.
    static constexpr size_t kAllPairsUpTo = 256;

    // Files the lines; tolerances[i] is line i's (a negative one meets nothing).
    // Returns false, with nothing filed, when the memory cannot be had.
    bool Build(const std::vector<FrameLine>& lines, const std::vector<int32_t>& tolerances);

    // The lines j > i whose grown box overlaps line i's, in ascending order:
    // every line after i that may meet it within both tolerances.
    void PartnersOf(int32_t i, std::vector<int32_t>& out);

private:
    struct Box {
        double x0, y0, x1, y1;
        bool empty;
    };
    struct Entry {
        int64_t cx;
        int64_t cy;
        int32_t line;
    };
    static bool EntryBefore(const Entry& a, const Entry& b);
    static int64_t CellOf(double v);
    bool Overlap(int32_t a, int32_t b) const;
    bool Wide(const Box& b) const;
    void Take(int32_t i, int32_t j, std::vector<int32_t>& out);

    std::vector<Box> boxes;
    std::vector<Entry> entries;   // sorted by cell, then line
    std::vector<int32_t> wide;    // lines tried against every other, ascending
    std::vector<uint8_t> isWide;
    std::vector<uint32_t> seen;   // stamp of the last PartnersOf that took each line
    uint32_t stamp = 0;
    bool allPairs = false;        // every later line is a partner
};
