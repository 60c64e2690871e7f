// Erasure geometry on hand-built extractor state: which runs of a line are
// cleared in strict and lenient mode, which chain items a stretch selects, the
// end caps, the run limits and whole-line erasure.
#include "erase/erase_geometry.h"

#include <gtest/gtest.h>

#include "hand_extractor.h"

namespace {

using fixtures::BlackAt;
using fixtures::kLineInk;
using fixtures::kTextInk;
using fixtures::Page;

// Black pixels left in the rectangle x0..x1, y0..y1 (inclusive).
int32_t BlackIn(const CRasterImage& img, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t n = 0;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) n += BlackAt(img, x, y);
    return n;
}

// A horizontal line 3 pixels wide on rows 100..102 from x = 50 to 449, with a
// stroke 2 pixels wide crossing it at x = 200 (rows 90..111) and a short one at
// x = 300 (rows 98..104: runs of 7 pixels there).
Page CrossedLine() {
    Page p(500, 200);
    fixtures::HLine(p, 50, 449, 100, 3);
    fixtures::VLine(p, 200, 90, 111, 2, kTextInk);
    fixtures::VLine(p, 300, 98, 104, 2, kTextInk);
    return p;
}

handmade::Line CrossedLineRecord(std::vector<std::pair<int32_t, int32_t>> spans = {{50, 449}}) {
    return {spans, 101, 3.0, 0.99, 50, 101, 449, 101};
}

TEST(RunLimit, NarrowTableAndWideFactor) {
    const std::pair<double, int32_t> cases[] = {{0.0, 2},  {0.9, 2},  {1.0, 3},  {2.5, 4},  {3.0, 4},
                                                {4.9, 5},  {5.0, 7},  {10.0, 13}, {6.2, 8}, {-0.5, 2},
                                                {-3.0, -3}};  // -3 * 1.3 + 0.5 = -3.4, truncated
    for (auto [w, limit] : cases) EXPECT_EQ(RunLimit(w), limit) << w;
}

TEST(EraseItemRuns, StrictKeepsCrossingStrokes) {
    const Page p = CrossedLine();
    CRasterImage img = fixtures::ToRaster(p, 1);
    CDirLine ex;
    handmade::Build(ex, img, 1, {CrossedLineRecord()});
    ASSERT_EQ(EraseItemRuns(ex, img, 0, 0, 0), 0);
    // Limit 4: the columns of both strokes hold longer runs and stay whole.
    EXPECT_EQ(BlackIn(img, 200, 90, 201, 111), 44);
    EXPECT_EQ(BlackIn(img, 300, 98, 301, 104), 14);
    // Every other column of the line is cleared.
    EXPECT_EQ(BlackIn(img, 0, 0, 499, 199), 44 + 14);
}

TEST(EraseItemRuns, LenientClearsRunsUpToFourLonger) {
    const Page p = CrossedLine();
    CRasterImage img = fixtures::ToRaster(p, 1);
    CDirLine ex;
    handmade::Build(ex, img, 1, {CrossedLineRecord()});
    ASSERT_EQ(EraseItemRuns(ex, img, 0, 0, 1), 0);
    // Limit 8: the 7-pixel runs of the short stroke go with the line.
    EXPECT_EQ(BlackIn(img, 300, 98, 301, 104), 0);
    EXPECT_EQ(BlackIn(img, 200, 90, 201, 111), 44);
    EXPECT_EQ(BlackIn(img, 0, 0, 499, 199), 44);
}

TEST(EraseItemRuns, VerticalLinesClearRowRuns) {
    Page p(200, 500);
    fixtures::VLine(p, 100, 50, 449, 3);
    fixtures::HLine(p, 90, 111, 200, 2, kTextInk);
    CRasterImage img = fixtures::ToRaster(p, 1);
    CDirLine ex;
    handmade::Build(ex, img, 0, {{{{50, 449}}, 101, 3.0, 0.99, 101, 50, 101, 449}});
    ASSERT_EQ(EraseItemRuns(ex, img, 0, 0, 0), 0);
    EXPECT_EQ(BlackIn(img, 90, 200, 111, 201), 44);
    EXPECT_EQ(BlackIn(img, 0, 0, 199, 499), 44);
}

TEST(EraseItemRuns, GrayPagesTakeTheRunsPeakLevel) {
    // On an 8-bit page a cleared run is painted with its `peak` level; caps with 255.
    const Page p = CrossedLine();
    CRasterImage bw = fixtures::ToRaster(p, 1);
    CDirLine ex;
    handmade::Build(ex, bw, 1, {CrossedLineRecord()});
    for (RunNode& n : ex.trees[0]->nodes) n.peak = 200;
    CRasterImage gray = fixtures::ToRaster(p, 8, 30, 230);
    ASSERT_EQ(EraseItemRuns(ex, gray, 0, 0, 0), 0);
    EXPECT_EQ(gray.rows[101][100], 200);
    EXPECT_EQ(gray.rows[101][200], 30);  // the crossing stroke's long run stays
    EXPECT_EQ(gray.rows[99][100], 230);
    ASSERT_EQ(PaintEndCaps(ex, gray, {100, 101}, {400, 101}, 3), 0);
    EXPECT_EQ(gray.rows[99][100], 255);
}

TEST(EraseItemRuns, NegativeItemOrForeignIndexDoesNothing) {
    const Page p = CrossedLine();
    CRasterImage img = fixtures::ToRaster(p, 1);
    CDirLine ex;
    handmade::Build(ex, img, 1, {CrossedLineRecord()});
    const int32_t before = BlackIn(img, 0, 0, 499, 199);
    EXPECT_EQ(EraseItemRuns(ex, img, -1, 0, 0), 1);
    EXPECT_EQ(EraseItemRuns(ex, img, 5, 0, 0), 0);
    EXPECT_EQ(EraseItemRuns(ex, img, 0, 3, 0), 0);
    EXPECT_EQ(BlackIn(img, 0, 0, 499, 199), before);
}

TEST(EraseItemRuns, WalkStopsAtTheFirstRunOutsideTheImage) {
    // Runs recorded on a page 500 wide, erased on one 300 wide: columns from 300
    // on end the walk. The recorded runs of the stroke columns 200 and 201 are
    // long, so the line pixels there stay.
    const Page p = CrossedLine();
    const CRasterImage wide = fixtures::ToRaster(p, 1);
    Page q(300, 200);
    fixtures::HLine(q, 50, 299, 100, 3);
    CRasterImage narrow = fixtures::ToRaster(q, 1);
    CDirLine ex;
    handmade::Build(ex, wide, 1, {CrossedLineRecord()});
    ASSERT_EQ(EraseItemRuns(ex, narrow, 0, 0, 0), 0);
    EXPECT_EQ(BlackIn(narrow, 0, 0, 299, 199), 6);
    EXPECT_EQ(BlackIn(narrow, 200, 100, 201, 102), 6);
}

TEST(EraseLinePiece, TiltedLineIsErasedStrictlyWithoutBandMeasure) {
    // The band around the line is thin, so a straight line is erased leniently and
    // loses the 7-pixel stroke; at 12 degrees the mode is strict and it stays.
    struct Case {
        const char* name;
        double angle;
        int32_t strokeLeft;
    };
    const Case cases[] = {{"straight", 0.0, 0}, {"tilted_12_degrees", 0.20943951023931953, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRasterImage img = fixtures::ToRaster(CrossedLine(), 1);
        CDirLine ex;
        handmade::Line line = CrossedLineRecord();
        line.angle = c.angle;
        handmade::Build(ex, img, 1, {line});
        ASSERT_EQ(EraseLinePiece(ex, img, {0, {50, 101}, {449, 101}}, 0, 1), 0);
        EXPECT_EQ(BlackIn(img, 300, 98, 301, 104), c.strokeLeft);
        EXPECT_EQ(BlackIn(img, 200, 90, 201, 111), 44);
    }
}

TEST(EraseLinePiece, ItemsEndingJustPastTheStartAreErasedWhole) {
    // Stretch from x = 300: an item ending at 305 is skipped, one ending at 306 is
    // erased whole although most of it lies before 300.
    // The cap at 300 clears columns 297..303; columns 304 and 305 of a skipped
    // item stay.
    struct Case {
        int32_t split;
        int32_t leftBefore;  // black line pixels left in columns 50..290
        int32_t leftAfter;   // in columns 297..499
    };
    for (const Case& c : {Case{305, 241 * 3, 2 * 3}, Case{306, 0, 0}}) {
        SCOPED_TRACE(c.split);
        Page p(500, 200);
        fixtures::HLine(p, 50, 449, 100, 3);
        CRasterImage img = fixtures::ToRaster(p, 1);
        CDirLine ex;
        handmade::Build(ex, img, 1, {CrossedLineRecord({{50, c.split}, {c.split + 1, 449}})});
        ASSERT_EQ(EraseLinePiece(ex, img, {0, {300, 101}, {449, 101}}, 0, 1), 0);
        EXPECT_EQ(BlackIn(img, 50, 0, 290, 199), c.leftBefore);
        EXPECT_EQ(BlackIn(img, 297, 0, 499, 199), c.leftAfter);
    }
}

TEST(EraseLinePiece, StopsAtTheFirstItemStartingBeyondTheStretch) {
    Page p(500, 200);
    fixtures::HLine(p, 50, 449, 100, 3);
    CRasterImage img = fixtures::ToRaster(p, 1);
    CDirLine ex;
    handmade::Build(ex, img, 1, {CrossedLineRecord({{50, 200}, {201, 300}, {301, 449}})});
    // The stretch ends at 250: the second item (201..300) is erased whole, the
    // third (from 301) is left; the cap at 250 covers columns 250..253.
    ASSERT_EQ(EraseLinePiece(ex, img, {0, {50, 101}, {250, 101}}, 0, 1), 0);
    EXPECT_EQ(BlackIn(img, 0, 0, 300, 199), 0);
    EXPECT_EQ(BlackIn(img, 301, 0, 499, 199), 149 * 3);
}

TEST(EraseLinePiece, CapsThatWouldLeaveThePageAreSkipped) {
    // A 3-pixel line on rows 0..2: its caps would start on row -1 and are not
    // painted, so the dot beyond the end at x = 302 survives; on rows 10..12 the
    // cap clears it. The line's own runs are cleared in both cases.
    for (int32_t top : {0, 10}) {
        SCOPED_TRACE(top);
        Page p(500, 200);
        fixtures::HLine(p, 100, 300, top, 3);
        p.Set(302, top + 1, kTextInk);
        CRasterImage img = fixtures::ToRaster(p, 1);
        CDirLine ex;
        handmade::Build(ex, img, 1, {{{{100, 300}}, top + 1, 3.0, 0.99, 100, top + 1, 300, top + 1}});
        ASSERT_EQ(EraseLinePiece(ex, img, {0, {100, top + 1}, {300, top + 1}}, 0, 1), 0);
        EXPECT_EQ(BlackIn(img, 0, 0, 301, 199), 0);
        EXPECT_EQ(BlackAt(img, 302, top + 1), top == 0 ? 1 : 0);
    }
}

TEST(EraseLinePiece, ClampsTheStretchToThePage) {
    Page p(500, 200);
    fixtures::HLine(p, 0, 499, 100, 3);
    CRasterImage img = fixtures::ToRaster(p, 1);
    CDirLine ex;
    handmade::Build(ex, img, 1, {{{{0, 499}}, 101, 3.0, 0.99, 0, 101, 499, 101}});
    ASSERT_EQ(EraseLinePiece(ex, img, {0, {-100000, 101}, {2000000000, 101}}, 0, 1), 0);
    EXPECT_EQ(BlackIn(img, 0, 0, 499, 199), 0);
    EXPECT_EQ(EraseLinePiece(ex, img, {0, {0, 101}, {499, 101}}, 7, 1), 0);  // no such line
}

TEST(EraseLinePiece, NotesEveryRunItClears) {
    // A crossed line, lying along the rows and, transposed, down the columns: the
    // runs noted cover every pixel erasure cleared, and each pixel they cover is
    // white after it (the caps included, which also cross white paper).
    for (const int32_t direction : {1, 0}) {
        SCOPED_TRACE(direction);
        const Page drawn = CrossedLine();
        Page p = direction == 1 ? drawn : Page(drawn.height, drawn.width);
        if (direction == 0)
            for (int32_t y = 0; y < drawn.height; ++y)
                for (int32_t x = 0; x < drawn.width; ++x) p.Set(y, x, static_cast<fixtures::Label>(drawn.At(x, y)));
        const CRasterImage before = fixtures::ToRaster(p, 1);
        CRasterImage img = before;
        CDirLine ex;
        handmade::Line line = CrossedLineRecord();
        if (direction == 0) line = {line.spans, 101, 3.0, 0.99, 101, 50, 101, 449};
        handmade::Build(ex, img, direction, {line});
        ClearedRuns cleared;
        const LinePiece piece = direction == 1 ? LinePiece{0, {50, 101}, {449, 101}} : LinePiece{0, {101, 50}, {101, 449}};
        ASSERT_EQ(EraseLinePiece(ex, img, piece, 0, 1, &cleared), 0);
        EXPECT_TRUE(cleared.complete);
        ASSERT_FALSE(cleared.runs.empty());
        std::vector<uint8_t> noted(static_cast<size_t>(img.width) * img.height, 0);
        for (const ClearedRun& run : cleared.runs) {
            for (int32_t c = run.from; c < run.from + run.count; ++c) {
                const int32_t x = direction == 1 ? run.pos : c;
                const int32_t y = direction == 1 ? c : run.pos;
                if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
                noted[static_cast<size_t>(y) * img.width + x] = 1;
                ASSERT_EQ(BlackAt(img, x, y), 0) << x << "," << y;
            }
        }
        int32_t clearedPixels = 0;
        for (int32_t y = 0; y < img.height; ++y) {
            for (int32_t x = 0; x < img.width; ++x) {
                if (BlackAt(before, x, y) == 0 || BlackAt(img, x, y) != 0) continue;
                ++clearedPixels;
                ASSERT_EQ(noted[static_cast<size_t>(y) * img.width + x], 1) << x << "," << y;
            }
        }
        EXPECT_GT(clearedPixels, 1000);
    }
}

TEST(PaintEndCaps, CoversBothSidesOfTheStartAndBeyondTheEnd) {
    Page p(200, 200);
    p.FillRect(0, 0, 199, 199, kTextInk);
    struct Case {
        const char* name;
        int32_t direction;
        LinePoint a, b;
        int32_t w;
        int32_t cleared;
    };
    const Case cases[] = {
        // Cap at A: 9 columns 46..54, at B: 5 columns 150..154; 6 rows from 57.
        {"horizontal", 1, {50, 60}, {150, 60}, 4, 9 * 6 + 5 * 6},
        {"vertical", 0, {60, 50}, {60, 150}, 4, 9 * 6 + 5 * 6},
        // At the left edge the A cap keeps columns 0..6; at the right edge the B cap
        // keeps column 199 alone.
        {"horizontal_edges", 1, {2, 60}, {199, 60}, 4, 7 * 6 + 1 * 6},
        // Cap runs of 6 from row 196 would pass the last row: refused.
        {"horizontal_bottom", 1, {50, 199}, {150, 199}, 4, 0},
        // w = 1: runs of 3 from row 59; 3 columns at A, 2 at B.
        {"width_one", 1, {50, 60}, {150, 60}, 1, 3 * 3 + 2 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRasterImage img = fixtures::ToRaster(p, 1);
        CDirLine ex;
        ex.direction = c.direction;
        ASSERT_EQ(PaintEndCaps(ex, img, c.a, c.b, c.w), 0);
        EXPECT_EQ(200 * 200 - BlackIn(img, 0, 0, 199, 199), c.cleared);
    }
    CRasterImage img = fixtures::ToRaster(p, 1);
    CDirLine ex;
    ex.direction = 1;
    ASSERT_EQ(PaintEndCaps(ex, img, {50, 60}, {150, 60}, 4), 0);
    EXPECT_EQ(BlackIn(img, 46, 57, 54, 62), 0);
    EXPECT_EQ(BlackIn(img, 150, 57, 154, 62), 0);
    EXPECT_EQ(BlackIn(img, 155, 57, 155, 62), 6);
    EXPECT_EQ(BlackIn(img, 150, 63, 154, 63), 5);
}

TEST(EraseWholeLines, ErasesStrongLongLinesOnly) {
    // Four lines: quality 0.92 or just below, extent 200 or 199 along x.
    struct Case {
        double quality;
        int32_t x2;
        bool erased;
    };
    const Case cases[] = {{0.92, 250, true}, {0.9199, 250, false}, {0.99, 249, false}, {0.99, 250, true}};
    Page p(400, 200);
    std::vector<handmade::Line> lines;
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t y = 20 + 40 * i;
        fixtures::HLine(p, 50, cases[i].x2, y, 3);
        lines.push_back({{{50, cases[i].x2}}, y + 1, 3.0, cases[i].quality, 50, y + 1, cases[i].x2, y + 1});
    }
    CRasterImage img = fixtures::ToRaster(p, 1);
    CDirLine ex;
    handmade::Build(ex, img, 1, lines);
    ASSERT_EQ(EraseWholeLines(ex, img), 0);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const int32_t y = 20 + 40 * i;
        EXPECT_EQ(BlackIn(img, 0, y - 5, 399, y + 8), cases[i].erased ? 0 : (cases[i].x2 - 49) * 3);
    }
}

}  // namespace
