// Band measurement: the pixels each counter visits, its refusals, and the band
// sizes of clean lines, lines through text and stretches at the page edge.
#include "erase/band_measure.h"
#include "erase/reference/reference_band_measure.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/every_target.h"
#include "fixtures/page_drawing.h"

namespace {

using fixtures::kLineInk;
using fixtures::kTextInk;
using fixtures::Page;

CRasterImage OneBit(const Page& p) { return fixtures::ToRaster(p, 1); }

// A page with single black pixels at the given places.
CRasterImage Dots(int32_t w, int32_t h, std::initializer_list<std::pair<int32_t, int32_t>> dots) {
    Page p(w, h);
    for (auto [x, y] : dots) p.Set(x, y, kTextInk);
    return OneBit(p);
}

TEST(CountAlongRow, StepsOneRowPerStepAndLeavesOutTheLastColumn) {
    // (0, 100) - (1000, 110): step 100, columns 0..99 on row 100, 100..199 on row
    // 101, ..., 900..999 on row 109; row 110 and column 1000 are never counted.
    struct Dot {
        int32_t x, y, counted;
    };
    const Dot dots[] = {{0, 100, 1},   {99, 100, 1},  {100, 100, 0}, {100, 101, 1}, {150, 101, 1},
                        {150, 100, 0}, {999, 109, 1}, {999, 110, 0}, {1000, 110, 0}, {1000, 109, 0}};
    for (const Dot& d : dots) {
        SCOPED_TRACE(testing::Message() << d.x << "," << d.y);
        const CRasterImage img = Dots(1010, 200, {{d.x, d.y}});
        EXPECT_EQ(CountAlongRow(img, 0, 100, 1000, 110), d.counted);
        EXPECT_EQ(CountAlongRow(img, 1000, 110, 0, 100), d.counted);  // ends swapped
    }
}

TEST(CountAlongRow, CountsWholeBytesAndPartialBytes) {
    Page p(200, 20);
    fixtures::HLine(p, 0, 199, 10, 1, kLineInk);
    const CRasterImage img = OneBit(p);
    EXPECT_EQ(CountAlongRow(img, 3, 10, 170, 10), 167);
    EXPECT_EQ(CountAlongRow(img, 9, 10, 14, 10), 5);
    EXPECT_EQ(CountAlongRow(img, 3, 11, 170, 11), 0);
}

TEST(CountAlongRow, Refusals) {
    const CRasterImage img = Dots(1010, 200, {});
    // Refused when steeper than 1 in 5: 1000 < 5 * 201, while 1000 = 5 * 200 and
    // the 1 in 21 of (0, 100) - (1000, 121) are counted.
    EXPECT_EQ(CountAlongRow(img, 0, 0, 1000, 201), -1);
    EXPECT_EQ(CountAlongRow(img, 0, 2, 1000, 198), 0);
    EXPECT_EQ(CountAlongRow(img, 0, 100, 1000, 121), 0);
    EXPECT_EQ(CountAlongRow(img, 0, 100, 1000, 100), 0);
    EXPECT_EQ(CountAlongRow(img, -1, 100, 1000, 100), -1);
    EXPECT_EQ(CountAlongRow(img, 0, 100, 1010, 100), -1);
    EXPECT_EQ(CountAlongRow(img, 10, 100, 10, 100), -1);
    EXPECT_EQ(CountAlongRow(img, 0, 1, 1000, 1), -1);
    EXPECT_EQ(CountAlongRow(img, 0, 2, 1000, 2), 0);
    EXPECT_EQ(CountAlongRow(img, 0, 197, 1000, 197), 0);
    EXPECT_EQ(CountAlongRow(img, 0, 198, 1000, 198), -1);
    EXPECT_EQ(CountAlongRow(img, 0, 100, 1000, 100 - 0x7FFFFFFF), -1);  // no overflow in the slope test
    EXPECT_EQ(CountAlongRow(CRasterImage(), 0, 10, 90, 10), -1);
}

TEST(CountAlongRow, StopsWhenTheRowLeavesTheInnerRows) {
    // (0, 3) - (100, 0): step 33; rows 3 and 2, then row 1 ends the walk at x = 66.
    const CRasterImage img = Dots(120, 20, {{10, 3}, {40, 2}, {70, 1}, {70, 2}});
    EXPECT_EQ(CountAlongRow(img, 0, 3, 100, 0), 2);
}

TEST(CountAlongColumn, StepsOneColumnPerStepAndIncludesTheLastRow) {
    // (50, 10) - (52, 110): step 50; column 50 for rows 10..59, 51 for 60..109, 52 for 110.
    struct Dot {
        int32_t x, y, counted;
    };
    const Dot dots[] = {{50, 10, 1}, {50, 59, 1}, {50, 60, 0}, {51, 60, 1},
                        {51, 109, 1}, {52, 109, 0}, {52, 110, 1}, {51, 110, 0}};
    for (const Dot& d : dots) {
        SCOPED_TRACE(testing::Message() << d.x << "," << d.y);
        const CRasterImage img = Dots(100, 200, {{d.x, d.y}});
        EXPECT_EQ(CountAlongColumn(img, 50, 10, 52, 110), d.counted);
    }
    Page p(100, 200);
    fixtures::VLine(p, 50, 0, 199, 1);
    EXPECT_EQ(CountAlongColumn(OneBit(p), 50, 10, 50, 110), 101);
}

TEST(CountAlongColumn, Refusals) {
    const CRasterImage img = Dots(100, 200, {});
    EXPECT_EQ(CountAlongColumn(img, 50, 10, 71, 110), -1);  // 100 < 5 * 21
    EXPECT_EQ(CountAlongColumn(img, 50, -1, 50, 110), -1);
    EXPECT_EQ(CountAlongColumn(img, 50, 10, 50, 200), -1);
    EXPECT_EQ(CountAlongColumn(img, 50, 10, 50, 10), -1);
    EXPECT_EQ(CountAlongColumn(img, 1, 10, 1, 110), -1);
    EXPECT_EQ(CountAlongColumn(img, 2, 10, 2, 110), 0);
    EXPECT_EQ(CountAlongColumn(img, 96, 10, 96, 110), 0);
    EXPECT_EQ(CountAlongColumn(img, 97, 10, 97, 110), -1);
}

TEST(CountAlongColumn, DriftPastTheLastColumnCountsWhite) {
    // (12, 0) - (31, 100): step 5, so the column moves 20 times and ends on column
    // 32, one past a page 32 pixels wide whose rows have no padding. That pixel is
    // outside the buffer on the last row; it counts as white.
    Page p(32, 101);
    p.FillRect(0, 0, 31, 100, kTextInk);
    EXPECT_EQ(CountAlongColumn(OneBit(p), 12, 0, 31, 100), 100);
}

TEST(MeasureBand, CleanLineIsThin) {
    Page p(800, 200);
    fixtures::HLine(p, 100, 699, 100, 3);  // rows 100..102
    const CRasterImage img = OneBit(p);
    int32_t up = -1, down = -1;
    EXPECT_EQ(MeasureBand(img, {100, 101}, {699, 101}, 1, up, down), 1);
    EXPECT_EQ(up, 2);    // offsets 0 and -1
    EXPECT_EQ(down, 2);  // offsets 0 and 1

    Page v(200, 800);
    fixtures::VLine(v, 100, 100, 699, 3);
    EXPECT_EQ(MeasureBand(OneBit(v), {101, 100}, {101, 699}, 0, up, down), 1);
    EXPECT_EQ(up, 2);
    EXPECT_EQ(down, 2);
}

TEST(MeasureBand, LineThroughDenseTextIsNotThin) {
    // A 3-pixel line through a 30-pixel-high band of dense ink.
    Page p(800, 200);
    for (int32_t y = 86; y < 116; ++y)
        for (int32_t x = 100; x < 700; x += 4) p.FillRect(x, y, x + 1, y, kTextInk);
    fixtures::HLine(p, 100, 699, 100, 3);
    int32_t up = 0, down = 0;
    EXPECT_EQ(MeasureBand(OneBit(p), {100, 101}, {699, 101}, 1, up, down), 0);
    EXPECT_EQ(up, 16);    // rows 101 .. 86
    EXPECT_EQ(down, 15);  // rows 101 .. 115
}

TEST(MeasureBand, OffsetsOffThePageAreNotDark) {
    Page p(800, 200);
    p.FillRect(0, 0, 799, 199, kTextInk);
    const CRasterImage img = OneBit(p);
    int32_t up = 0, down = 0;
    // Row 5: offsets below -5 are not computed; offsets -4 and -5 (rows 1, 0) are
    // refused by the row counter, so up covers rows 5, 4, 3, 2.
    EXPECT_EQ(MeasureBand(img, {100, 5}, {699, 5}, 1, up, down), 0);
    EXPECT_EQ(up, 4);
    EXPECT_EQ(down, 40);
    EXPECT_EQ(MeasureBand(img, {100, 100}, {699, 100}, 1, up, down), 0);
    EXPECT_EQ(up, 41);
    EXPECT_EQ(down, 40);
    // The last row: only offset 0 is computed, and the counter refuses it.
    EXPECT_EQ(MeasureBand(img, {100, 199}, {699, 199}, 1, up, down), 1);
    EXPECT_EQ(up, 0);
    EXPECT_EQ(down, 0);
    // Points far outside the page give no count at all.
    EXPECT_EQ(MeasureBand(img, {0x7FFFFFF0, 100}, {0x7FFFFFFF, 100}, 1, up, down), 1);
    EXPECT_EQ(MeasureBand(img, {100, -0x7FFFFFFF}, {100, 0x7FFFFFFF}, 0, up, down), 1);
    EXPECT_EQ(up + down, 0);
}

}  // namespace

namespace {

// The counts of MeasureBandCounts against one counter call per offset, on random
// pages and stretches, near the page edges and slanted up to the counters' limit.
TEST(MeasureBand, FusedCountsMatchOneCountPerOffset) {
    uint32_t s = 99;
    const auto next = [&s](int32_t n) {
        s = s * 1664525u + 1013904223u;
        return static_cast<int32_t>((s >> 8) % static_cast<uint32_t>(n));
    };
    int32_t positiveColumns = 0;
    for (int32_t page = 0; page < 6; ++page) {
        const int32_t w = 150 + next(300), h = 150 + next(300);
        Page p(w, h);
        for (int32_t k = 0; k < w * h / 6; ++k) p.Set(next(w), next(h), kTextInk);
        const CRasterImage img = OneBit(p);
        for (int32_t trial = 0; trial < 60; ++trial) {
            const int32_t horizontal = next(2);
            LinePoint a{next(w + 20) - 10, next(h + 20) - 10};
            LinePoint b{next(w + 20) - 10, next(h + 20) - 10};
            if (trial % 3 == 0) {  // nearly straight: the common case
                if (horizontal) b.y = a.y + next(9) - 4;
                else b.x = a.x + next(9) - 4;
            }
            SCOPED_TRACE(testing::Message() << page << "/" << trial << " h" << horizontal << " (" << a.x << "," << a.y
                                            << ")-(" << b.x << "," << b.y << ")");
            int32_t counts[kBandOffsets];
            MeasureBandCounts(img, a, b, horizontal, counts);
            const int32_t extent = horizontal ? h : w;
            const int32_t lo = horizontal ? std::min(a.y, b.y) : std::min(a.x, b.x);
            const int32_t hi = horizontal ? std::max(a.y, b.y) : std::max(a.x, b.x);
            for (int32_t i = -50; i <= 49; ++i) {
                int32_t want = 0;
                if (i >= std::max(-kBandReach, -lo) && i <= std::min(kBandReach, extent - 1 - hi))
                    want = horizontal ? CountAlongRow(img, a.x + 5, a.y + i, b.x - 5, b.y + i)
                                      : CountAlongColumn(img, a.x + i, a.y + 5, b.x + i, b.y - 5);
                ASSERT_EQ(counts[i + 50], want) << "offset " << i;
                if (!horizontal && want > 0) ++positiveColumns;
            }
        }
    }
    EXPECT_GT(positiveColumns, 1000);  // the vertical walk was exercised, not only refused
}

}  // namespace

namespace {

// On solid ink every column of a long vertical stretch is black on every row, so
// the one-walk counts pass the point where the eight-column words are emptied
// (every 255 rows); they must still equal one counter call per offset.
TEST(MeasureBand, FusedCountsMatchOneCountPerOffsetOnSolidInk) {
    Page p(120, 700);
    p.FillRect(0, 0, 119, 699, kTextInk);
    const CRasterImage img = OneBit(p);
    const std::pair<LinePoint, LinePoint> stretches[] = {
        {{60, 0}, {60, 699}}, {{57, 3}, {63, 690}}, {{3, 10}, {1, 650}}, {{116, 0}, {119, 699}}};
    for (const auto& [a, b] : stretches) {
        SCOPED_TRACE(testing::Message() << "(" << a.x << "," << a.y << ")-(" << b.x << "," << b.y << ")");
        int32_t counts[kBandOffsets];
        MeasureBandCounts(img, a, b, 0, counts);
        for (int32_t i = std::max(-kBandReach, -std::min(a.x, b.x)); i <= std::min(kBandReach, 119 - std::max(a.x, b.x));
             ++i)
            ASSERT_EQ(counts[i + 50], CountAlongColumn(img, a.x + i, a.y + 5, b.x + i, b.y - 5)) << "offset " << i;
    }
    int32_t counts[kBandOffsets];
    MeasureBandCounts(img, {60, 0}, {60, 699}, 0, counts);
    EXPECT_EQ(counts[50], 690);  // rows 5 .. 694
}

}  // namespace

TEST(BandMeasure, BitCountEqualsTheTableOnEveryTarget) {
    // Every start within a 64-byte vector and every length up to 200 bytes.
    std::mt19937 rng(7);
    std::vector<uint8_t> bytes(300);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng() % 3 == 0 ? 0xFF : rng());
    fixtures::ForEveryTarget([&] {
        for (int64_t start = 0; start < 64; ++start) {
            for (int64_t n = 0; n <= 200; ++n) {
                ASSERT_EQ(CountSetBits(bytes.data() + start, n), reference::CountSetBits(bytes.data() + start, n))
                    << "start " << start << ", length " << n;
            }
        }
        EXPECT_EQ(CountSetBits(bytes.data(), -3), 0);
    });
}

TEST(BandMeasure, RowCountsEqualAPixelWalkOnEveryTarget) {
    // Random ink on a page of odd width: the row counter, whole vectors counted at
    // once, must give the count of a walk one pixel at a time, for flat and rising
    // lines, and lines running into the page's edge rows.
    std::mt19937 rng(13);
    Page p(333, 61);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            if (rng() % 100 < 40) p.Set(x, y, kTextInk);
    const CRasterImage img = OneBit(p);
    // The counter's walk: rows change every `step` columns from x1, columns x1 .. x2 - 1,
    // and the walk ends once its row leaves rows 2 .. height - 3.
    const auto walk = [&img](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        const int32_t rise = std::abs(y2 - y1);
        const int32_t step = rise == 0 ? x2 - x1 : std::max(1, (x2 - x1) / rise);
        int32_t sum = 0;
        for (int32_t x = x1; x < x2; ++x) {
            const int32_t row = y1 + (y2 > y1 ? 1 : -1) * ((x - x1) / step);
            if (row <= 1 || row >= img.height - 2) break;
            sum += fixtures::BlackAt(img, x, row);
        }
        return sum;
    };
    struct Line {
        int32_t x1, y1, x2, y2;
    };
    const Line lines[] = {{0, 30, 332, 30}, {3, 2, 330, 2},     {1, 58, 300, 58}, {5, 10, 320, 40},
                          {7, 50, 331, 2},  {100, 20, 101, 20}, {9, 30, 80, 31},  {0, 40, 250, 90}};
    fixtures::ForEveryTarget([&] {
        for (const Line& l : lines) {
            SCOPED_TRACE(testing::Message() << l.x1 << "," << l.y1 << " - " << l.x2 << "," << l.y2);
            EXPECT_EQ(CountAlongRow(img, l.x1, l.y1, l.x2, l.y2), walk(l.x1, l.y1, l.x2, l.y2));
        }
    });
}
