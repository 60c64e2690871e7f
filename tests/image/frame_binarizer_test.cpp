// The frame binarizer (method 6): its edge cases, and byte-for-byte agreement of
// the fast implementation with a plain one written straight from the algorithm.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "fixtures/page_drawing.h"
#include "image/binarizer.h"
#include "image/frame_binarizer.h"
#include "image/reference/reference_frame_binarizer.h"
#include "platform/task_pool.h"

namespace {

// The smoothing kernel as written down for the frame binarizer, kept here on its
// own so that the plain version does not lean on the implementation's table.
constexpr int32_t kPlainKernel[7][7] = {
    {23, 117, 211, 234, 211, 117, 23},      {117, 540, 915, 1056, 915, 540, 117},
    {211, 915, 1549, 1807, 1549, 915, 211}, {234, 1056, 1807, 2113, 1807, 1056, 234},
    {211, 915, 1549, 1807, 1549, 915, 211}, {117, 540, 915, 1056, 915, 540, 117},
    {23, 117, 211, 234, 211, 117, 23},
};

// The frame binarizer done the plain way: a gray copy, every window with all its
// kernel cells, every block pass over the whole map, one pixel at a time.
std::vector<uint8_t> PlainFrameBinarize(const CImageData& src) {
    const int32_t w = src.width, h = src.height;
    const int32_t outStride = (w + 31) / 32 * 4;
    std::vector<uint8_t> out(static_cast<size_t>(outStride) * h, 0);
    auto G = [&](int32_t y, int32_t x) { return static_cast<int32_t>(src.rows[y][x]); };
    auto setBlack = [&](int32_t x, int32_t y) { out[static_cast<size_t>(y) * outStride + x / 8] |= 0x80 >> (x % 8); };
    if (w < 8 || h < 8) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (G(y, x) < 128) setBlack(x, y);
        return out;
    }
    const int32_t bw = (w + 7) / 8, bh = (h + 7) / 8;
    std::vector<int32_t> mn(static_cast<size_t>(bw) * bh, 0), mx(static_cast<size_t>(bw) * bh, 0);
    for (int32_t j = 0; j <= h - 7; ++j) {
        if (j % 8 == 0)
            for (int32_t c = 0; c < bw; ++c) {
                mn[(j / 8) * bw + c] = 255;
                mx[(j / 8) * bw + c] = 0;
            }
        for (int32_t x = 0; x < w; ++x) {
            int32_t v = 0;
            if (x < 3 || x > w - 4) {
                int32_t s = 0;
                for (int32_t r = 0; r < 7; ++r)
                    for (int32_t c = 0; c < 7; ++c)
                        s += kPlainKernel[r][c] * G(j + r, std::clamp(x - 3 + c, 0, w - 1));
                v = s >> 15;
            } else {
                int32_t s = 0;
                for (int32_t r = 0; r < 7; ++r)
                    for (int32_t c = 0; c < 7; ++c)
                        if ((r + c) % 2 == 0) s += kPlainKernel[r][c] * G(j + r, x - 3 + c);
                v = s >> 14;
                if (v > 255) v = 255;
            }
            const int32_t b = (j / 8) * bw + x / 8;
            if (v < mn[b]) mn[b] = v;
            if (v > mx[b]) mx[b] = v;
        }
    }
    std::vector<int32_t> plane[2];
    plane[0].assign(static_cast<size_t>(bw) * bh, 0);
    plane[1] = plane[0];
    for (size_t i = 0; i < plane[0].size(); ++i) plane[0][i] = mx[i] - mn[i] > 40 ? (mn[i] + mx[i]) / 2 : 0;
    int32_t last = 0;
    for (int32_t p = 1; p <= 100; ++p) {
        const std::vector<int32_t>& in = plane[(p - 1) % 2];
        std::vector<int32_t>& o = plane[p % 2];
        bool averaged = false;
        for (int32_t r = 0; r < bh; ++r) {
            for (int32_t c = 0; c < bw; ++c) {
                const int32_t v = in[r * bw + c];
                if (p >= 3 && v != 0) {
                    o[r * bw + c] = v;
                    continue;
                }
                int32_t n = 0, s = 0;
                for (int32_t rr = r - 1; rr <= r + 1; ++rr)
                    for (int32_t cc = c - 1; cc <= c + 1; ++cc)
                        if (rr >= 0 && rr < bh && cc >= 0 && cc < bw && in[rr * bw + cc] != 0) {
                            ++n;
                            s += in[rr * bw + cc];
                        }
                if (n >= 2) {
                    o[r * bw + c] = (s + n / 2) / n;
                    averaged = true;
                } else {
                    o[r * bw + c] = v;
                }
            }
        }
        last = p % 2;
        if (!averaged) break;
    }
    std::vector<int32_t>& map = plane[last];
    for (int32_t& t : map)
        if (t == 0) t = 128;
    for (int32_t y = 1; y <= h - 2; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            int32_t s = 0;
            if (x == 0) {
                s = 2 * (2 * G(y, 0) + 2 * G(y, 1) + G(y - 1, 0) + G(y - 1, 1) + G(y + 1, 0) + G(y + 1, 1));
            } else if (x == w - 1) {
                s = 2 * (2 * G(y, w - 2) + 2 * G(y, w - 1) + G(y - 1, w - 2) + G(y - 1, w - 1) + G(y + 1, w - 2) +
                         G(y + 1, w - 1));
            } else {
                s = 4 * G(y, x) + 2 * (G(y, x - 1) + G(y, x + 1) + G(y - 1, x) + G(y + 1, x)) + G(y - 1, x - 1) +
                    G(y - 1, x + 1) + G(y + 1, x - 1) + G(y + 1, x + 1);
            }
            if (s < 16 * map[(y / 8) * bw + x / 8]) setBlack(x, y);
        }
    }
    return out;
}

// Binarizes with method 6 through the binarizer and returns the rows' bytes.
std::vector<uint8_t> FastFrameBinarize(CRasterImage& src, int32_t* result = nullptr) {
    CRasterImage dst;
    CBinarizer b(&src);
    b.method = 6;
    const int32_t r = b.Apply(dst);
    if (result != nullptr) *result = r;
    EXPECT_EQ(dst.bitCount, 1);
    return std::vector<uint8_t>(dst.bits, dst.bits + static_cast<size_t>(dst.stride) * dst.height);
}

CRasterImage Uniform(int32_t w, int32_t h, uint8_t level) {
    CRasterImage img;
    EXPECT_EQ(img.Create(w, h, 8, 300), 1);
    for (int32_t y = 0; y < h; ++y) std::memset(img.rows[y], level, static_cast<size_t>(w));
    return img;
}

// A drawn page: a ruled table with text, noisy gray, with a darker smudge so that
// some blocks borrow thresholds from far away.
CRasterImage NoisyFormPage(int32_t w, int32_t h, uint32_t seed) {
    fixtures::FormLayout f;
    f.width = w;
    f.height = h;
    f.left = w / 10;
    f.right = w - w / 10;
    f.top = h / 10;
    f.bottom = h - h / 8;
    f.rows = std::max(1, h / 60);
    f.cols = std::max(1, w / 120);
    f.seed = seed;
    CRasterImage img = fixtures::ToRaster(fixtures::DrawForm(f), 8, 40, 220, 25, seed);
    for (int32_t y = h / 2; y < h; ++y)
        for (int32_t x = 0; x < w / 3; ++x) img.rows[y][x] = static_cast<uint8_t>(img.rows[y][x] * 3 / 4);
    return img;
}

TEST(FrameBinarizerTest, MatchesThePlainAlgorithmOnDrawnPages) {
    const struct {
        int32_t w, h;
        uint32_t seed;
    } sizes[] = {{8, 8, 1},     {9, 17, 2},    {17, 17, 3},   {37, 23, 4},    {64, 64, 5},
                 {131, 77, 6},  {203, 150, 7}, {250, 181, 8}, {413, 301, 9},  {600, 847, 10}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        CRasterImage page = NoisyFormPage(s.w, s.h, s.seed);
        const std::vector<uint8_t> expected = PlainFrameBinarize(page);
        EXPECT_EQ(FastFrameBinarize(page), expected);
    }
}

TEST(FrameBinarizerTest, MatchesThePlainAlgorithmOnADenseA4PageAt150Dpi) {
    // 1241 x 1754: a dense form with text, noise and a darker third of the page.
    CRasterImage page = fixtures::ToRaster(fixtures::DrawDenseForm(1241, 1754, 21), 8, 35, 225, 20, 4);
    for (int32_t y = 0; y < 1754; ++y)
        for (int32_t x = 0; x < 400; ++x) page.rows[y][x] = static_cast<uint8_t>(page.rows[y][x] * 2 / 3);
    EXPECT_EQ(FastFrameBinarize(page), PlainFrameBinarize(page));
}

TEST(FrameBinarizerTest, MatchesThePlainAlgorithmOnRandomGray) {
    // Pure noise: many blocks with contrast, smoothed values reaching the 255 clamp.
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        CRasterImage page = Uniform(45 + 8 * seed, 30 + 5 * seed, 0);
        uint32_t s = seed * 2654435761u;
        for (int32_t y = 0; y < page.height; ++y)
            for (int32_t x = 0; x < page.width; ++x) {
                s = s * 1664525u + 1013904223u;
                page.rows[y][x] = static_cast<uint8_t>(seed % 2 == 0 ? (s >> 24) : (s >> 31) * 255);
            }
        EXPECT_EQ(FastFrameBinarize(page), PlainFrameBinarize(page));
    }
}

TEST(FrameBinarizerTest, NarrowPageIsThresholdedAt128OnEveryRow) {
    CRasterImage page = Uniform(7, 12, 200);
    for (int32_t y = 0; y < 12; ++y) page.rows[y][y % 7] = 127;
    page.rows[5][3] = 128;
    const std::vector<uint8_t> out = FastFrameBinarize(page);
    for (int32_t y = 0; y < 12; ++y) {
        SCOPED_TRACE(y);
        uint8_t expected = static_cast<uint8_t>(0x80 >> (y % 7));
        EXPECT_EQ(out[static_cast<size_t>(y) * 4], expected);  // row 0 and the last row too
    }
}

TEST(FrameBinarizerTest, WhitePageStaysWhite) {
    CRasterImage page = Uniform(40, 33, 255);
    const std::vector<uint8_t> out = FastFrameBinarize(page);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0; }));
}

TEST(FrameBinarizerTest, UniformGray100IsBlackExceptFirstAndLastRow) {
    // No block has contrast: the map is 128, S = 1600 < 2048.
    CRasterImage page = Uniform(21, 19, 100);
    CRasterImage dst;
    EXPECT_EQ(page.Binarize(&dst, 6), 1);
    for (int32_t y = 0; y < 19; ++y)
        for (int32_t x = 0; x < 21; ++x)
            ASSERT_EQ(fixtures::BlackAt(dst, x, y), (y == 0 || y == 18) ? 0 : 1) << x << "," << y;
    // Padding bits after the last pixel stay 0: 21 pixels use 2 bytes and 5 bits.
    EXPECT_EQ(dst.rows[5][2], 0xF8);
    EXPECT_EQ(dst.rows[5][3], 0);
}

TEST(FrameBinarizerTest, SeventeenRowsUseThirdBlockRowFromAbove) {
    // Block row 2 (rows 16..16) is reached by no window and takes its thresholds
    // from block row 1 in the passes. The page: dark text on light gray in the
    // lower half, so block row 1 has contrast.
    CRasterImage page = Uniform(24, 17, 200);
    for (int32_t y = 9; y < 17; ++y)
        for (int32_t x = 4; x < 20; x += 3) page.rows[y][x] = 20;
    EXPECT_EQ(FastFrameBinarize(page), PlainFrameBinarize(page));
}

TEST(FrameBinarizerTest, SingleContrastBlockKeepsItsThresholdAlone) {
    // A 3 x 3 black patch (rows 12..14, columns 10..12) on gray 150 gives contrast
    // only to block (1, 1): pass 1 averages nothing and every other block gets 128,
    // under which gray 150 is white (S = 2400 >= 2048). Only pixels of block (1, 1)
    // can turn black.
    CRasterImage page = Uniform(40, 40, 150);
    for (int32_t y = 12; y < 15; ++y)
        for (int32_t x = 10; x < 13; ++x) page.rows[y][x] = 0;
    CRasterImage dst;
    page.Binarize(&dst, 6);
    EXPECT_EQ(std::vector<uint8_t>(dst.bits, dst.bits + dst.stride * dst.height), PlainFrameBinarize(page));
    EXPECT_EQ(fixtures::BlackAt(dst, 11, 13), 1);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x)
            if (y / 8 != 1 || x / 8 != 1) {
                ASSERT_EQ(fixtures::BlackAt(dst, x, y), 0) << x << "," << y;
            }
}

TEST(FrameBinarizerTest, FirstAndLastRowsAreWhiteOnAnyPage) {
    CRasterImage page = NoisyFormPage(90, 70, 11);
    for (int32_t x = 0; x < 90; ++x) {
        page.rows[0][x] = 0;
        page.rows[69][x] = 0;
    }
    CRasterImage dst;
    page.Binarize(&dst, 6);
    for (int32_t x = 0; x < 90; ++x) {
        EXPECT_EQ(fixtures::BlackAt(dst, x, 0), 0);
        EXPECT_EQ(fixtures::BlackAt(dst, x, 69), 0);
    }
}

TEST(FrameBinarizerTest, RecoversTheInkOfADrawnForm) {
    fixtures::FormLayout f;
    f.width = 620;
    f.height = 877;
    f.left = 50;
    f.right = 570;
    f.top = 75;
    f.bottom = 800;
    f.rows = 8;
    f.cols = 3;
    const fixtures::Page drawn = fixtures::DrawForm(f);
    CRasterImage page = fixtures::ToRaster(drawn, 8, 30, 225, 12, 3);
    CRasterImage dst;
    page.Binarize(&dst, 6);
    int64_t inkKept = 0, ink = 0, paperBlack = 0, paper = 0;
    for (int32_t y = 1; y < f.height - 1; ++y) {
        for (int32_t x = 0; x < f.width; ++x) {
            const bool isInk = drawn.At(x, y) != fixtures::kWhite;
            (isInk ? ink : paper) += 1;
            if (fixtures::BlackAt(dst, x, y)) (isInk ? inkKept : paperBlack) += 1;
        }
    }
    EXPECT_GT(inkKept, ink * 95 / 100);
    EXPECT_LT(paperBlack, paper / 50);  // strokes widen by a pixel here and there
}

// Binarizes `page` with Binarizer (CFrameBinarizer or its plain loops,
// reference::FrameBinarizer) twice, at once and with the gray rows made just in
// time, and expects the same page.
template <class Binarizer>
void ExpectRowsPreparedJustInTime(const CRasterImage& page) {
    const int32_t w = page.width, h = page.height;
    CRasterImage expected, got, gray;
    ASSERT_EQ(expected.Create(w, h, 1, 300), 1);
    ASSERT_EQ(got.Create(w, h, 1, 300), 1);
    ASSERT_EQ(gray.Create(w, h, 8, 300), 1);
    Binarizer atOnce;
    ASSERT_EQ(atOnce.Run(page.rows, expected.rows, w, h), 1);
    int32_t next = 0;
    Binarizer justInTime;
    justInTime.prepareRows = [&](int32_t first, int32_t end) {
        EXPECT_EQ(first, next);
        EXPECT_LT(first, end);
        for (int32_t y = first; y < end; ++y) std::memcpy(gray.rows[y], page.rows[y], static_cast<size_t>(w));
        next = end;
    };
    ASSERT_EQ(justInTime.Run(gray.rows, got.rows, w, h), 1);
    EXPECT_EQ(next, h);
    EXPECT_EQ(std::memcmp(got.bits, expected.bits, static_cast<size_t>(got.stride) * h), 0);
}

TEST(FrameBinarizerTest, RowsPreparedJustInTimeGiveTheSamePage) {
    // The gray rows start dark and each is written only when the binarizer asks for
    // it: a row read before it was asked for would change the result. The requests
    // must run in order, without gaps or overlaps, and cover the page.
    const struct {
        int32_t w, h;
    } sizes[] = {{77, 1}, {5, 30}, {8, 8}, {9, 13}, {64, 15}, {131, 71}, {301, 233}};
    for (const auto& size : sizes) {
        const CRasterImage page = fixtures::ToRaster(fixtures::DrawDenseForm(size.w, size.h, 7), 8, 35, 225, 20, 9);
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
        {
            SCOPED_TRACE("vector");
            ExpectRowsPreparedJustInTime<CFrameBinarizer>(page);
        }
        {
            SCOPED_TRACE("plain");
            ExpectRowsPreparedJustInTime<reference::FrameBinarizer>(page);
        }
    }
}

// Row bands on a pool: the same page as the plain loops, for pages of one band
// and of several, with the gray rows made by the bands at once, each row once.
TEST(FrameBinarizerTest, RowBandsOnAPoolGiveThePageOfThePlainLoops) {
    const struct {
        int32_t w, h;
    } sizes[] = {{9, 13}, {77, 300}, {301, 263}, {600, 847}, {1241, 1754}, {333, 2049}};
    for (const int32_t threads : {2, 4, 7}) {
        CTaskPool pool(threads);
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " on " << threads << " threads");
            const CRasterImage page =
                fixtures::ToRaster(fixtures::DrawDenseForm(size.w, size.h, 11), 8, 35, 225, 20, 5);
            const std::vector<uint8_t> want = PlainFrameBinarize(page);
            CRasterImage got, gray;
            ASSERT_EQ(got.Create(size.w, size.h, 1, 300), 1);
            ASSERT_EQ(gray.Create(size.w, size.h, 8, 300), 1);
            std::vector<std::atomic<int32_t>> prepared(static_cast<size_t>(size.h));
            CFrameBinarizer binarizer;
            binarizer.pool = &pool;
            binarizer.prepareRows = [&](int32_t first, int32_t end) {
                for (int32_t y = first; y < end; ++y) {
                    std::memcpy(gray.rows[y], page.rows[y], static_cast<size_t>(size.w));
                    prepared[static_cast<size_t>(y)].fetch_add(1);
                }
            };
            ASSERT_EQ(binarizer.Run(gray.rows, got.rows, size.w, size.h), 1);
            for (int32_t y = 0; y < size.h; ++y) ASSERT_EQ(prepared[static_cast<size_t>(y)].load(), 1) << "row " << y;
            EXPECT_EQ(std::vector<uint8_t>(got.bits, got.bits + static_cast<size_t>(got.stride) * size.h), want);
        }
    }
}

}  // namespace
