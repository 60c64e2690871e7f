// Colour to gray conversion: the conversion types on single pixels, the running
// value of type 4, refusals and the in-place form.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures/page_drawing.h"
#include "image/gray_converter.h"

namespace {

// Runs the colour to gray converter on small images built in memory and compares the resulting
// bytes with values worked out by hand or by a second evaluation. Short lists of B, G, R triples
// become one-row 24-bit images, and the table of cases sends one pixel at a time through a fresh
// converter. Larger pages are filled from a generator with a fixed start value, so a failure
// repeats exactly. Some tests call Apply on a converter, others ConvertToGray on the image, where
// a null destination means that the image itself is replaced.
struct Bgr {
    uint8_t b, g, r;
};

// One row of pixels, in walking order.
CRasterImage RowOf(const std::vector<Bgr>& pixels) {
    CRasterImage img;
    // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns void.
    EXPECT_EQ(img.Create(static_cast<int32_t>(pixels.size()), 1, 24, 300), 1);
    for (size_t i = 0; i < pixels.size(); ++i) {
        img.rows[0][3 * i] = pixels[i].b;
        img.rows[0][3 * i + 1] = pixels[i].g;
        img.rows[0][3 * i + 2] = pixels[i].r;
    }
    return img;
}

int32_t GrayOf(int32_t type, Bgr p) {
    // Source, destination and converter are new for each call, so no state of an earlier case can
    // reach this pixel.
    CRasterImage src = RowOf({p});
    CRasterImage dst;
    CGrayConverter c(&src);
    c.type = type;
    EXPECT_EQ(c.Apply(dst), 1);
    return dst.rows[0][0];
}

// The cases are filled by position and the pixel is in B, G, R order: {0, 0, 255} is pure red.
struct GrayCase {
    const char* name;
    int32_t type;
    Bgr pixel;
    int32_t gray;
};

TEST(GrayConverterTest, TypesOnSinglePixels) {
    // Where the expected value is a sum of quotients, each term truncates on its own: level 160
    // gives 17 + 94 + 48 = 159, not 160, while level 200 gives 22 + 118 + 60 = 200. The type 12
    // clamps follow the steps of its worked example: (0, 255, 255) gives t = 63 + 255 = 318, then
    // 79, and 255 + 79 is cut to 255; (255, 0, 0) gives -318, then -79, and is raised to 0.
    const GrayCase cases[] = {
        // Type 0: (0.587 G + 0.299 R) + 0.114 B in double, truncated.
        {"y_white", 0, {255, 255, 255}, 255},
        {"y_level1", 0, {1, 1, 1}, 0},  // 0.999... truncates to 0
        {"y_level2", 0, {2, 2, 2}, 1},
        {"y_level128", 0, {128, 128, 128}, 127},
        {"y_level100", 0, {100, 100, 100}, 100},
        {"y_red", 0, {0, 0, 255}, 76},
        {"y_green", 0, {0, 255, 0}, 149},
        {"y_blue", 0, {255, 0, 0}, 29},
        {"type_out_of_range_is_y", 13, {0, 0, 255}, 76},
        {"negative_type_is_y", -1, {128, 128, 128}, 127},
        {"red_channel", 1, {10, 20, 30}, 30},
        {"green_channel", 2, {10, 20, 30}, 20},
        {"blue_channel", 3, {10, 20, 30}, 10},
        // Neutral (v, v, v): the dominance measure equals v.
        {"t5_neutral_100_is_L", 5, {100, 100, 100}, 100},
        {"t5_neutral_200_is_L", 5, {200, 200, 200}, 11 * 200 / 100 + 59 * 200 / 100 + 30 * 200 / 100},
        {"t5_neutral_241_white", 5, {241, 241, 241}, 255},
        {"t5_strong_blue_drops", 5, {200, 50, 50}, 255},  // k = -100 but clearly blue
        {"t5_dark_red_dominance_black", 5, {0, 0, 0}, 0},
        {"t6_neutral_161_white", 6, {161, 161, 161}, 255},
        {"t6_neutral_160_L", 6, {160, 160, 160}, 11 * 160 / 100 + 59 * 160 / 100 + 30 * 160 / 100},
        {"t6_green_ink_white", 6, {0, 200, 0}, 255},
        {"t6_red_ink_black", 6, {0, 0, 200}, 0},
        {"t7_neutral_100", 7, {100, 100, 100}, 100},
        {"t7_blue_ink_white", 7, {200, 0, 0}, 255},
        {"t7_level0", 7, {0, 0, 0}, 0},
        {"t8_undecided_greenish_245", 8, {60, 80, 40}, 245},  // k = 60, 2G - 5 = 155 > 100
        {"t8_neutral_100", 8, {100, 100, 100}, 100},
        {"t9_red_branch_white", 9, {0, 0, 200}, 255},   // B < R: k = 3R - B - G = 600
        {"t9_blue_branch_white", 9, {200, 0, 0}, 255},  // B >= R: k = 3B - G - R = 600
        {"t9_neutral_100", 9, {100, 100, 100}, 100},
        {"t10_white_is_245", 10, {255, 255, 255}, 245},
        {"t10_other_is_y", 10, {128, 128, 128}, 127},
        {"t11_min", 11, {90, 40, 70}, 40},
        // Type 12: t = (50 - 200) / 4 + 100 - 200 = -137, then -34; 100 - 34 = 66.
        {"t12_example", 12, {200, 100, 50}, 66},
        {"t12_clamped_high", 12, {0, 255, 255}, 255},
        {"t12_clamped_low", 12, {255, 0, 0}, 0},
    };
    for (const GrayCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GrayOf(c.type, c.pixel), c.gray);
    }
}

TEST(GrayConverterTest, LuminanceMatchesTheExpressionOnEveryColour) {
    // All 256 gray levels plus pseudo-random colours, against the expression
    // evaluated directly in double precision.
    CRasterImage src;
    ASSERT_EQ(src.Create(256, 64, 24, 300), 1);
    uint32_t s = 99;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 256 * 3; ++x) {
            s = s * 1664525u + 1013904223u;
            // In row 0 x counts bytes, so x / 3 puts the same level in all three channels of a
            // pixel. The other rows take the top byte of the generator, whose low bits repeat with
            // short periods.
            src.rows[y][x] = static_cast<uint8_t>(y == 0 ? x / 3 : s >> 24);
        }
    CRasterImage dst;
    // The type is not set here, so the test also relies on a new converter starting with the
    // luminance type.
    CGrayConverter c(&src);
    ASSERT_EQ(c.Apply(dst), 1);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 256; ++x) {
            const uint8_t* p = src.rows[y] + 3 * x;
            // The grouping matters: floating-point addition is not associative, and a sum that
            // lands just below a whole number loses a full level when truncated. Adding the terms
            // in another order could differ by one from the converter.
            const double v = (0.587 * p[1] + 0.299 * p[2]) + 0.114 * p[0];
            ASSERT_EQ(dst.rows[y][x], static_cast<int32_t>(v)) << x << "," << y;
        }
}

TEST(GrayConverterTest, Type4RunningValueCarriesAcrossPixelsAndRows) {
    // Row 0 raises the running value to 230; row 1's (200, 50, 10) has R < max(B, G)
    // and takes the running value 230. (10, 20, 250): R >= 20 gives min = 10.
    CRasterImage src;
    ASSERT_EQ(src.Create(2, 2, 24, 300), 1);
    const Bgr px[4] = {{230, 10, 0}, {10, 20, 250}, {200, 50, 10}, {5, 5, 5}};
    // i / 2 is the row and i % 2 the column, so px[2] is the first pixel of row 1.
    for (int32_t i = 0; i < 4; ++i) {
        uint8_t* p = src.rows[i / 2] + 3 * (i % 2);
        p[0] = px[i].b;
        p[1] = px[i].g;
        p[2] = px[i].r;
    }
    CRasterImage dst;
    CGrayConverter c(&src);
    c.type = 4;
    ASSERT_EQ(c.Apply(dst), 1);
    EXPECT_EQ(dst.rows[0][0], 230);  // R = 0 < 230: running value, just raised to 230
    EXPECT_EQ(dst.rows[0][1], 10);
    // No channel in row 1 is above 200, so 230 can only have been carried over from row 0.
    EXPECT_EQ(dst.rows[1][0], 230);
    EXPECT_EQ(dst.rows[1][1], 5);  // R = 5 >= max(5, 5): min
}

TEST(GrayConverterTest, ApplyRefusesWithoutTouchingTheDestination) {
    CRasterImage gray8;
    ASSERT_EQ(gray8.Create(4, 4, 8, 300), 1);
    CRasterImage empty;
    CRasterImage dst;
    // The destination differs from both sources in size and depth and has a marked byte, so that a
    // refusal which had already reshaped or cleared it would show.
    ASSERT_EQ(dst.Create(3, 3, 1, 200), 1);
    dst.rows[0][0] = 0xC0;
    // One source has pixels of the wrong depth, the other has no pixels at all.
    for (CRasterImage* src : {&gray8, &empty}) {
        CGrayConverter c(src);
        EXPECT_EQ(c.Apply(dst), 0);
        EXPECT_EQ(dst.width, 3);
        EXPECT_EQ(dst.bitCount, 1);
        EXPECT_EQ(dst.rows[0][0], 0xC0);
    }
    CGrayConverter none(nullptr);
    EXPECT_EQ(none.Apply(dst), 0);
}

TEST(GrayConverterTest, ApplyIntoTheSourceItselfIsRefused) {
    CRasterImage src = RowOf({{1, 2, 3}, {4, 5, 6}});
    CGrayConverter c(&src);
    EXPECT_EQ(c.Apply(src), 0);
    EXPECT_EQ(src.bitCount, 24);
    // Byte 5 is the red of the second pixel, the last one of the row.
    EXPECT_EQ(src.rows[0][5], 6);
}

TEST(GrayConverterTest, ResultHasResolution300AndSourceSize) {
    CRasterImage src = fixtures::ToRaster(fixtures::Page(37, 5), 24);
    src.xResolution = 150;
    src.yResolution = 600;
    CRasterImage dst;
    CGrayConverter c(&src);
    ASSERT_EQ(c.Apply(dst), 1);
    EXPECT_EQ(dst.bitCount, 8);
    EXPECT_EQ(dst.width, 37);
    EXPECT_EQ(dst.height, 5);
    // 37 one-byte pixels are padded to the next multiple of 4.
    EXPECT_EQ(dst.stride, 40);
    EXPECT_EQ(dst.xResolution, 300);
    EXPECT_EQ(dst.yResolution, 300);
}

TEST(GrayConverterTest, InPlaceReplacesAColourImageAndLeavesOthers) {
    CRasterImage img = RowOf({{0, 0, 255}, {255, 255, 255}});
    EXPECT_EQ(img.ConvertToGray(nullptr, 0), 1);
    ASSERT_EQ(img.bitCount, 8);
    EXPECT_EQ(img.rows[0][0], 76);
    EXPECT_EQ(img.rows[0][1], 255);
    // An 8-bit image is left as it is, and the call still reports 1.
    EXPECT_EQ(img.ConvertToGray(nullptr, 0), 1);
    EXPECT_EQ(img.bitCount, 8);
    EXPECT_EQ(img.rows[0][0], 76);
}

TEST(GrayConverterTest, ConvertToGrayIntoDestinationKeepsTheSource) {
    CRasterImage src = RowOf({{255, 0, 0}});
    CRasterImage dst;
    EXPECT_EQ(src.ConvertToGray(&dst, 3), 1);
    EXPECT_EQ(src.bitCount, 24);
    // Type 3 takes the blue channel; luminance would give 29 for this pixel, so the type argument
    // is seen to arrive.
    EXPECT_EQ(dst.rows[0][0], 255);
}

TEST(GrayConverterTest, InPlaceGivesTheImageApplyMakes) {
    // Random colours on an odd-sized page with a resolution of its own, every type.
    CRasterImage colour;
    ASSERT_EQ(colour.Create(37, 11, 24, 150), 1);
    uint32_t seed = 9;
    for (int32_t y = 0; y < 11; ++y)
        for (int32_t x = 0; x < 3 * 37; ++x) {
            seed = seed * 1664525u + 1013904223u;
            colour.rows[y][x] = static_cast<uint8_t>(seed >> 24);
        }
    for (int32_t type = 0; type <= 12; ++type) {
        SCOPED_TRACE(type);
        CRasterImage expected;
        EXPECT_EQ(colour.ConvertToGray(&expected, type), 1);
        // Converting in place destroys the colours, so each type starts from its own copy.
        CRasterImage page(colour);
        // Set by hand so that the 300 expected below has to come from the conversion.
        page.yResolution = 150;
        EXPECT_EQ(page.ConvertToGray(nullptr, type), 1);
        ASSERT_EQ(page.bitCount, 8);
        EXPECT_EQ(page.stride, expected.stride);
        EXPECT_EQ(page.xResolution, 300);
        EXPECT_EQ(page.yResolution, 300);
        // Whole buffers are compared, including the 3 padding bytes that follow the 37 pixels of
        // each row.
        EXPECT_EQ(std::vector<uint8_t>(page.bits, page.bits + page.stride * page.height),
                  std::vector<uint8_t>(expected.bits, expected.bits + expected.stride * expected.height));
    }
}

}  // namespace
