// Distances between points and the meeting point of two lines of different
// direction, shared by the skew estimation, the cross-direction cleanup and
// erasure planning.
#pragma once

#include <cstdint>

#include "detect/line_piece.h"
#include "dirline/frame_line.h"

// Angle tolerances of the skew estimation, the cleanup and the meeting-point
// test, in radians.
constexpr double kTenDegrees = 0.17453292519444444;
constexpr double kFiveDegrees = 0.08726646259722222;
constexpr double kTwoDegrees = 0.03490658503888889;

// Results of CrossPoint.
constexpr int32_t kCrossMeets = 0;
constexpr int32_t kCrossParallel = -1;
constexpr int32_t kCrossOutside = -2;

// Distance between two pixel points, rounded to the nearest integer. The squared
// distance is summed in 64 bits, so far-apart points cannot overflow.
int32_t RoundedDistance(LinePoint a, LinePoint b);

// Euclidean distance between (x1, y1) and (x2, y2).
double PointDistance(double x1, double y1, double x2, double y2);

// Meeting point of the lines through segments a and b, rounded into q.
// Returns kCrossMeets with q written; kCrossParallel, q untouched, when the two
// lie within 10 degrees of each other or are exactly parallel; kCrossOutside,
// q still written, when the point lies more than `tolerance` beyond either segment.
int32_t CrossPoint(FrameLine a, FrameLine b, LinePoint& q, int32_t tolerance);
