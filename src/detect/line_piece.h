// The records of erasure planning that the detector owns: a pixel point and one
// stretch of one line between two of its nodes.
#pragma once

#include <cstdint>
#include <type_traits>

// A pixel position: column x, row y.
struct LinePoint {
    int32_t x;
    int32_t y;
};
static_assert(std::is_trivially_copyable_v<LinePoint>);

// One stretch of one line between two consecutive nodes. `line` indexes the
// combined list: horizontal lines first, then vertical lines.
struct LinePiece {
    int32_t line;
    LinePoint from;
    LinePoint to;
};
static_assert(std::is_trivially_copyable_v<LinePiece>);
