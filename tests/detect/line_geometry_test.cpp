// Point distances and the meeting point of two lines.
#include "detect/line_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

FrameLine Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    FrameLine l{};
    l.candidate = -1;
    l.x1 = x1;
    l.y1 = y1;
    l.x2 = x2;
    l.y2 = y2;
    l.angle = LineAngle(x1, y1, x2, y2);
    return l;
}

TEST(RoundedDistance, RoundsToNearest) {
    EXPECT_EQ(RoundedDistance({0, 0}, {3, 4}), 5);
    EXPECT_EQ(RoundedDistance({0, 0}, {1, 1}), 1);  // 1.414 rounds down
    EXPECT_EQ(RoundedDistance({0, 0}, {1, 2}), 2);  // 2.236
    EXPECT_EQ(RoundedDistance({5, 5}, {5, 5}), 0);
    EXPECT_EQ(RoundedDistance({-3, 0}, {0, 4}), 5);
}

TEST(RoundedDistance, FarPointsDoNotOverflow) {
    // The squared distance, 3.2e9, does not fit an int32.
    EXPECT_EQ(RoundedDistance({0, 0}, {40000, 40000}), 56569);
    EXPECT_EQ(RoundedDistance({-2147483647, 0}, {2147483647, 0}), 2147483647);  // saturated
}

TEST(PointDistance, Euclidean) {
    EXPECT_DOUBLE_EQ(PointDistance(0, 0, 3, 4), 5.0);
    EXPECT_DOUBLE_EQ(PointDistance(1.5, 2, 1.5, -2), 4.0);
}

TEST(CrossPoint, PerpendicularLinesMeet) {
    LinePoint q{-7, -7};
    EXPECT_EQ(CrossPoint(Line(0, 0, 100, 0), Line(50, -50, 50, 50), q, 10), kCrossMeets);
    EXPECT_EQ(q.x, 50);
    EXPECT_EQ(q.y, 0);
    // A vertical first line takes the other branch of the formula.
    q = {-7, -7};
    EXPECT_EQ(CrossPoint(Line(50, -50, 50, 50), Line(0, 10, 100, 10), q, 10), kCrossMeets);
    EXPECT_EQ(q.x, 50);
    EXPECT_EQ(q.y, 10);
}

TEST(CrossPoint, SlantedLinesMeetAtTheRoundedPoint) {
    // B runs from (-5, -50) to (1, 50) and meets the row y = 0 at x = -2:
    // -2 + 0.5 truncated toward zero is -1.
    LinePoint q{0, 0};
    EXPECT_EQ(CrossPoint(Line(-10, 0, 10, 0), Line(-5, -50, 1, 50), q, 10), kCrossMeets);
    EXPECT_EQ(q.x, -1);
    EXPECT_EQ(q.y, 0);
    // A horizontal line with a slope: y = 100 - x / 10 meets x = 300 at y = 70.
    q = {0, 0};
    EXPECT_EQ(CrossPoint(Line(0, 100, 1000, 0), Line(300, 0, 300, 200), q, 10), kCrossMeets);
    EXPECT_EQ(q.x, 300);
    EXPECT_EQ(q.y, 70);
}

TEST(CrossPoint, CloseOrParallelDirectionsAreRefused) {
    const LinePoint untouched{-7, -7};
    struct Case {
        const char* name;
        FrameLine a;
        FrameLine b;
    } cases[] = {
        {"same_direction", Line(0, 0, 100, 0), Line(0, 10, 100, 10)},
        {"five_degrees", Line(0, 0, 1000, 0), Line(0, 0, 1000, -87)},
        {"opposite_orientation", Line(0, 0, 100, 0), Line(100, 10, 0, 10)},
        {"vertical_pair", Line(0, 0, 0, 100), Line(10, 0, 10, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinePoint q = untouched;
        EXPECT_EQ(CrossPoint(c.a, c.b, q, 10), kCrossParallel);
        EXPECT_EQ(q.x, untouched.x);
        EXPECT_EQ(q.y, untouched.y);
    }
    // Angles far apart but segments of length 0: the cross products are equal.
    FrameLine dot = Line(5, 5, 5, 5);
    dot.angle = -kHalfPi;
    LinePoint q = untouched;
    EXPECT_EQ(CrossPoint(Line(0, 0, 100, 0), dot, q, 10), kCrossParallel);
    EXPECT_EQ(q.x, untouched.x);
}

TEST(CrossPoint, MeetingPointBeyondTheToleranceIsOutside) {
    // B crosses the row of A at x = 130, 30 pixels beyond A's end: the path sum
    // exceeds A's length by 60, twice the overshoot.
    LinePoint q{0, 0};
    EXPECT_EQ(CrossPoint(Line(0, 0, 100, 0), Line(130, -50, 130, 50), q, 10), kCrossOutside);
    EXPECT_EQ(q.x, 130);  // still written
    EXPECT_EQ(q.y, 0);
    EXPECT_EQ(CrossPoint(Line(0, 0, 100, 0), Line(130, -50, 130, 50), q, 30), kCrossMeets);
    EXPECT_EQ(CrossPoint(Line(0, 0, 100, 0), Line(130, -50, 130, 50), q, 29), kCrossOutside);
    // Beyond the end of B rather than A.
    EXPECT_EQ(CrossPoint(Line(0, 80, 100, 80), Line(50, -50, 50, 50), q, 10), kCrossOutside);
    EXPECT_EQ(q.x, 50);
    EXPECT_EQ(q.y, 80);
}

TEST(CrossPoint, MeetingPointBeyondTheCoordinateRangeSaturates) {
    // B meets the row y = 0 about 72 columns beyond the largest int32 column.
    LinePoint q{0, 0};
    EXPECT_EQ(CrossPoint(Line(0, 0, 100, 0), Line(2147483000, -1000, 2147483647, -100), q, 10), kCrossOutside);
    EXPECT_EQ(q.x, 2147483647);
    EXPECT_EQ(q.y, 0);
}

}  // namespace
