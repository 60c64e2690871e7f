// Straight chain items as the pieces of printed box sides, shared by the
// check-box and box-group passes: the pieces themselves, where they lie and
// how far they reach, and the sides they make, added as tagged lines.
#pragma once

#include <cstdint>
#include <vector>

#include "detect/form_hooks.h"
#include "dirline/dir_line.h"

namespace box_pieces {

// A box or cell is at most this many times as tall as it is wide, and as wide as tall.
constexpr double kMaxAspect = 2.0;
// A side leans by at most this many pixels per pixel of length, beyond one pixel.
constexpr double kMaxLean = 0.1;
// Ends and corners meet within this many pixels plus this share of the side.
constexpr double kCornerSlack = 3.0;
constexpr double kCornerShare = 0.12;

// One straight chain item of an extractor, as a span [t0, t1] at cross c.
struct Piece {
    int32_t item;
    double t0, t1, c;
};

// The straight items of `set` (leaning at most kMaxLean) no longer than
// `maxLength` and thinner than `maxWidth`, sorted by their cross.
std::vector<Piece> StraightPieces(const CDirLine& set, double maxLength, double maxWidth);

// The cross nearest to `near` of the pieces within [lo, hi] that overlap
// [t0, t1]; `near` itself when none does.
double NearestCross(const std::vector<Piece>& pieces, double lo, double hi, double t0, double t1, double near);

// How far the column pieces within `slack` of cross x reach from t on in the
// direction of `step` (1: down, -1: up), across gaps up to `slack` (a side cut by
// a tick or cross is several pieces); 0 when no piece starts there.
double ColumnReach(const std::vector<Piece>& columns, double x, double t, int32_t step, double slack);

// The first found line of `set` longer than `maxLength` that runs through the
// item's middle within `slack` of its cross, or -1.
int32_t FoundLineThrough(const CDirLine& set, const ChainItem& it, double slack, double maxLength);

// Tags line `line` of `set` as a check-box side, by its candidate, which stays
// when later lines are added.
void TagSide(LineTags& tags, const CDirLine& set, int32_t line);

// Adds the chosen items of `set` that no found line longer than `maxLength`
// covers, as lines. The sides, found before or added, are tagged as check-box sides.
void AddSides(CDirLine& set, std::vector<int32_t> chosen, LineTags& tags, double maxLength);

}  // namespace box_pieces
