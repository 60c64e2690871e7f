// The cross-direction cleanup on hand-made line sets, join length 50: gaps,
// collinearity, the direct-join angles, crossings in the gap, and the re-walk of
// a grown horizontal line.
#include <gtest/gtest.h>

#include <vector>

#include "detect/frame_detector.h"
#include "line_sets.h"

namespace {

using testlines::Line;
using testlines::LinesOf;
using testlines::SetLines;
using testlines::WithAngle;

struct Extent {
    int32_t start;
    int32_t end;
};

// The along-extents of a set, in order.
std::vector<Extent> Extents(const CDirLine& d, bool horizontal) {
    std::vector<Extent> out;
    for (const FrameLine& l : LinesOf(d)) {
        out.push_back(horizontal ? Extent{l.x1, l.x2} : Extent{l.y1, l.y2});
    }
    return out;
}

void ExpectExtents(const CDirLine& d, bool horizontal, const std::vector<Extent>& expected) {
    const std::vector<Extent> got = Extents(d, horizontal);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].start, expected[i].start) << "line " << i;
        EXPECT_EQ(got[i].end, expected[i].end) << "line " << i;
    }
}

std::vector<FrameLine> VerticalsAt(const std::vector<int32_t>& xs) {
    std::vector<FrameLine> v;
    for (int32_t x : xs) {
        v.push_back(Line(x, 0, x, 200));
    }
    return v;
}

TEST(CleanCrossLines, ShortGapIsJoined) {
    CFrameDetector det;
    SetLines(det.horizontal, 1, {Line(0, 100, 100, 100), Line(130, 100, 300, 100)});
    SetLines(det.vertical, 0, {});
    EXPECT_EQ(det.CleanCrossLines(50), 0);
    ExpectExtents(det.horizontal, true, {{0, 300}});
}

TEST(CleanCrossLines, GapOfTheJoinLengthStaysOpen) {
    CFrameDetector det;
    SetLines(det.horizontal, 1, {Line(0, 100, 100, 100), Line(150, 100, 300, 100)});
    SetLines(det.vertical, 0, {});
    (void)det.CleanCrossLines(50);
    ExpectExtents(det.horizontal, true, {{0, 100}, {150, 300}});
}

TEST(CleanCrossLines, ThreeCrossingsInTheGapKeepPiecesApart) {
    struct Case {
        const char* name;
        std::vector<int32_t> verticalXs;
        std::size_t linesLeft;
    } cases[] = {
        {"three_crossings", {110, 115, 120}, 2},
        {"two_crossings", {110, 120}, 1},
        // Crossings outside the gap (beyond lo - 3 and hi + 3) do not count.
        {"crossings_off_the_gap", {60, 70, 80}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFrameDetector det;
        SetLines(det.horizontal, 1, {Line(0, 100, 100, 100), Line(130, 100, 300, 100)});
        SetLines(det.vertical, 0, VerticalsAt(c.verticalXs));
        (void)det.CleanCrossLines(50);
        EXPECT_EQ(static_cast<std::size_t>(det.horizontal.lineCount), c.linesLeft);
    }
}

TEST(CleanCrossLines, PiecesOnDifferentRowsAreNotJoined) {
    CFrameDetector det;
    // 6 pixels apart at the middle: more than the 5 allowed.
    SetLines(det.horizontal, 1, {Line(0, 100, 100, 100), Line(110, 106, 300, 106)});
    SetLines(det.vertical, 0, {});
    (void)det.CleanCrossLines(50);
    EXPECT_EQ(det.horizontal.lineCount, 2);
    // 5 pixels apart they are.
    SetLines(det.horizontal, 1, {Line(0, 100, 100, 100), Line(110, 105, 300, 105)});
    (void)det.CleanCrossLines(50);
    EXPECT_EQ(det.horizontal.lineCount, 1);
}

TEST(CleanCrossLines, DirectJoinAngleDependsOnTheDirection) {
    struct Case {
        const char* name;
        bool horizontal;
        FrameLine a;
        FrameLine b;
        int32_t linesLeft;
    } cases[] = {
        // Overlapping, within 2 degrees: joined at once.
        {"horizontal_0_03", true, WithAngle(Line(0, 100, 200, 100), 0.0), WithAngle(Line(100, 100, 300, 100), 0.03), 1},
        // 0.05 is beyond 2 degrees; the gap test needs g < 50, and g = min(300, 100).
        {"horizontal_0_05_far_ends", true, WithAngle(Line(0, 100, 200, 100), 0.0),
         WithAngle(Line(100, 100, 300, 100), 0.05), 2},
        // g = min(300, 30): the gap tests pass.
        {"horizontal_0_05_near_ends", true, WithAngle(Line(0, 100, 100, 100), 0.0),
         WithAngle(Line(70, 100, 300, 100), 0.05), 1},
        // Vertical pieces join directly within 10 degrees.
        {"vertical_0_05", false, WithAngle(Line(100, 0, 100, 200), -kHalfPi),
         WithAngle(Line(100, 100, 100, 300), -kHalfPi + 0.05), 1},
        // Opposite orientations count as parallel.
        {"horizontal_opposite", true, WithAngle(Line(0, 100, 200, 100), 0.0),
         WithAngle(Line(100, 100, 300, 100), -kPi + 0.01), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFrameDetector det;
        SetLines(c.horizontal ? det.horizontal : det.vertical, c.horizontal ? 1 : 0, {c.a, c.b});
        SetLines(c.horizontal ? det.vertical : det.horizontal, c.horizontal ? 0 : 1, {});
        (void)det.CleanCrossLines(50);
        EXPECT_EQ((c.horizontal ? det.horizontal : det.vertical).lineCount, c.linesLeft);
    }
}

TEST(CleanCrossLines, GrownHorizontalLineIsExaminedAgain) {
    CFrameDetector det;
    SetLines(det.horizontal, 1, {Line(0, 100, 100, 100), Line(110, 100, 200, 100), Line(210, 100, 300, 100)});
    SetLines(det.vertical, 0, {});
    (void)det.CleanCrossLines(50);
    ExpectExtents(det.horizontal, true, {{0, 300}});
}

TEST(CleanCrossLines, VerticalPassKeepsComparingTheStaleCopy) {
    CFrameDetector det;
    SetLines(det.horizontal, 1, {});
    SetLines(det.vertical, 0, {Line(100, 0, 100, 100), Line(100, 110, 100, 200), Line(100, 210, 100, 300)});
    (void)det.CleanCrossLines(50);
    // The copy [0, 100] is 110 away from the third piece: hi >= lo + 50.
    ExpectExtents(det.vertical, false, {{0, 200}, {210, 300}});
}

TEST(CleanCrossLines, VerticalPassUsesTheCleanedHorizontalSet) {
    // Three horizontal pieces on row 115 cross the vertical gap at x = 100. Left
    // apart they would count as three crossings; joined first, they are one.
    CFrameDetector det;
    SetLines(det.horizontal, 1, {Line(0, 115, 99, 115), Line(90, 115, 110, 115), Line(101, 115, 300, 115)});
    SetLines(det.vertical, 0, {Line(100, 0, 100, 100), Line(100, 130, 100, 300)});
    (void)det.CleanCrossLines(50);
    ExpectExtents(det.horizontal, true, {{0, 300}});
    ExpectExtents(det.vertical, false, {{0, 300}});
}

TEST(CleanCrossLines, RefusedMergeEndsTheWalk) {
    // Lines without a candidate merge only when of kind 3; a refused merge must
    // leave both lines and still end.
    FrameLine a = Line(0, 100, 100, 100);
    FrameLine b = Line(130, 100, 300, 100);
    a.kind = 0;
    CFrameDetector det;
    SetLines(det.horizontal, 1, {a, b});
    SetLines(det.vertical, 0, {});
    EXPECT_EQ(det.CleanCrossLines(50), 0);
    EXPECT_EQ(det.horizontal.lineCount, 2);
}

}  // namespace
