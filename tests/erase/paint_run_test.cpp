// Run painting: what each depth and orientation paints, and every refusal rule,
// including the different end tests of column and row runs.
#include "erase/paint_run.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A buffer of `height` rows of `stride` bytes, all set to `fill`.
std::vector<uint8_t> Buffer(int32_t stride, int32_t height, uint8_t fill) {
    // The cast comes before the product, so the size is computed in size_t and not in int32_t.
    return std::vector<uint8_t>(static_cast<size_t>(stride) * height, fill);
}

// Reads one pixel of a 1-bit buffer, 1 for black, with the leftmost pixel in the top bit: x = 10
// is bit 5 of byte 1.
int32_t Bit(const std::vector<uint8_t>& b, int32_t stride, int32_t x, int32_t y) {
    return (b[static_cast<size_t>(y) * stride + (x >> 3)] >> (7 - (x & 7))) & 1;
}

TEST(PaintRun, RowRunReachesIntoPaddingButNotToTheCapacity) {
    // 100 pixels wide, stride 16: capacity 128 pixels per row.
    auto b = Buffer(16, 4, 0xFF);
    // In a row run the fourth argument is the row and the fifth the first x. PaintRun is given the
    // stride but no page width, so 90 + 30 = 120 passes although the page ends at 100.
    EXPECT_EQ(PaintRun(b.data(), 16, 4, 2, 90, 30, 0, 1, 0), 0);
    for (int32_t x = 0; x < 128; ++x) EXPECT_EQ(Bit(b, 16, x, 2), (x >= 90 && x < 120) ? 0 : 1) << x;
    // 100 + 28 = 128 is not below 128.
    auto c = Buffer(16, 4, 0xFF);
    EXPECT_EQ(PaintRun(c.data(), 16, 4, 2, 100, 28, 0, 1, 0), -1);
    EXPECT_EQ(c, Buffer(16, 4, 0xFF));
    // The sum 127 is the largest accepted here. Such a run ends on pixel 126, so a row run cannot
    // reach the last padding pixel, 127.
    EXPECT_EQ(PaintRun(c.data(), 16, 4, 2, 100, 27, 0, 1, 0), 0);
}

TEST(PaintRun, RowRunClearsPartialBytesAndWholeBytes) {
    auto b = Buffer(4, 1, 0xFF);
    // The run covers pixels 3 to 16: five bits of byte 0, all of byte 1 and one bit of byte 2, so
    // a partial start, a whole byte and a partial end are met in one call.
    ASSERT_EQ(PaintRun(b.data(), 4, 1, 0, 3, 14, 0, 1, 0), 0);
    EXPECT_EQ(b[0], 0xE0);  // pixels 3 .. 7 cleared
    EXPECT_EQ(b[1], 0x00);
    EXPECT_EQ(b[2], 0x7F);  // pixel 16, the top bit of byte 2
    EXPECT_EQ(b[3], 0xFF);
    // A run inside one byte.
    auto c = Buffer(4, 1, 0xFF);
    // Pixels 10 to 12 are the bits 0x38 of byte 1, and 0xFF without them is 0xC7.
    ASSERT_EQ(PaintRun(c.data(), 4, 1, 0, 10, 3, 0, 1, 0), 0);
    EXPECT_EQ(c[1], 0xC7);
}

TEST(PaintRun, ColumnRunMayEndOnTheLastRow) {
    auto b = Buffer(4, 10, 0xFF);
    // In a column run the fourth argument is x and the fifth the first row. The sum 0 + 10 may
    // equal the height, whereas a row run must stay below its capacity.
    EXPECT_EQ(PaintRun(b.data(), 4, 10, 9, 0, 10, 1, 1, 0), 0);
    for (int32_t y = 0; y < 10; ++y) EXPECT_EQ(Bit(b, 4, 9, y), 0);
    // Column 8 shares byte 1 with column 9, so clearing whole bytes would show here.
    for (int32_t y = 0; y < 10; ++y) EXPECT_EQ(Bit(b, 4, 8, y), 1);
    auto c = Buffer(4, 10, 0xFF);
    // One row too many refuses the whole run; it is not clipped to the 10 rows that exist.
    EXPECT_EQ(PaintRun(c.data(), 4, 10, 9, 0, 11, 1, 1, 0), -1);
    EXPECT_EQ(c, Buffer(4, 10, 0xFF));
}

TEST(PaintRun, EightBitWritesTheLowByte) {
    auto b = Buffer(8, 3, 0);
    ASSERT_EQ(PaintRun(b.data(), 8, 3, 1, 2, 3, 0, 8, 0x1234), 0);
    EXPECT_EQ(b, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0,  //
                                       0, 0, 0x34, 0x34, 0x34, 0, 0, 0,  //
                                       0, 0, 0, 0, 0, 0, 0, 0}));
    auto c = Buffer(4, 3, 0);
    // Column 3 is the last byte of a 4-byte row, and 1 + 2 = 3 equals the height, so both limits
    // are met exactly.
    ASSERT_EQ(PaintRun(c.data(), 4, 3, 3, 1, 2, 1, 8, 0xAB), 0);
    EXPECT_EQ(c, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0xAB, 0, 0, 0, 0xAB}));
}

TEST(PaintRun, TwentyFourBitIsAlwaysWhite) {
    // stride 300: capacity 100 pixels.
    auto b = Buffer(300, 5, 0);
    // Pixel 99 fills bytes 297 to 299, the last of its row. The color passed is ignored, and each
    // painted byte becomes 0xFF.
    EXPECT_EQ(PaintRun(b.data(), 300, 5, 99, 1, 3, 1, 24, 0x123456), 0);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(b[static_cast<size_t>(y) * 300 + 297 + k], (y >= 1 && y <= 3) ? 0xFF : 0) << y;
    // Pixel 100 would start at byte 300, which already belongs to the next row.
    EXPECT_EQ(PaintRun(b.data(), 300, 5, 100, 1, 3, 1, 24, 0), -1);
    auto c = Buffer(300, 2, 0);
    // Row 1 starts at byte 300 and pixel 10 lies 30 bytes further, so two pixels cover bytes 330
    // to 335.
    ASSERT_EQ(PaintRun(c.data(), 300, 2, 1, 10, 2, 0, 24, 0), 0);
    for (int32_t i = 0; i < 600; ++i) EXPECT_EQ(c[static_cast<size_t>(i)], (i >= 330 && i < 336) ? 0xFF : 0) << i;
}

struct RefusalCase {
    const char* name;
    // For a column run pos is the x and from the first row; for a row run pos is the row and from
    // the first x.
    int32_t stride, height, pos, from, count, column, bpp;
};

// Every refusal rule, one case each; each run must leave the buffer unchanged.
const RefusalCase kRefusals[] = {
    {"col_from_negative", 4, 10, 3, -1, 2, 1, 1},
    {"col_past_height", 4, 10, 3, 5, 6, 1, 1},
    {"col1_pos_at_capacity", 4, 10, 32, 0, 2, 1, 1},
    {"col1_pos_negative", 4, 10, -1, 0, 2, 1, 1},
    {"col8_pos_at_stride", 4, 10, 4, 0, 2, 1, 8},
    {"col8_pos_negative", 4, 10, -1, 0, 2, 1, 8},
    {"col24_pos_at_capacity", 12, 10, 4, 0, 2, 1, 24},
    {"col24_pos_negative", 12, 10, -1, 0, 2, 1, 24},
    {"col_depth4", 4, 10, 3, 0, 2, 1, 4},
    {"row_pos_at_height", 4, 10, 10, 0, 2, 0, 1},
    {"row_pos_negative", 4, 10, -1, 0, 2, 0, 1},
    {"row1_end_at_capacity", 4, 10, 3, 30, 2, 0, 1},
    {"row1_from_negative", 4, 10, 3, -1, 2, 0, 1},
    {"row8_end_at_stride", 4, 10, 3, 2, 2, 0, 8},
    {"row8_from_negative", 4, 10, 3, -1, 2, 0, 8},
    {"row24_end_at_capacity", 12, 10, 3, 2, 2, 0, 24},
    {"row24_from_negative", 12, 10, 3, -1, 2, 0, 24},
    {"row_depth4", 4, 10, 3, 0, 2, 0, 4},
    {"row_depth32", 16, 10, 3, 0, 2, 0, 32},
    {"col_count_overflow", 4, 10, 3, 1, 0x7FFFFFFF, 1, 1},
    {"row_count_overflow", 4, 10, 3, 1, 0x7FFFFFFF, 0, 8},
};

TEST(PaintRun, RefusedRunsChangeNothing) {
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.name);
        // The fill is neither 0 nor 0xFF, so a stray 8-bit write of 0 or a 24-bit write of white
        // would both show.
        auto b = Buffer(c.stride, c.height, 0x5A);
        // In the two overflow cases from + count is 2^31, one past the int32 range. A sum that
        // wrapped to a negative number would slip under the end test.
        EXPECT_EQ(PaintRun(b.data(), c.stride, c.height, c.pos, c.from, c.count, c.column, c.bpp, 0), -1);
        EXPECT_EQ(b, Buffer(c.stride, c.height, 0x5A));
    }
}

TEST(PaintRun, NullBufferOrEmptyLayoutIsRefused) {
    auto b = Buffer(4, 4, 0xFF);
    EXPECT_EQ(PaintRun(nullptr, 4, 4, 0, 0, 1, 1, 1, 0), -1);
    // Position, start and count would fit a 4 x 4 layout, so the stride or height given is the
    // sole reason to refuse in these three calls.
    EXPECT_EQ(PaintRun(b.data(), 0, 4, 0, 0, 1, 0, 1, 0), -1);
    EXPECT_EQ(PaintRun(b.data(), -4, 4, 0, 0, 1, 0, 1, 0), -1);
    EXPECT_EQ(PaintRun(b.data(), 4, 0, 0, 0, 1, 0, 1, 0), -1);
    EXPECT_EQ(b, Buffer(4, 4, 0xFF));
}

TEST(PaintRun, EmptyRunsPaintNothing) {
    for (int32_t bpp : {1, 8, 24}) {
        for (int32_t column : {0, 1}) {
            SCOPED_TRACE(testing::Message() << bpp << " bits, column " << column);
            // A stride of 12 holds 96, 12 or 4 pixels at the three depths, so position 1 is in
            // range for each and the count alone decides the result.
            auto b = Buffer(12, 4, 0x5A);
            EXPECT_EQ(PaintRun(b.data(), 12, 4, 1, 1, 0, column, bpp, 0), 0);
            // A negative count is treated as an empty run and reported as success, not as a
            // refusal.
            EXPECT_EQ(PaintRun(b.data(), 12, 4, 1, 1, -1, column, bpp, 0), 0);
            EXPECT_EQ(b, Buffer(12, 4, 0x5A));
        }
    }
}

TEST(PaintRun, OneBitWorkersRefuseOnTheirOwn) {
    auto b = Buffer(4, 10, 0xFF);
    // Called directly, the workers must keep the same limits without PaintRun in front: x = 32 is
    // at the capacity, 8 + 3 passes the height, 31 + 1 reaches the capacity and row 10 is at the
    // height.
    EXPECT_EQ(ClearColumnBits(b.data(), 4, 10, 32, 0, 1), -1);
    EXPECT_EQ(ClearColumnBits(b.data(), 4, 10, 0, 8, 3), -1);
    EXPECT_EQ(ClearRowBits(b.data(), 4, 10, 0, 31, 1), -1);
    EXPECT_EQ(ClearRowBits(b.data(), 4, 10, 10, 0, 1), -1);
    EXPECT_EQ(b, Buffer(4, 10, 0xFF));
}

// The byte-wise row clearing against clearing the pixels one by one.
TEST(PaintRun, RowBitsMatchPixelByPixelClearing) {
    // A fixed seed makes every run of the test use the same 500 cases.
    uint32_t s = 12345;
    for (int32_t trial = 0; trial < 500; ++trial) {
        s = s * 1664525u + 1013904223u;
        // The low 8 bits are dropped because the low bits of such a generator repeat after short
        // periods.
        const int32_t from = static_cast<int32_t>((s >> 8) % 90);
        s = s * 1664525u + 1013904223u;
        const int32_t count = static_cast<int32_t>((s >> 8) % 40);
        auto fast = Buffer(16, 1, 0xFF);
        auto slow = Buffer(16, 1, 0xFF);
        const int32_t r = PaintRun(fast.data(), 16, 1, 0, from, count, 0, 1, 0);
        // The largest sum is 89 + 39 = 128, so the refusal branch needs both values at their
        // maximum. A count of 0 lands here and must leave the row black.
        if (from + count < 128) {
            ASSERT_EQ(r, 0);
            for (int32_t x = from; x < from + count; ++x) slow[static_cast<size_t>(x >> 3)] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
        } else {
            ASSERT_EQ(r, -1);
        }
        // Compares the whole row, so pixels changed outside the run are caught too; after a
        // refusal both buffers must still be all 0xFF.
        ASSERT_EQ(fast, slow) << from << " " << count;
    }
}

}  // namespace
