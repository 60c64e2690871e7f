// Erasure planning: crossing nodes, cutting line ends back to crossings, node
// merging, paths and pieces, the off-skew rule, which stretches qualify, the
// whole-line fallback and erasing once per detector.
#include <gtest/gtest.h>

#include "detect/frame_detector.h"
#include "hand_extractor.h"

namespace {

using fixtures::kTextInk;
using fixtures::Page;

FrameLine Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t offSkew = 0) {
    FrameLine l{};
    l.candidate = -1;
    l.x1 = x1;
    l.y1 = y1;
    l.x2 = x2;
    l.y2 = y2;
    l.angle = LineAngle(x1, y1, x2, y2);
    l.width = 3.0;
    l.quality = 0.99;
    l.offSkew = offSkew;
    return l;
}

void SetLines(CFrameDetector& d, std::vector<FrameLine> h, std::vector<FrameLine> v) {
    d.horizontal.direction = 1;
    d.vertical.direction = 0;
    d.horizontal.lines = std::move(h);
    d.horizontal.lineCount = static_cast<int32_t>(d.horizontal.lines.size());
    d.vertical.lines = std::move(v);
    d.vertical.lineCount = static_cast<int32_t>(d.vertical.lines.size());
    d.skewValid = 1;  // keep the offSkew marks as set
}

std::vector<LinePiece> PiecesOf(const CFrameDetector& d, int32_t line) {
    std::vector<LinePiece> out;
    for (int32_t i = 0; i < d.pieceCount; ++i)
        if (d.pieceList[static_cast<size_t>(i)].line == line) out.push_back(d.pieceList[static_cast<size_t>(i)]);
    return out;
}

void ExpectPieces(const std::vector<LinePiece>& got, const std::vector<std::pair<LinePoint, LinePoint>>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].from.x, want[i].first.x);
        EXPECT_EQ(got[i].from.y, want[i].first.y);
        EXPECT_EQ(got[i].to.x, want[i].second.x);
        EXPECT_EQ(got[i].to.y, want[i].second.y);
    }
}

TEST(BuildErasePieces, LineIsCutAtItsCrossings) {
    CFrameDetector d;
    SetLines(d, {Line(100, 500, 900, 500)}, {Line(300, 100, 300, 900), Line(600, 100, 600, 900)});
    ASSERT_EQ(d.BuildErasePieces(30), 0);
    // Path 100 -> 300 -> 600 -> 900: three pieces; each vertical line two.
    ExpectPieces(PiecesOf(d, 0), {{{100, 500}, {300, 500}}, {{300, 500}, {600, 500}}, {{600, 500}, {900, 500}}});
    ExpectPieces(PiecesOf(d, 1), {{{300, 100}, {300, 500}}, {{300, 500}, {300, 900}}});
    ExpectPieces(PiecesOf(d, 2), {{{600, 100}, {600, 500}}, {{600, 500}, {600, 900}}});
    EXPECT_EQ(d.pieceCount, 7);
    // Pieces of one line are consecutive, lines in combined order.
    EXPECT_EQ(d.pieceList[0].line, 0);
    EXPECT_EQ(d.pieceList[3].line, 1);
    EXPECT_EQ(d.pieceList[5].line, 2);
}

TEST(BuildErasePieces, EndNearACrossingSnapsToIt) {
    // The left end lies 20 pixels beyond the vertical line; 20 < 30, so no node is
    // made at the end point.
    CFrameDetector d;
    SetLines(d, {Line(180, 500, 1180, 500)}, {Line(200, 100, 200, 900)});
    ASSERT_EQ(d.BuildErasePieces(30), 0);
    ExpectPieces(PiecesOf(d, 0), {{{200, 500}, {1180, 500}}});
    // With a cap of 15 the tolerance is 15: the end point stays a node.
    ASSERT_EQ(d.BuildErasePieces(15), 0);
    ExpectPieces(PiecesOf(d, 0), {{{180, 500}, {200, 500}}, {{200, 500}, {1180, 500}}});
}

TEST(BuildErasePieces, CrossingsBehindTheSnappedOneAreDropped) {
    // Crossings at x = 80 (20 beyond the end) and x = 105: the end snaps to the
    // nearer one at 105, and the crossing at 80 leaves the line's path.
    CFrameDetector d;
    SetLines(d, {Line(100, 500, 900, 500)}, {Line(80, 100, 80, 900), Line(105, 100, 105, 900)});
    ASSERT_EQ(d.BuildErasePieces(30), 0);
    ExpectPieces(PiecesOf(d, 0), {{{105, 500}, {900, 500}}});
    // The vertical line at 80 still has its crossing node.
    ExpectPieces(PiecesOf(d, 1), {{{80, 100}, {80, 500}}, {{80, 500}, {80, 900}}});
}

TEST(BuildErasePieces, EndBetweenTwoCrossingsSnapsToTheEarlierNode) {
    // End point 1 at x = 100 lies 10 from the crossings at x = 90 and x = 110. On
    // equal distances the lower node index wins: the crossing at 90 (first pair).
    // Nothing lies behind it, so both crossings stay on the path 90 -> 110 -> 900.
    CFrameDetector d;
    SetLines(d, {Line(100, 500, 900, 500)}, {Line(90, 100, 90, 900), Line(110, 100, 110, 900)});
    ASSERT_EQ(d.BuildErasePieces(30), 0);
    ExpectPieces(PiecesOf(d, 0), {{{90, 500}, {110, 500}}, {{110, 500}, {900, 500}}});
}

TEST(BuildErasePieces, EndNearTheCornerOfASmallBoxKeepsItsRuleWithOwnCrossingEnds) {
    // The corner (110, 520) of a small box, where two other lines meet, lies 22
    // pixels from the rule's left end: the usual plan cuts the end back to it,
    // and the rule, crossed by nothing, keeps no node but its right end and no
    // piece. Cut back only to its own crossings, it is one piece end to end.
    CFrameDetector d;
    SetLines(d, {Line(100, 500, 900, 500), Line(110, 520, 140, 520)}, {Line(110, 520, 110, 550)});
    ASSERT_EQ(d.BuildErasePieces(30), 0);
    EXPECT_TRUE(PiecesOf(d, 0).empty());
    ASSERT_EQ(d.BuildErasePieces(30, true), 0);
    ExpectPieces(PiecesOf(d, 0), {{{100, 500}, {900, 500}}});
    // The box's own lines keep their pieces either way.
    ExpectPieces(PiecesOf(d, 1), {{{110, 520}, {140, 520}}});
    ExpectPieces(PiecesOf(d, 2), {{{110, 520}, {110, 550}}});
}

TEST(BuildErasePieces, CloseNodesMerge) {
    // End nodes at x = 400, 406 and 412 in node order (ends of three horizontal
    // lines): 400 and 406 form a group and move to 403; 412 is 12 from 400 and
    // stays. Nodes 8 apart (500 and 508) move to 504.
    CFrameDetector d;
    SetLines(d, {Line(100, 500, 400, 500), Line(406, 500, 700, 500), Line(412, 500, 800, 500),
                 Line(100, 900, 500, 900), Line(508, 900, 900, 900)},
             {});
    ASSERT_EQ(d.BuildErasePieces(30), 0);
    ExpectPieces(PiecesOf(d, 0), {{{100, 500}, {403, 500}}});
    ExpectPieces(PiecesOf(d, 1), {{{403, 500}, {700, 500}}});
    ExpectPieces(PiecesOf(d, 2), {{{412, 500}, {800, 500}}});
    ExpectPieces(PiecesOf(d, 3), {{{100, 900}, {504, 900}}});
    ExpectPieces(PiecesOf(d, 4), {{{504, 900}, {900, 900}}});
}

TEST(BuildErasePieces, OffSkewLineKeepsOnlyPiecesTouchingAStraightNode) {
    // A horizontal line off the skew crossing an upright vertical line: every node
    // on it carries the off-skew mark, so it gets no piece and the plan holds only
    // the vertical line's pieces.
    CFrameDetector d;
    SetLines(d, {Line(100, 500, 900, 500, 1)}, {Line(500, 100, 500, 900)});
    ASSERT_EQ(d.BuildErasePieces(30), 0);
    EXPECT_TRUE(PiecesOf(d, 0).empty());
    EXPECT_EQ(PiecesOf(d, 1).size(), 2u);
    // A straight horizontal line starting 5 pixels beyond the right end: its
    // unmarked end node merges with that end at 902, so the piece reaching it is kept.
    SetLines(d, {Line(100, 500, 900, 500, 1), Line(905, 500, 1300, 500)}, {Line(500, 100, 500, 900)});
    ASSERT_EQ(d.BuildErasePieces(30), 0);
    const std::vector<LinePiece> kept = PiecesOf(d, 0);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].from.x, 500);
    EXPECT_EQ(kept[0].to.x, 902);
}

TEST(BuildErasePieces, NothingToPlan) {
    CFrameDetector d;
    EXPECT_EQ(d.BuildErasePieces(30), -1);
    EXPECT_EQ(d.pieceCount, 0);
    // A single off-skew line makes no piece.
    SetLines(d, {Line(100, 500, 900, 500, 1)}, {});
    EXPECT_EQ(d.BuildErasePieces(30), -1);
    EXPECT_EQ(d.pieceCount, 0);
    // A line of length 0 makes two nodes at one point: no piece.
    SetLines(d, {Line(100, 500, 100, 500)}, {});
    EXPECT_EQ(d.BuildErasePieces(30), -1);
}

TEST(EraseDetectedLines, PageWithoutLinesIsErasedOnce) {
    CFrameDetector d;
    EXPECT_EQ(d.EraseDetectedLines(), 0);
    EXPECT_EQ(d.linesErased, 1);
    EXPECT_EQ(d.pieceCount, 0);
    EXPECT_EQ(d.EraseDetectedLines(), -1);
    EXPECT_EQ(d.EraseLines(), 0);
}

// Black pixels of the whole image.
int32_t Black(const CRasterImage& img) {
    int32_t n = 0;
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) n += fixtures::BlackAt(img, x, y);
    return n;
}

struct QualifyCase {
    const char* name;
    bool horizontal;
    double quality;
    int32_t length;  // along the line, end to end
    bool erased;
};

// One line alone on the page, erased through the plan or not.
TEST(EraseDetectedLines, WhichLinesQualify) {
    const QualifyCase cases[] = {
        {"vertical_150_rows", false, 0.96, 150, false}, {"vertical_250_rows", false, 0.96, 250, true},
        {"vertical_quality_0.94", false, 0.94, 250, true}, {"vertical_quality_below", false, 0.9399, 250, false},
        {"vertical_200_rows", false, 0.96, 200, true},  {"horizontal_quality_0.94", true, 0.94, 400, false},
        {"horizontal_quality_above", true, 0.9401, 400, true}, {"horizontal_80", true, 0.99, 80, true},
        {"horizontal_79", true, 0.99, 79, false},
    };
    for (const QualifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Page p(600, 600);
        handmade::Line line;
        if (c.horizontal) {
            fixtures::HLine(p, 100, 100 + c.length, 300, 3);
            line = {{{100, 100 + c.length}}, 301, 3.0, c.quality, 100, 301, 100 + c.length, 301};
        } else {
            fixtures::VLine(p, 300, 100, 100 + c.length, 3);
            line = {{{100, 100 + c.length}}, 301, 3.0, c.quality, 301, 100, 301, 100 + c.length};
        }
        CRasterImage img = fixtures::ToRaster(p, 1);
        const int32_t before = Black(img);
        CFrameDetector d;
        handmade::Build(c.horizontal ? d.horizontal : d.vertical, img, c.horizontal ? 1 : 0, {line});
        (c.horizontal ? d.vertical : d.horizontal).direction = c.horizontal ? 0 : 1;
        d.image = &img;
        d.detected = 1;
        d.skewValid = 1;
        EXPECT_EQ(d.EraseLines(), 0);
        EXPECT_EQ(d.linesErased, 1);
        EXPECT_GT(d.pieceCount, 0);
        EXPECT_EQ(Black(img), c.erased ? 0 : before);
    }
}

TEST(EraseDetectedLines, EmptyPlanFallsBackToWholeLines) {
    // One strong horizontal line off the skew: no piece, so it is erased whole
    // (quality 0.93 is enough there).
    Page p(600, 600);
    fixtures::HLine(p, 100, 400, 300, 3);
    CRasterImage img = fixtures::ToRaster(p, 1);
    CFrameDetector d;
    handmade::Build(d.horizontal, img, 1, {{{{100, 400}}, 301, 3.0, 0.93, 100, 301, 400, 301}});
    d.vertical.direction = 0;
    d.horizontal.lines[0].offSkew = 1;
    d.image = &img;
    d.detected = 1;
    d.skewValid = 1;
    EXPECT_EQ(d.EraseDetectedLines(), 0);
    EXPECT_EQ(d.pieceCount, 0);
    EXPECT_EQ(Black(img), 0);
}

TEST(EraseDetectedLines, SecondErasureLeavesThePage) {
    Page p(600, 600);
    fixtures::HLine(p, 100, 500, 300, 3);
    const CRasterImage original = fixtures::ToRaster(p, 1);
    CRasterImage img = original;
    CFrameDetector d;
    handmade::Build(d.horizontal, img, 1, {{{{100, 500}}, 301, 3.0, 0.99, 100, 301, 500, 301}});
    d.vertical.direction = 0;
    d.image = &img;
    d.detected = 1;
    d.skewValid = 1;
    ASSERT_EQ(d.EraseDetectedLines(), 0);
    EXPECT_EQ(Black(img), 0);
    ASSERT_EQ(img.CopyFrom(original), 1);
    EXPECT_EQ(d.EraseDetectedLines(), -1);
    EXPECT_EQ(d.pieceCount, 1);  // the plan is still rebuilt
    EXPECT_EQ(Black(img), Black(original));
}

TEST(EraseDetectedLines, CrossingOfTwoErasedLinesStays) {
    // A plus of two 3-pixel lines, both erased through the plan as one stretch
    // each: at the crossing every run is as long as the other line, so the 3 x 3
    // square where they meet is left; the ends are cleared with their caps.
    Page p(600, 600);
    fixtures::HLine(p, 100, 500, 300, 3);
    fixtures::VLine(p, 300, 100, 500, 3);
    CRasterImage img = fixtures::ToRaster(p, 1);
    CFrameDetector d;
    handmade::Build(d.horizontal, img, 1, {{{{100, 500}}, 301, 3.0, 0.99, 100, 301, 500, 301}});
    handmade::Build(d.vertical, img, 0, {{{{100, 500}}, 301, 3.0, 0.99, 301, 100, 301, 500}});
    d.image = &img;
    d.detected = 1;
    d.skewValid = 1;
    ASSERT_EQ(d.EraseDetectedLines(), 0);
    EXPECT_EQ(d.pieceCount, 4);
    EXPECT_EQ(Black(img), 9);
    for (int32_t y = 300; y <= 302; ++y)
        for (int32_t x = 300; x <= 302; ++x) EXPECT_EQ(fixtures::BlackAt(img, x, y), 1);
}

}  // namespace
