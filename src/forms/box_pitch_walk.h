// The sides of a row of character boxes whose boxes differ a little in width: the
// pitch is followed from side to side instead of laid over the row as one grid.
#pragma once

#include <cstdint>
#include <vector>

// For the x of a row's lines (sorted), 1 for each line on the row's pitch: from
// the line at `ref` the walk goes both ways, taking at each step the line nearest
// one pitch beyond the last side taken (within `tol`), which then anchors the
// next step; where no line lies there (a side not found) the walk steps on one
// pitch from the expected place.
std::vector<uint8_t> WalkPitch(const std::vector<double>& xs, double ref, double pitch, double tol);
