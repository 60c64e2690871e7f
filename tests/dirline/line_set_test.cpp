// The line record helpers and the line set: angles, fits, cross-coordinates,
// filling from a candidate, deletion, the skew filter and the shared capacity.
#include <gtest/gtest.h>

#include <cmath>

#include "dirline/dir_line.h"
#include "dirline/process_state.h"
#include "fixtures/dirline_strip.h"
#include "fixtures/page_drawing.h"

namespace {

TEST(LineAngle, FollowsTheQuadrantsWithYUp) {
    struct Case {
        const char* name;
        int32_t x1, y1, x2, y2;
        double angle;
    };
    // atan(1) is pi/4, so the four diagonal cases together show how the quadrant is restored from
    // a bare arctangent: going left and up adds pi to -pi/4, going left and down subtracts pi from
    // pi/4.
    const double a45 = std::atan(1.0);
    const Case cases[] = {
        {"down the page", 3, 0, 3, 10, -kHalfPi},
        {"up the page", 3, 10, 3, 0, kHalfPi},
        {"a point", 3, 3, 3, 3, 0.0},
        {"right along a row", 0, 5, 10, 5, 0.0},
        {"left along a row", 10, 5, 0, 5, -kPi},
        {"right and up", 0, 0, 10, -10, a45},
        {"right and down", 0, 0, 10, 10, -a45},
        {"left and up", 0, 0, -10, -10, -a45 + kPi},
        {"left and down", 0, 0, -10, 10, a45 - kPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(LineAngle(c.x1, c.y1, c.x2, c.y2), c.angle);
    }
    // EXPECT_EQ compares exactly. The literal is about 4.5e-11 short of the real pi/2, so a
    // constant of full double precision would fail here even though it is the better value.
    EXPECT_EQ(LineAngle(0, 0, 0, 5), -1.57079632675);
}

// Builds a candidate that carries only the regression sums: the number of points and the sums of
// t, c, t*t and t*c. Every other field stays zero.
LineCandidate Fit(int32_t n, double sT, double sC, double sTT, double sTC) {
    LineCandidate c{};
    c.pointCount = n;
    c.sumT = sT;
    c.sumC = sC;
    c.sumTT = sTT;
    c.sumTC = sTC;
    return c;
}

TEST(FitCrossAt, IsTheLeastSquaresLine) {
    // Points (0, 1) and (10, 3): c = 1 + 0.2 t.
    const LineCandidate two = Fit(2, 10, 4, 100, 30);
    // Traced: slope = (2 * 30 - 10 * 4) / (2 * 100 - 10 * 10) = 20 / 100 = 0.2 and intercept = (4
    // - 0.2 * 10) / 2 = 1. The second call reads the line at t = 20, outside the points, so the
    // fit also extrapolates.
    EXPECT_DOUBLE_EQ(FitCrossAt(two, 5), 2.0);
    EXPECT_DOUBLE_EQ(FitCrossAt(two, 20), 5.0);
    // All points on one t: the mean c.
    EXPECT_DOUBLE_EQ(FitCrossAt(Fit(3, 21, 12, 147, 84), 100), 4.0);
    // No points: sumC itself.
    EXPECT_DOUBLE_EQ(FitCrossAt(Fit(0, 0, 7, 0, 0), 3), 7.0);
    // The same sums held in a ChainItem must give the same value as in a LineCandidate.
    ChainItem item{};
    item.pointCount = 2;
    item.sumT = 10;
    item.sumC = 4;
    item.sumTT = 100;
    item.sumTC = 30;
    EXPECT_DOUBLE_EQ(FitCrossAt(item, 5), 2.0);
}

// Converting a double that is out of range, or NaN, to int32_t is undefined in C++, so these
// inputs need a defined result: the nearest limit, and 0 for NaN.
TEST(TruncateToInt32, TruncatesTowardZeroAndClamps) {
    EXPECT_EQ(TruncateToInt32(2.9), 2);
    EXPECT_EQ(TruncateToInt32(-2.9), -2);
    EXPECT_EQ(TruncateToInt32(1e300), 2147483647);
    EXPECT_EQ(TruncateToInt32(-1e300), -2147483647 - 1);
    EXPECT_EQ(TruncateToInt32(std::nan("")), 0);
}

// The angle is passed in and not derived from the end points, so a test can pair any angle with
// any coordinates. A candidate of -1 means the line has none.
FrameLine Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double angle = 0.0, int32_t candidate = -1) {
    FrameLine l{};
    l.candidate = candidate;
    l.x1 = x1;
    l.y1 = y1;
    l.x2 = x2;
    l.y2 = y2;
    l.angle = angle;
    l.width = 2.0;
    l.quality = 1.0;
    return l;
}

TEST(CrossAt, UsesTheCandidateFitOrTheEndPoints) {
    CDirLine h;
    h.SetParameters(1, fixtures::kPlainParams);
    EXPECT_DOUBLE_EQ(h.CrossAt(Line(0, 10, 100, 20), 50), 15.0);
    // With equal x the interpolation would divide by zero, so the line's y1 is returned whatever
    // position is asked for.
    EXPECT_DOUBLE_EQ(h.CrossAt(Line(7, 10, 7, 20), 50), 10.0);  // x1 = x2
    CDirLine v;
    v.SetParameters(0, fixtures::kPlainParams);
    EXPECT_DOUBLE_EQ(v.CrossAt(Line(10, 0, 30, 100), 25), 15.0);
    EXPECT_DOUBLE_EQ(v.CrossAt(Line(10, 4, 30, 4), 25), 10.0);  // y1 = y2
    // The vector gets two slots but candidateCount stays at 1. Index 1 therefore exists in memory
    // and is still invalid, which shows that the bound is the count and not the vector's size.
    h.candidates.resize(2);
    h.candidates[0] = Fit(2, 10, 4, 100, 30);
    h.candidateCount = 1;
    // The fit gives 1 + 0.2 * 5 = 2, while the end points would give 10.5, so the result tells
    // which source was used.
    EXPECT_DOUBLE_EQ(h.CrossAt(Line(0, 10, 100, 20, 0.0, 0), 5), 2.0);
    // An index beyond the candidates falls back to the end points.
    EXPECT_DOUBLE_EQ(h.CrossAt(Line(0, 10, 100, 20, 0.0, 1), 50), 15.0);
}

TEST(FillLine, SetsEveryFieldButTheCandidate) {
    LineCandidate c{};
    c.start = 10;
    c.end = 200;
    c.crossStart = 50;
    c.crossEnd = 52;
    c.width = 3.5;
    c.quality = 0.95;
    FrameLine out = Line(0, 0, 0, 0);
    // These non-zero values are leftovers that FillLine must reset; the candidate index is the one
    // it must leave alone, because the caller sets it.
    out.candidate = 7;
    out.kind = 3;
    out.offSkew = 1;
    out.reliable = 1;
    CDirLine h;
    h.SetParameters(1, fixtures::kPlainParams);
    h.FillLine(out, c);
    EXPECT_EQ(out.candidate, 7);
    EXPECT_EQ(out.kind, 0);
    EXPECT_EQ(out.offSkew, 0);
    EXPECT_EQ(out.reliable, 0);
    EXPECT_EQ(out.x1, 10);
    EXPECT_EQ(out.y1, 50);
    EXPECT_EQ(out.x2, 200);
    EXPECT_EQ(out.y2, 52);
    EXPECT_DOUBLE_EQ(out.angle, LineAngle(10, 50, 200, 52));
    EXPECT_DOUBLE_EQ(out.width, 3.5);
    EXPECT_DOUBLE_EQ(out.quality, 0.95);
    CDirLine v;
    v.SetParameters(0, fixtures::kPlainParams);
    // The record filled by the horizontal extractor is reused, so each coordinate must be
    // overwritten. For a vertical line the start and end go to y and the cross-coordinates to x.
    v.FillLine(out, c);
    EXPECT_EQ(out.x1, 50);
    EXPECT_EQ(out.y1, 10);
    EXPECT_EQ(out.x2, 52);
    EXPECT_EQ(out.y2, 200);
    EXPECT_LT(out.angle, 0.0);
}

// An extractor of the given direction holding lines with the given angles.
void SetAngles(CDirLine& x, int32_t dir, const std::vector<double>& angles) {
    x.SetParameters(dir, fixtures::kPlainParams);
    x.lines.assign(angles.size() + 1, FrameLine{});
    x.lineCount = static_cast<int32_t>(angles.size());
    for (size_t i = 0; i < angles.size(); ++i) {
        // x1 holds the line's original index, which lets the tests tell which lines survived and
        // in what order.
        x.lines[i] = Line(static_cast<int32_t>(i), 0, 100, 0, angles[i]);
    }
}

TEST(RemoveLine, KeepsTheOrderAndIgnoresBadIndices) {
    CDirLine x;
    SetAngles(x, 1, {0.0, 0.1, 0.2, 0.3});
    x.RemoveLine(1);
    ASSERT_EQ(x.lineCount, 3);
    EXPECT_EQ(x.lines[0].x1, 0);
    EXPECT_EQ(x.lines[1].x1, 2);
    EXPECT_EQ(x.lines[2].x1, 3);
    // After the first removal index 3 equals lineCount, one past the last line.
    x.RemoveLine(3);
    x.RemoveLine(-1);
    EXPECT_EQ(x.lineCount, 3);
}

TEST(KeepNearSkew, DropsLinesMoreThanSevenDegreesOff) {
    CDirLine h;
    // Seven degrees are 0.1222 radians, so 0.12 stays and 0.125 goes, on both sides of zero.
    SetAngles(h, 1, {0.12, 0.125, -0.12, -0.125, 0.0});
    EXPECT_EQ(h.KeepNearSkew(0.0), 0);
    ASSERT_EQ(h.lineCount, 3);
    EXPECT_EQ(h.lines[0].x1, 0);
    EXPECT_EQ(h.lines[1].x1, 2);
    EXPECT_EQ(h.lines[2].x1, 4);
    // In a vertical set the deviation is measured from -pi/2.
    CDirLine v;
    SetAngles(v, 0, {-1.45, -1.44, -kHalfPi});
    EXPECT_EQ(v.KeepNearSkew(0.0), 0);
    ASSERT_EQ(v.lineCount, 2);
    EXPECT_EQ(v.lines[0].x1, 0);
    EXPECT_EQ(v.lines[1].x1, 2);
    // Against a skew of 0.1 a horizontal line at 0.2 stays.
    CDirLine s;
    // The deviations from the skew are 0.1 and 0.15. Measured from zero the outcome would be
    // reversed: 0.2 would go and -0.05 would stay.
    SetAngles(s, 1, {0.2, -0.05});
    EXPECT_EQ(s.KeepNearSkew(0.1), 0);
    ASSERT_EQ(s.lineCount, 1);
    EXPECT_EQ(s.lines[0].x1, 0);
}

TEST(LineSet, CapacityGrowsByFiftyAndIsShared) {
    // 60 horizontal lines: the 50th append raises the shared counter to 100 before
    // the 51st. A vertical extractor that runs afterwards starts with 100 slots.
    SharedState().lineCapacity = kLineCapacityStart;
    fixtures::Page p(800, 760);
    for (int32_t k = 0; k < 60; ++k) fixtures::HLine(p, 50, 750, 20 + 12 * k, 2);
    fixtures::VLine(p, 20, 10, 740, 2);
    CRasterImage image = fixtures::ToRaster(p, 1);
    CDirLine h;
    h.SetParameters(1, fixtures::kProfileDefaults);
    ASSERT_EQ(h.Detect(image, 0, 0, 799, 759), ResultCode::kOk);
    EXPECT_EQ(h.lineCount, 60);
    EXPECT_EQ(SharedState().lineCapacity, 100);
    EXPECT_EQ(h.lines.size(), 100u);
    CDirLine v;
    v.SetParameters(0, fixtures::kProfileDefaults);
    ASSERT_EQ(v.Detect(image, 0, 0, 799, 759), ResultCode::kOk);
    EXPECT_EQ(v.lineCount, 1);
    EXPECT_EQ(v.lines.size(), 100u);
}

}  // namespace
