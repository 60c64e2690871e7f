// The vector kernels of the frame binarizer and of the gray conversions against
// their plain loops, byte for byte, on every instruction set this machine runs
// and the build compiled: random and drawn pages of odd sizes, single rows and
// columns, and every colour for the gray types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "fixtures/every_target.h"
#include "fixtures/page_drawing.h"
#include "image/frame_binarizer.h"
#include "image/gray_converter.h"
#include "image/reference/reference_frame_binarizer.h"
#include "image/reference/reference_gray_converter.h"

namespace {

uint32_t NextRandom(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

// A gray page of noise between lo and hi.
CRasterImage RandomGray(int32_t w, int32_t h, uint32_t seed, int32_t lo, int32_t hi) {
    CRasterImage img;
    EXPECT_EQ(img.Create(w, h, 8, 300), 1);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) img.rows[y][x] = static_cast<uint8_t>(lo + NextRandom(seed) % (hi - lo + 1));
    return img;
}

// A drawn form with a darker left third, so that thresholds are borrowed far.
CRasterImage DrawnGray(int32_t w, int32_t h, uint32_t seed) {
    CRasterImage img = fixtures::ToRaster(fixtures::DrawDenseForm(w, h, seed), 8, 35, 225, 20, seed);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w / 3; ++x) img.rows[y][x] = static_cast<uint8_t>(img.rows[y][x] * 2 / 3);
    return img;
}

// Flat paper with patches of noise and steps whose spread is near the least
// contrast a block needs (40 levels), some near white so that smoothing clamps, at
// every offset to the blocks and the page edges: blocks on both sides of the bound
// the binarizer uses to leave blocks unsmoothed.
CRasterImage PatchedGray(int32_t w, int32_t h, uint32_t seed) {
    CRasterImage img;
    EXPECT_EQ(img.Create(w, h, 8, 300), 1);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) img.rows[y][x] = static_cast<uint8_t>(200 + NextRandom(seed) % 5);
    const int32_t patches = w * h / 60 + 4;
    for (int32_t p = 0; p < patches; ++p) {
        const int32_t pw = 3 + static_cast<int32_t>(NextRandom(seed) % 22);
        const int32_t ph = 3 + static_cast<int32_t>(NextRandom(seed) % 22);
        const int32_t x0 = static_cast<int32_t>(NextRandom(seed) % static_cast<uint32_t>(w));
        const int32_t y0 = static_cast<int32_t>(NextRandom(seed) % static_cast<uint32_t>(h));
        const int32_t spread = 34 + static_cast<int32_t>(NextRandom(seed) % 13);
        const int32_t base = NextRandom(seed) % 4 == 0 ? 255 - spread : 10 + static_cast<int32_t>(NextRandom(seed) % 200);
        const bool step = NextRandom(seed) % 2 == 0;
        for (int32_t y = y0; y < std::min(y0 + ph, h); ++y)
            for (int32_t x = x0; x < std::min(x0 + pw, w); ++x) {
                const int32_t v = step ? base + (x - x0 < pw / 2 ? 0 : spread)
                                       : base + static_cast<int32_t>(NextRandom(seed) % static_cast<uint32_t>(spread + 1));
                img.rows[y][x] = static_cast<uint8_t>(v);
            }
    }
    return img;
}

// The page binarized by CFrameBinarizer or by its plain loops, reference::FrameBinarizer.
template <class Binarizer>
std::vector<uint8_t> FrameBinarized(const CRasterImage& gray) {
    CRasterImage out;
    EXPECT_EQ(out.Create(gray.width, gray.height, 1, 300), 1);
    Binarizer binarizer;
    EXPECT_EQ(binarizer.Run(gray.rows, out.rows, gray.width, gray.height), 1);
    return std::vector<uint8_t>(out.bits, out.bits + static_cast<size_t>(out.stride) * out.height);
}

struct GrayPage {
    const char* name;
    int32_t width, height;
    enum Kind { kNoise, kBright, kDrawn, kPatched } kind;
};

// Widths around multiples of 8, 16, 32 and 64, and the smallest pages.
constexpr GrayPage kGrayPages[] = {
    {"OneRow", 77, 1, GrayPage::kNoise},       {"OneColumn", 1, 45, GrayPage::kNoise},
    {"Smallest", 8, 8, GrayPage::kNoise},      {"Width9", 9, 13, GrayPage::kNoise},
    {"Width15", 15, 9, GrayPage::kBright},     {"Width17", 17, 21, GrayPage::kNoise},
    {"Width31", 31, 40, GrayPage::kNoise},     {"Width33", 33, 17, GrayPage::kBright},
    {"Width63", 63, 30, GrayPage::kNoise},     {"Width65", 65, 19, GrayPage::kNoise},
    {"Width127", 127, 64, GrayPage::kBright},  {"Width131", 131, 71, GrayPage::kNoise},
    {"Drawn301x233", 301, 233, GrayPage::kDrawn}, {"Drawn517x389", 517, 389, GrayPage::kDrawn},
    {"Patched8x8", 8, 8, GrayPage::kPatched},     {"Patched13x11", 13, 11, GrayPage::kPatched},
    {"Patched64x64", 64, 64, GrayPage::kPatched}, {"Patched97x61", 97, 61, GrayPage::kPatched},
    {"Patched203x150", 203, 150, GrayPage::kPatched}, {"Patched611x97", 611, 97, GrayPage::kPatched},
};

void PrintTo(const GrayPage& p, std::ostream* os) { *os << p.name; }

class FrameBinarizerKernels : public testing::TestWithParam<GrayPage> {};

TEST_P(FrameBinarizerKernels, EqualThePlainLoopsOnEveryTarget) {
    const GrayPage& p = GetParam();
    const uint32_t seed = static_cast<uint32_t>(p.width * 131 + p.height);
    // Bright noise drives the smoothed values into the 255 clamp.
    const CRasterImage page = p.kind == GrayPage::kDrawn     ? DrawnGray(p.width, p.height, seed)
                              : p.kind == GrayPage::kPatched ? PatchedGray(p.width, p.height, seed)
                              : p.kind == GrayPage::kBright  ? RandomGray(p.width, p.height, seed, 200, 255)
                                                             : RandomGray(p.width, p.height, seed, 0, 255);
    const std::vector<uint8_t> expected = FrameBinarized<reference::FrameBinarizer>(page);
    fixtures::ForEveryTarget([&] { EXPECT_EQ(FrameBinarized<CFrameBinarizer>(page), expected); });
}

INSTANTIATE_TEST_SUITE_P(Pages, FrameBinarizerKernels, testing::ValuesIn(kGrayPages),
                         [](const testing::TestParamInfo<GrayPage>& i) { return std::string(i.param.name); });

TEST(FrameBinarizerKernelsTest, ThresholdsSpreadFarAcrossABlankPage) {
    // One inked corner on a blank page: the map fills over many frontier passes,
    // after the two whole-map passes the kernels take.
    CRasterImage page = RandomGray(403, 299, 5, 228, 232);
    for (int32_t y = 260; y < 299; ++y)
        for (int32_t x = 360; x < 403; ++x) page.rows[y][x] = static_cast<uint8_t>((x + y) % 5 == 0 ? 20 : 230);
    const std::vector<uint8_t> expected = FrameBinarized<reference::FrameBinarizer>(page);
    fixtures::ForEveryTarget([&] { EXPECT_EQ(FrameBinarized<CFrameBinarizer>(page), expected); });
}

TEST(FrameBinarizerKernelsTest, StepsAtTheLeastContrastEqualThePlainLoops) {
    // Steps up by 38 .. 45 levels from a different level each, 20 x 20 pixels, at
    // every offset to the blocks and against the page edges, on flat paper: blocks
    // whose smoothed spread is at, just below or just above the least contrast,
    // where a threshold of their own or one borrowed from other steps decides the
    // darker half of the step differently.
    const int32_t w = 8 * 24 + 5, h = 8 * 20 + 3;
    CRasterImage page;
    ASSERT_EQ(page.Create(w, h, 8, 300), 1);
    for (int32_t y = 0; y < h; ++y) std::memset(page.rows[y], 230, static_cast<size_t>(w));
    int32_t spread = 38, step = 0;
    for (int32_t y0 = 0; y0 < h; y0 += 27)
        for (int32_t x0 = 0; x0 < w; x0 += 25) {
            const int32_t left = std::min(x0 + (y0 / 27) % 8, w - 20);  // every offset; the last touches the edge
            const int32_t low = 40 + (37 * step) % 170;
            for (int32_t y = y0; y < std::min(y0 + 20, h); ++y)
                for (int32_t x = left; x < left + 20; ++x)
                    page.rows[y][x] = static_cast<uint8_t>(x - left < 10 ? low : low + spread);
            spread = spread == 45 ? 38 : spread + 1;
            ++step;
        }
    const std::vector<uint8_t> expected = FrameBinarized<reference::FrameBinarizer>(page);
    fixtures::ForEveryTarget([&] { EXPECT_EQ(FrameBinarized<CFrameBinarizer>(page), expected); });
}

std::vector<uint8_t> BytesOf(const CRasterImage& img) {
    return std::vector<uint8_t>(img.bits, img.bits + static_cast<size_t>(img.stride) * img.height);
}

// The gray page of CGrayConverter.
std::vector<uint8_t> Gray(const CRasterImage& colour, int32_t type) {
    CRasterImage dst;
    CGrayConverter converter(const_cast<CRasterImage*>(&colour));
    converter.type = type;
    EXPECT_EQ(converter.Apply(dst), 1);
    return BytesOf(dst);
}

// The gray page of the per-pixel conversion.
std::vector<uint8_t> ReferenceGray(const CRasterImage& colour, int32_t type) {
    CRasterImage dst;
    EXPECT_EQ(reference::ConvertToGray(colour, type, dst), 1);
    return BytesOf(dst);
}

TEST(GrayKernelsTest, EveryColourEqualsThePlainConversion) {
    // 4096 x 4096 pixels: each of the 2^24 colours once, blue fastest.
    CRasterImage colours;
    ASSERT_EQ(colours.Create(4096, 4096, 24, 300), 1);
    for (int32_t y = 0; y < 4096; ++y)
        for (int32_t x = 0; x < 4096; ++x) {
            const uint32_t c = static_cast<uint32_t>(y) * 4096u + static_cast<uint32_t>(x);
            uint8_t* p = colours.rows[y] + 3 * x;
            p[0] = static_cast<uint8_t>(c);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c >> 16);
        }
    for (const int32_t type : {0, 5, 12}) {
        SCOPED_TRACE(type);
        const std::vector<uint8_t> expected = ReferenceGray(colours, type);
        fixtures::ForEveryTarget([&] { EXPECT_TRUE(Gray(colours, type) == expected); });
    }
}

TEST(GrayKernelsTest, GrayRunsAndColoursAmongThemEqualThePlainConversion) {
    // Rows of gray levels (every level in every lane position over the rows), some
    // with one colour among them every 37 pixels: either a colour whose 587 G + 299 R
    // + 114 B is a multiple of 1000 and whose double sum truncates one below the
    // quotient, or a random one; so that whole gray vectors, mixed ones and those
    // done in double precision all occur, at every width of vector.
    constexpr int32_t kWidth = 389;
    constexpr uint8_t kMultiple[3] = {0, 118, 66};  // B, G, R: 587 * 118 + 299 * 66 = 89000
    static_assert((114 * kMultiple[0] + 587 * kMultiple[1] + 299 * kMultiple[2]) % 1000 == 0, "a multiple of 1000");
    CRasterImage colour;
    ASSERT_EQ(colour.Create(kWidth, 3 * 256, 24, 300), 1);
    uint32_t seed = 17;
    for (int32_t y = 0; y < colour.height; ++y) {
        const int32_t kind = y / 256;  // 0: gray only, 1: with a multiple, 2: with any colour
        for (int32_t x = 0; x < kWidth; ++x) {
            uint8_t* p = colour.rows[y] + 3 * x;
            p[0] = p[1] = p[2] = static_cast<uint8_t>(x + y);
            if (kind == 0 || (x + y) % 37 != 0) continue;
            if (kind == 1) {
                std::memcpy(p, kMultiple, 3);
            } else {
                for (int32_t c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(NextRandom(seed));
            }
        }
    }
    const std::vector<uint8_t> expected = ReferenceGray(colour, 0);
    fixtures::ForEveryTarget([&] { EXPECT_TRUE(Gray(colour, 0) == expected); });
}

TEST(GrayKernelsTest, OddSizedPagesEqualThePlainConversionForEveryType) {
    const struct {
        int32_t w, h;
    } sizes[] = {{1, 1}, {1, 37}, {53, 1}, {7, 5}, {17, 3}, {33, 9}, {65, 4}, {131, 6}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        CRasterImage colour;
        ASSERT_EQ(colour.Create(s.w, s.h, 24, 300), 1);
        uint32_t seed = static_cast<uint32_t>(s.w * 7 + s.h);
        for (int32_t y = 0; y < s.h; ++y)
            for (int32_t x = 0; x < 3 * s.w; ++x) colour.rows[y][x] = static_cast<uint8_t>(NextRandom(seed));
        // The type outside 0..12 means type 0.
        for (int32_t type = 0; type <= 13; ++type) {
            SCOPED_TRACE(type);
            const std::vector<uint8_t> expected = ReferenceGray(colour, type);
            fixtures::ForEveryTarget([&] { EXPECT_EQ(Gray(colour, type), expected); });
        }
    }
}

}  // namespace
