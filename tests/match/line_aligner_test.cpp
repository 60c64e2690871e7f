// Integer distances and the reference-corner search.
#include "match/line_aligner.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "match/form_lines.h"
#include "match/reference_match.h"

namespace {

using matchtest::MakeLine;

TEST(Distances, TruncateTowardZero) {
    EXPECT_EQ(TruncatedDistance(0, 0, 3, 4), 5);
    EXPECT_EQ(TruncatedDistance(0, 0, 1, 1), 1);    // 1.414
    EXPECT_EQ(TruncatedDistance(0, 0, 149, 17), 149);  // 149.97
    EXPECT_EQ(TruncatedDistance(0, 0, 90, 120), 150);
    EXPECT_EQ(SquaredDistance(0, 0, 90, 120), 22500);
    // Far outside any page: saturates instead of overflowing.
    EXPECT_EQ(TruncatedDistance(-2147483648LL, -2147483648LL, 2147483647LL, 2147483647LL), 2147483647);
}

TEST(Distances, PointLineDistanceByLineDirection) {
    struct Case {
        const char* name;
        int64_t ax, ay, bx, by, px, py;
        int32_t expected;
    } cases[] = {
        {"vertical line: column difference", 10, 0, 10, 100, 3, 50, 7},
        {"horizontal line: row difference", 0, 10, 100, 10, 50, 25, 15},
        {"point before the segment still measures to the line", 0, 10, 100, 10, -500, 4, 6},
        {"slanted line 3-4-5", 0, 0, 4, 3, 0, 5, 4},    // |4*5 - 3*0| / 5 = 4
        {"slanted, truncated", 0, 0, 1, 1, 0, 1, 0},     // 0.707
        {"degenerate segment counts as vertical", 5, 5, 5, 5, 8, 100, 3},
        // 4294967295 columns long and as far off: saturates instead of overflowing.
        {"huge coordinates saturate", -2147483648LL, -2147483648LL, 2147483647LL, -2147483647LL, -2147483648LL,
         2147483647LL, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PointLineDistance(c.ax, c.ay, c.bx, c.by, c.px, c.py), c.expected);
    }
}

// Horizontal lines at rows 100 and 900 from x 50 to 1050; vertical lines at
// columns 50 and 1050 from row 100 to 900.
matchtest::LineSets Frame() { return matchtest::Grid({100, 900}, {50, 1050}, 50, 1050, 100, 900); }

TEST(ReferencePoint, BoxGivesItsTopLeftCorner) {
    const matchtest::LineSets s = Frame();
    CLineAligner aligner;
    ReferencePoint p{-1, -1};
    ASSERT_TRUE(aligner.FindReferencePoint(s.horizontal.data(), 2, s.vertical.data(), 2, p));
    EXPECT_EQ(p.column, 50);
    EXPECT_EQ(p.row, 100);
}

TEST(ReferencePoint, RowAndColumnAreTheSmallerEndCoordinates) {
    // A slightly slanted top line and left line: the smaller y and x are taken.
    matchtest::LineSets s = Frame();
    s.horizontal[0] = MakeLine(50, 104, 1050, 98);
    s.vertical[0] = MakeLine(53, 100, 47, 900);
    CLineAligner aligner;
    ReferencePoint p{};
    ASSERT_TRUE(aligner.FindReferencePoint(s.horizontal.data(), 2, s.vertical.data(), 2, p));
    EXPECT_EQ(p.row, 98);
    EXPECT_EQ(p.column, 47);
}

TEST(ReferencePoint, SetsThatHaveNoCornerFail) {
    struct Case {
        const char* name;
        matchtest::LineSets sets;
    } cases[] = {
        {"no vertical line", matchtest::Grid({100, 900}, {}, 50, 1050, 100, 900)},
        {"no horizontal line", matchtest::Grid({}, {50, 1050}, 50, 1050, 100, 900)},
        {"one vertical line begins on each horizontal line", matchtest::Grid({100, 900}, {50}, 50, 1050, 100, 900)},
        // Vertical lines begin 20 rows below the top line: not closer than 20.
        {"vertical lines begin too far below", matchtest::Grid({100, 900}, {50, 1050}, 50, 1050, 120, 900)},
        {"low quality", [] {
             matchtest::LineSets s = Frame();
             s.vertical[1].quality = 0.89;
             return s;
         }()},
    };
    CLineAligner aligner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReferencePoint p{7, 8};
        EXPECT_FALSE(aligner.FindReferencePoint(c.sets.horizontal.data(),
                                                static_cast<int32_t>(c.sets.horizontal.size()),
                                                c.sets.vertical.data(), static_cast<int32_t>(c.sets.vertical.size()),
                                                p));
        EXPECT_EQ(p.column, 7);
        EXPECT_EQ(p.row, 8);
    }
    ReferencePoint p{};
    EXPECT_FALSE(aligner.FindReferencePoint(static_cast<const FrameLine*>(nullptr), 3,
                                            static_cast<const FrameLine*>(nullptr), 3, p));
}

TEST(ReferencePoint, ShortOrFaintLinesAreSkippedAndTheFirstGoodOneWins) {
    matchtest::LineSets s = Frame();
    // A short line at row 90 comes first; both verticals begin within 20 rows of
    // it, but at 150 pixels it is under a quarter of the longest line (250).
    s.horizontal.insert(s.horizontal.begin(), MakeLine(50, 90, 200, 90));
    // A faint vertical at column 60 comes first; both long horizontals begin
    // within 20 pixels of its ends, but its quality is below 0.9.
    s.vertical.insert(s.vertical.begin(), MakeLine(60, 100, 60, 900, 0.5));
    CLineAligner aligner;
    ReferencePoint p{};
    ASSERT_TRUE(aligner.FindReferencePoint(s.horizontal.data(), 3, s.vertical.data(), 3, p));
    EXPECT_EQ(p.row, 100);
    EXPECT_EQ(p.column, 50);

    // Long and good enough, the first lines win.
    s.horizontal[0] = MakeLine(50, 90, 400, 90);
    s.vertical[0].quality = 0.9;
    ASSERT_TRUE(aligner.FindReferencePoint(s.horizontal.data(), 3, s.vertical.data(), 3, p));
    EXPECT_EQ(p.row, 90);
    EXPECT_EQ(p.column, 60);
}

TEST(ReferencePoint, AgreesWithThePlainSearchOnRandomSets) {
    // Random lines whose ends lie near a few grid points, so that they often meet
    // within 20 pixels, and just as often miss.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> cell(0, 2);
    std::uniform_int_distribution<int32_t> near(-14, 14);
    std::uniform_int_distribution<int32_t> length(40, 240);
    const auto coord = [&](std::mt19937& g) { return 60 * cell(g) + near(g); };
    std::uniform_int_distribution<int32_t> count(0, 8);
    std::uniform_int_distribution<int32_t> lean(-12, 12);
    std::uniform_int_distribution<int32_t> slant(-70, 70);  // ends far apart across
    std::uniform_int_distribution<int32_t> percent(0, 99);
    int32_t found = 0;
    for (int32_t trial = 0; trial < 20000; ++trial) {
        std::vector<FrameLine> h;
        std::vector<FrameLine> v;
        std::vector<reference::Line> rh;
        std::vector<reference::Line> rv;
        const int32_t nh = count(rng);
        const int32_t nv = count(rng);
        for (int32_t i = 0; i < nh; ++i) {
            const int32_t x = coord(rng);
            const int32_t y = coord(rng);
            const double q = percent(rng) < 10 ? 0.85 : 1.0;
            h.push_back(MakeLine(x, y, x + length(rng), y + lean(rng), q));
        }
        for (int32_t i = 0; i < nv; ++i) {
            const int32_t x = coord(rng);
            const int32_t y = coord(rng);
            const double q = percent(rng) < 10 ? 0.85 : 1.0;
            v.push_back(MakeLine(x, y, x + (percent(rng) < 30 ? slant(rng) : lean(rng)), y + length(rng), q));
        }
        for (const FrameLine& l : h) {
            rh.push_back({l.x1, l.y1, l.x2, l.y2, l.quality});
        }
        for (const FrameLine& l : v) {
            rv.push_back({l.x1, l.y1, l.x2, l.y2, l.quality});
        }
        int32_t col = 0;
        int32_t row = 0;
        const bool expected = reference::Corner(rh, rv, col, row);
        CLineAligner aligner;
        ReferencePoint p{};
        ASSERT_EQ(aligner.FindReferencePoint(h.data(), nh, v.data(), nv, p), expected) << trial;
        if (expected) {
            ++found;
            ASSERT_EQ(p.column, col) << trial;
            ASSERT_EQ(p.row, row) << trial;
        }
    }
    EXPECT_GT(found, 1000);
}

}  // namespace
