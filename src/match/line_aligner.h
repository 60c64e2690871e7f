// Alignment of a line set on a reference corner: the first long horizontal line on
// which two long vertical lines begin gives the row, the first long vertical line
// at whose ends two long horizontal lines begin gives the column. Also the integer
// distances that alignment and scoring share.
#pragma once

#include <cstdint>

#include "dirline/frame_line.h"
#include "match/line_template.h"

// A reference corner (column, row).
struct ReferencePoint {
    int32_t column;
    int32_t row;
};

// A line reduced to what alignment and scoring read, with its length cached.
// Coordinates are 64-bit so that shifting file coordinates by a reference point
// cannot overflow.
struct AlignedLine {
    int64_t x1;
    int64_t y1;
    int64_t x2;
    int64_t y2;
    double quality;
    int32_t len;  // TruncatedDistance of the two end points
};

// sqrt(dx^2 + dy^2) truncated toward zero. The sum is formed in integers; each
// difference is limited to the int32 range first, so absurd coordinates from a file
// give a huge distance (at most 2147483647) instead of an overflow.
int32_t TruncatedDistance(int64_t ax, int64_t ay, int64_t bx, int64_t by);

// Squared distance as TruncatedDistance forms it; TruncatedDistance < k exactly
// when this is below k * k.
int64_t SquaredDistance(int64_t ax, int64_t ay, int64_t bx, int64_t by);

// Distance of p from the line through a and b, truncated toward zero: |p.x - a.x|
// when the line is vertical, |p.y - a.y| when horizontal, else the cross product
// divided by the length of b - a. Saturates at 2147483647.
int32_t PointLineDistance(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py);

// The aligned form of a line given by its end points and quality.
AlignedLine MakeAlignedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double quality);

class CLineAligner {
public:
    virtual ~CLineAligner() = default;

    // Finds the reference corner of a horizontal and a vertical set. Returns true
    // with `out` set when both a reference row and a reference column exist;
    // otherwise false, and `out` is left as it was. A null set counts as empty.
    [[nodiscard]] bool FindReferencePoint(const AlignedLine* horizontal, int32_t horizontalCount,
                                          const AlignedLine* vertical, int32_t verticalCount,
                                          ReferencePoint& out) const;
    [[nodiscard]] bool FindReferencePoint(const FrameLine* horizontal, int32_t horizontalCount,
                                          const FrameLine* vertical, int32_t verticalCount,
                                          ReferencePoint& out) const;
    [[nodiscard]] bool FindReferencePoint(const TemplateLine* horizontal, int32_t horizontalCount,
                                          const TemplateLine* vertical, int32_t verticalCount,
                                          ReferencePoint& out) const;
};
