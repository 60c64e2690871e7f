// Creation, release and copying of raster images.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "image/image_data.h"

namespace {

// Expected stride for a width and depth: the row's bits rounded up to whole 32-bit words, in
// bytes. For 33 pixels at 1 bit, (33 + 31) / 32 * 4 = 8; for 10 pixels at 24 bits, (240 + 31) / 32
// * 4 = 32.
struct StrideCase {
    const char* name;
    int32_t width;
    int32_t bitCount;
    int32_t stride;
};

TEST(ImageDataTest, CreateGivesZeroFilledRowsAtStrideOffsets) {
    const StrideCase cases[] = {
        {"1bit_10", 10, 1, 4},   {"1bit_32", 32, 1, 4},   {"1bit_33", 33, 1, 8},  {"8bit_10", 10, 8, 12},
        {"8bit_4", 4, 8, 4},     {"24bit_10", 10, 24, 32}, {"24bit_1", 1, 24, 4}, {"24bit_4", 4, 24, 12},
    };
    for (const StrideCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRasterImage img;
        ASSERT_EQ(img.Create(c.width, 3, c.bitCount, 300), 1);
        EXPECT_TRUE(img.HasPixels());
        EXPECT_EQ(img.stride, c.stride);
        EXPECT_EQ(img.xResolution, 300);
        EXPECT_EQ(img.yResolution, 300);
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(img.rows[i], img.bits + i * c.stride);
        // The loop runs over the full stride, so the padding bytes after each row must be zero
        // too.
        for (int32_t i = 0; i < 3 * c.stride; ++i) ASSERT_EQ(img.bits[i], 0);
    }
}

TEST(ImageDataTest, CreateForOverwriteZeroFillsOnlyThePaddingOfEachRow) {
    const StrideCase cases[] = {
        {"1bit_10", 10, 1, 4}, {"1bit_32", 32, 1, 4}, {"8bit_10", 10, 8, 12}, {"24bit_1", 1, 24, 4}, {"24bit_10", 10, 24, 32},
    };
    for (const StrideCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRasterImage img;
        // A buffer that held other pixels before: the heap is likely to give it back.
        ASSERT_EQ(img.Create(c.width, 5, c.bitCount, 300), 1);
        std::memset(img.bits, 0xA5, static_cast<size_t>(img.stride) * 5);
        img.FreeBits();
        ASSERT_EQ(img.CreateForOverwrite(c.width, 5, c.bitCount, 200), 1);
        EXPECT_EQ(img.stride, c.stride);
        EXPECT_EQ(img.xResolution, 200);
        const int32_t used = (c.width * c.bitCount + 7) / 8;
        for (int32_t y = 0; y < 5; ++y) {
            EXPECT_EQ(img.rows[y], img.bits + static_cast<size_t>(y) * img.stride);
            for (int32_t x = used; x < img.stride; ++x) EXPECT_EQ(img.rows[y][x], 0) << "row " << y << " byte " << x;
            std::memset(img.rows[y], 0x5A, static_cast<size_t>(used));  // every pixel byte can be written
        }
    }
    CRasterImage refused;
    EXPECT_EQ(refused.CreateForOverwrite(10, 5, 16, 300), 0);
    EXPECT_FALSE(refused.HasPixels());
}

TEST(ImageDataTest, UnsupportedDepthKeepsSizesButHasNoPixels) {
    CRasterImage img;
    EXPECT_EQ(img.Create(10, 3, 16, 300), 0);
    EXPECT_FALSE(img.HasPixels());
    EXPECT_EQ(img.width, 10);
    EXPECT_EQ(img.height, 3);
    EXPECT_EQ(img.bitCount, 16);
}

TEST(ImageDataTest, ImpossibleSizesFailCleanly) {
    const struct {
        const char* name;
        // The large cases overflow at different steps. At 100000 x 100000 x 24 the stride of
        // 300000 fits in int32_t, but 300000 * 100000 bytes does not; at the maximum width and 24
        // bits the row's bit count already overflows.
        int32_t w, h, bits;
    } cases[] = {
        {"zero_width", 0, 5, 8},
        {"zero_height", 5, 0, 8},
        {"negative_width", -4, 5, 1},
        {"negative_height", 5, -1, 24},
        {"buffer_beyond_int32", 100000, 100000, 24},
        {"max_width_24bit", std::numeric_limits<int32_t>::max(), 1, 24},
        {"max_both", std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRasterImage img;
        // A valid image comes first, so the failing call has pixels to drop: a failed Create must
        // leave null pointers, not the old 8 x 8 buffer.
        ASSERT_EQ(img.Create(8, 8, 8, 300), 1);
        EXPECT_EQ(img.Create(c.w, c.h, c.bits, 300), 0);
        EXPECT_FALSE(img.HasPixels());
        EXPECT_EQ(img.rows, nullptr);
        EXPECT_EQ(img.bits, nullptr);
    }
}

TEST(ImageDataTest, SecondCreateReplacesThePixels) {
    CRasterImage img;
    ASSERT_EQ(img.Create(100, 50, 8, 300), 1);
    // Non-zero bytes make any leftover content visible if the second Create reuses memory without
    // clearing it.
    std::memset(img.bits, 0xAB, static_cast<size_t>(img.stride) * img.height);
    ASSERT_EQ(img.Create(7, 3, 1, 200), 1);
    EXPECT_EQ(img.stride, 4);
    EXPECT_EQ(img.xResolution, 200);
    // 12 bytes are the whole new image: 3 rows of stride 4.
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(img.bits[i], 0);
}

TEST(ImageDataTest, FreeBitsKeepsTheOtherFields) {
    CRasterImage img;
    ASSERT_EQ(img.Create(10, 3, 8, 300), 1);
    img.FreeBits();
    EXPECT_FALSE(img.HasPixels());
    EXPECT_EQ(img.width, 10);
    EXPECT_EQ(img.stride, 12);
    EXPECT_EQ(img.xResolution, 300);
}

TEST(ImageDataTest, CopyFromTakesXResolutionForBoth) {
    CRasterImage src;
    ASSERT_EQ(src.Create(10, 3, 24, 300), 1);
    src.xResolution = 200;
    src.yResolution = 300;
    // Byte 29 is the last one of the 10th pixel (3 * 10 - 1) in the last row; bytes 30 and 31 are
    // padding.
    src.rows[2][29] = 77;
    CRasterImage dst;
    ASSERT_EQ(dst.Create(5, 5, 1, 300), 1);
    ASSERT_EQ(dst.CopyFrom(src), 1);
    EXPECT_EQ(dst.width, 10);
    EXPECT_EQ(dst.bitCount, 24);
    EXPECT_EQ(dst.xResolution, 200);
    EXPECT_EQ(dst.yResolution, 200);
    EXPECT_EQ(dst.rows[2][29], 77);
    EXPECT_NE(dst.bits, src.bits);
    EXPECT_NE(dst.codec.get(), src.codec.get());
}

TEST(ImageDataTest, CopyFromEmptySourceChangesNothing) {
    CRasterImage empty;
    CRasterImage dst;
    ASSERT_EQ(dst.Create(10, 3, 8, 150), 1);
    dst.rows[1][1] = 9;
    // Comparing the pointer as well as the pixel shows that the refused copy did not reallocate
    // the destination.
    const uint8_t* before = dst.bits;
    EXPECT_EQ(dst.CopyFrom(empty), 0);
    EXPECT_EQ(dst.bits, before);
    EXPECT_EQ(dst.rows[1][1], 9);
    EXPECT_EQ(dst.xResolution, 150);
}

TEST(ImageDataTest, CopyFromItselfChangesNothing) {
    CRasterImage img;
    ASSERT_EQ(img.Create(10, 3, 8, 150), 1);
    img.rows[2][9] = 5;
    // Self-copy reports success, and must not release the pixels before reading them.
    EXPECT_EQ(img.CopyFrom(img), 1);
    EXPECT_EQ(img.rows[2][9], 5);
}

TEST(ImageDataTest, CopyConstructionCopiesPixelsOrStaysEmpty) {
    CRasterImage empty;
    const CRasterImage emptyCopy(empty);
    EXPECT_FALSE(emptyCopy.HasPixels());
    EXPECT_EQ(emptyCopy.width, 0);
    EXPECT_EQ(emptyCopy.height, 0);
    EXPECT_EQ(emptyCopy.bitCount, 0);
    EXPECT_EQ(emptyCopy.stride, 0);
    // Even an image without pixels owns a codec object.
    EXPECT_NE(emptyCopy.codec, nullptr);

    CRasterImage src;
    ASSERT_EQ(src.Create(9, 4, 1, 240), 1);
    // At 9 pixels and 1 bit, byte 1 holds only the ninth pixel, in its top bit.
    src.rows[3][1] = 0x80;
    const CRasterImage copy(src);
    ASSERT_TRUE(copy.HasPixels());
    EXPECT_EQ(copy.rows[3][1], 0x80);
    EXPECT_EQ(copy.xResolution, 240);
    EXPECT_NE(copy.bits, src.bits);
}

}  // namespace
