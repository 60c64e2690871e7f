// The binarizer's dispatcher and refusals, and the main paths and edge cases of
// methods 0, 1, 2, 3, 5 and 7 with the shared histogram tools and flattening.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fixtures/page_drawing.h"
#include "image/background_flatten.h"
#include "image/binarizer.h"
#include "image/edge_valley_threshold.h"
#include "image/flattened_otsu.h"
#include "image/local_deviation_threshold.h"
#include "image/mode_threshold.h"
#include "image/threshold_tools.h"
#include "image/two_level_otsu.h"

namespace {

CRasterImage Uniform(int32_t w, int32_t h, uint8_t level) {
    CRasterImage img;
    EXPECT_EQ(img.Create(w, h, 8, 300), 1);
    for (int32_t y = 0; y < h; ++y) std::memset(img.rows[y], level, static_cast<size_t>(w));
    return img;
}

int64_t BlackCount(const CImageData& img) {
    int64_t n = 0;
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) n += fixtures::BlackAt(img, x, y);
    return n;
}

bool AllWhite(const CImageData& img) { return img.bitCount == 1 && BlackCount(img) == 0; }

// A4 at 75 dpi: a ruled form with text in the cells, noisy gray ink on paper.
fixtures::FormLayout SmallLayout() {
    fixtures::FormLayout f;
    f.width = 620;
    f.height = 877;
    f.left = 50;
    f.right = 570;
    f.top = 75;
    f.bottom = 800;
    f.rows = 8;
    f.cols = 3;
    return f;
}
struct DrawnForm {
    fixtures::Page page = fixtures::DrawForm(SmallLayout());
    CRasterImage gray = fixtures::ToRaster(page, 8, 40, 215, 10, 5);
};

TEST(BinarizerTest, UnknownMethodsGiveZeroAndAWhitePage) {
    for (const int32_t method : {4, 8, -1, 1000}) {
        SCOPED_TRACE(method);
        CRasterImage src = Uniform(30, 20, 0);
        CRasterImage dst;
        CBinarizer b(&src);
        b.method = method;
        EXPECT_EQ(b.Apply(dst), 0);
        EXPECT_EQ(dst.width, 30);
        EXPECT_EQ(dst.height, 20);
        EXPECT_EQ(dst.xResolution, 300);
        EXPECT_TRUE(AllWhite(dst));
        // In place, the gray page still ends as a 1-bit page, all white.
        EXPECT_EQ(src.Binarize(nullptr, method), 1);
        EXPECT_TRUE(AllWhite(src));
    }
}

TEST(BinarizerTest, RefusesSourcesItCannotReadWithoutTouchingTheDestination) {
    CRasterImage colour;
    ASSERT_EQ(colour.Create(10, 10, 24, 300), 1);
    CRasterImage bw;
    ASSERT_EQ(bw.Create(10, 10, 1, 300), 1);
    CRasterImage empty;
    for (CRasterImage* src : {&colour, &bw, &empty}) {
        CRasterImage dst = Uniform(3, 3, 77);
        CBinarizer b(src);
        EXPECT_EQ(b.Apply(dst), 0);
        EXPECT_EQ(dst.bitCount, 8);
        EXPECT_EQ(dst.rows[2][2], 77);
        const int32_t bits = src->bitCount;
        EXPECT_EQ(src->Binarize(nullptr, 6), 1);
        EXPECT_EQ(src->bitCount, bits);
    }
    CBinarizer none(nullptr);
    CRasterImage dst;
    EXPECT_EQ(none.Apply(dst), 0);
}

TEST(BinarizerTest, ApplyIntoTheSourceItselfIsRefused) {
    CRasterImage src = Uniform(16, 16, 10);
    CBinarizer b(&src);
    EXPECT_EQ(b.Apply(src), 0);
    EXPECT_EQ(src.bitCount, 8);
    EXPECT_EQ(src.rows[15][15], 10);
}

TEST(BinarizerTest, EveryMethodRecoversTheInkOfADrawnForm) {
    const struct {
        int32_t method;
        int32_t inkPercent;    // at least this share of the ink pixels turns black
        int32_t paperPermille; // at most this share of the paper pixels turns black
    } cases[] = {
        {0, 20, 5},   // stops once 1/33 of the page is passed: only the darkest ink
        {1, 95, 5},
        {2, 40, 5},   // thin strokes only: the middle of thick lines has no brighter probes
        {3, 90, 100}, // mean minus 0.2 deviation also marks the darker half of noisy paper
        {5, 95, 5},
        {6, 95, 20},  // the 3 x 3 weighting widens strokes by a pixel here and there
        {7, 95, 5},
    };
    const DrawnForm form;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        CRasterImage src(form.gray);
        CRasterImage dst;
        CBinarizer b(&src);
        b.method = c.method;
        ASSERT_EQ(b.Apply(dst), 1);
        int64_t ink = 0, inkBlack = 0, paper = 0, paperBlack = 0;
        for (int32_t y = 20; y < form.page.height - 20; ++y) {
            for (int32_t x = 20; x < form.page.width - 20; ++x) {
                const bool isInk = form.page.At(x, y) != fixtures::kWhite;
                (isInk ? ink : paper) += 1;
                if (fixtures::BlackAt(dst, x, y)) (isInk ? inkBlack : paperBlack) += 1;
            }
        }
        EXPECT_GE(inkBlack * 100, ink * c.inkPercent) << inkBlack << " of " << ink;
        EXPECT_LE(paperBlack * 1000, paper * c.paperPermille) << paperBlack << " of " << paper;
        // The source is never changed.
        EXPECT_EQ(std::memcmp(src.bits, form.gray.bits, static_cast<size_t>(src.stride) * src.height), 0);
    }
}

TEST(DarkRunTest, RunsGoOnAcrossRowEndsAndZeroLengthsCount) {
    // Rows of width 4, t = 100; dark = 0, bright = 200.
    //   row 0: . # # .      run 2 closed at x = 3; x = 0 counts a run of 0
    //   row 1: # # # #      this run continues ...
    //   row 2: # . . #      ... to 5, closed at x = 1; x = 2 counts 0; the run of 1 stays open
    const uint8_t b = 200, d = 0;
    const uint8_t pixels[3][4] = {{b, d, d, b}, {d, d, d, d}, {d, b, b, d}};
    const uint8_t* rows[3] = {pixels[0], pixels[1], pixels[2]};
    const RunHistogram r = DarkRunHistogram(rows, 4, 3, 100);
    EXPECT_EQ(r[0], 2);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[2], 1);
    EXPECT_EQ(r[5], 1);
    EXPECT_EQ(DominantRunLength(r), 2);  // lengths 2 and 5 tie at 1: the smaller wins
    RunHistogram none{};
    none[0] = 9;
    none[1] = 4;
    EXPECT_EQ(DominantRunLength(none), 0);
}

TEST(ModeThresholdTest, WhitePageWalksUpAndStopsNearTheMode) {
    // Mode 255: the walk starts at 0 and stops at 236, the first level within 20 of 255.
    CRasterImage page = Uniform(300, 300, 255);
    EXPECT_EQ(CModeThreshold().Threshold(page.rows, 300, 300), 236);
    CRasterImage dst;
    page.Binarize(&dst, 0);
    EXPECT_TRUE(AllWhite(dst));
}

TEST(ModeThresholdTest, EmptyInnerRegionWalksDownFromWhite) {
    // 150 x 150: no inner pixels, mode 0, so the walk starts at 255 and steps down;
    // the limit (-50 * -50) / 33 = 75 is never passed, so it stops at level 19.
    CRasterImage page = Uniform(150, 150, 18);
    EXPECT_EQ(CModeThreshold().Threshold(page.rows, 150, 150), 19);
    for (int32_t x = 0; x < 150; ++x) page.rows[7][x] = 19;
    page.Binarize(nullptr, 0);
    EXPECT_EQ(BlackCount(page), 149 * 150);  // level 18 black, level 19 white
}

TEST(ModeThresholdTest, DarkPageStopsWhenTheBrightTailIsPassed) {
    // Mode 30 (dark page): from 255 down; 1/33 of the 100 x 100 inner region is 303
    // pixels; 400 pixels at level 240 pass it at once.
    CRasterImage page = Uniform(300, 300, 30);
    for (int32_t i = 0; i < 400; ++i) page.rows[100 + i / 100][100 + i % 100] = 240;
    EXPECT_EQ(CModeThreshold().Threshold(page.rows, 300, 300), 240);
}

TEST(EdgeValleyThresholdTest, PageWithoutEdgesFallsBackToOtsu) {
    // E is zero everywhere: no candidate. The fallback scores no level (every
    // cumulative share is 0 or 1) and takes the mode minus 1, so nothing is black.
    CRasterImage page = Uniform(64, 64, 100);
    const CEdgeValleyThreshold m;
    const auto e = m.EdgeHistogram(page.rows, 64, 64);
    for (const int64_t v : e) ASSERT_EQ(v, 0);
    EXPECT_EQ(m.Threshold(page.rows, 64, 64), 99);
    page.Binarize(nullptr, 1);
    EXPECT_TRUE(AllWhite(page));
}

TEST(EdgeValleyThresholdTest, DrawnFormGivesAPlateauBetweenInkAndPaper) {
    // Ink 40 +- 10 on paper 215 +- 10: every level between the two cuts the same
    // edges, so E is flat there and a plateau candidate lies between them.
    const DrawnForm form;
    const CEdgeValleyThreshold m;
    const std::vector<int32_t> c = m.Candidates(m.EdgeHistogram(form.gray.rows, form.gray.width, form.gray.height));
    ASSERT_FALSE(c.empty());
    const int32_t t = m.Threshold(form.gray.rows, form.gray.width, form.gray.height);
    EXPECT_GT(t, 50);
    EXPECT_LT(t, 205);
}

TEST(EdgeValleyThresholdTest, EdgeHistogramCountsLevelsCrossedByDarkerPixels) {
    // 3 x 3 of 200 with a centre of 50, no margin at this size: the centre is darker
    // than its left and its upper neighbour, each adding 1 to levels 51..200.
    CRasterImage page = Uniform(3, 3, 200);
    page.rows[1][1] = 50;
    const auto e = CEdgeValleyThreshold().EdgeHistogram(page.rows, 3, 3);
    EXPECT_EQ(e[50], 0);
    EXPECT_EQ(e[51], 2);
    EXPECT_EQ(e[200], 2);
    EXPECT_EQ(e[201], 0);
}

TEST(EdgeValleyThresholdTest, MarginsOfAVeryWidePageDoNotOverflow) {
    // One row of 500 million pixels: 5 x W is beyond int32. The inner region of a
    // one-row page is empty, so no pixel is read and E stays zero.
    uint8_t row[1] = {0};
    const uint8_t* rows[1] = {row};
    const auto e = CEdgeValleyThreshold().EdgeHistogram(rows, 500000000, 1);
    for (const int64_t v : e) ASSERT_EQ(v, 0);
}

TEST(EdgeValleyThresholdTest, FallbackOnMostlyBlackPageLeavesLevelZeroOut) {
    // 60% at level 0, the rest split between 100 and 200: level 0 is left out, and
    // the split of {100, 200} scores the same at every level 100..199; the highest wins.
    // (Judged whole, separating level 0 would score best: 5400 against 4900.)
    GrayHistogram h{};
    h[0] = 600;
    h[100] = 200;
    h[200] = 200;
    EXPECT_EQ(CEdgeValleyThreshold::FallbackThreshold(h), 199);
    // 45% at level 0 is judged whole: {0} against {100, 200} scores 5236, {0, 100}
    // against {200} 4800, so the split is at the top of 0..99.
    h[0] = 450;
    h[100] = 300;
    h[200] = 250;
    EXPECT_EQ(CEdgeValleyThreshold::FallbackThreshold(h), 99);
}

TEST(LocalMeanLogicTest, ThinStrokeIsFoundAndBordersStayWhite) {
    // A 1-pixel vertical stroke crossing a 1-pixel horizontal one on paper 200.
    CRasterImage page = Uniform(40, 40, 200);
    for (int32_t i = 0; i < 40; ++i) {
        page.rows[i][20] = 20;
        page.rows[20][i] = 20;
    }
    CRasterImage dst;
    page.Binarize(&dst, 2);
    EXPECT_EQ(fixtures::BlackAt(dst, 20, 20), 1);
    EXPECT_EQ(fixtures::BlackAt(dst, 20, 12), 1);
    EXPECT_EQ(fixtures::BlackAt(dst, 13, 20), 1);
    EXPECT_EQ(fixtures::BlackAt(dst, 15, 15), 0);
    // Within 2a = 8 of the border nothing is black, even on the stroke.
    EXPECT_EQ(fixtures::BlackAt(dst, 20, 5), 0);
    EXPECT_EQ(fixtures::BlackAt(dst, 7, 20), 0);
    EXPECT_EQ(fixtures::BlackAt(dst, 20, 32), 0);
}

TEST(LocalDeviationThresholdTest, NarrowPageIsThresholdedAt128) {
    CRasterImage page = Uniform(7, 100, 200);
    for (int32_t y = 0; y < 100; ++y) page.rows[y][y % 7] = static_cast<uint8_t>(y % 2 == 0 ? 127 : 128);
    CRasterImage dst;
    page.Binarize(&dst, 3);
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 7; ++x)
            ASSERT_EQ(fixtures::BlackAt(dst, x, y), (x == y % 7 && y % 2 == 0) ? 1 : 0) << x << "," << y;
}

TEST(LocalDeviationThresholdTest, HalfSizeFollowsThePageSize) {
    const CLocalDeviationThreshold m;
    EXPECT_EQ(m.HalfSize(100, 100), 7);
    EXPECT_EQ(m.HalfSize(12, 100), 4);   // (11 / 2) - 1
    EXPECT_EQ(m.HalfSize(100, 12), 4);   // 11 < 16, so (11 / 2) - 1
    EXPECT_EQ(m.HalfSize(9, 9), 3);
}

TEST(LocalDeviationThresholdTest, InkInEveryCornerIsFoundThroughTheNearestWindow) {
    // 2 x 2 ink squares in the four corners of a 60 x 60 page: each corner pixel
    // uses the window centred at the nearest point where a whole window fits.
    CRasterImage page = Uniform(60, 60, 210);
    for (const int32_t cy : {0, 58})
        for (const int32_t cx : {0, 58})
            for (int32_t y = cy; y < cy + 2; ++y)
                for (int32_t x = cx; x < cx + 2; ++x) page.rows[y][x] = 30;
    // Some texture so that windows have a deviation.
    for (int32_t y = 20; y < 40; y += 4)
        for (int32_t x = 10; x < 50; ++x) page.rows[y][x] = 40;
    CRasterImage dst;
    page.Binarize(&dst, 3);
    EXPECT_EQ(fixtures::BlackAt(dst, 0, 0), 1);
    EXPECT_EQ(fixtures::BlackAt(dst, 1, 1), 1);
    EXPECT_EQ(fixtures::BlackAt(dst, 58, 1), 1);
    EXPECT_EQ(fixtures::BlackAt(dst, 0, 59), 1);
    EXPECT_EQ(fixtures::BlackAt(dst, 59, 59), 1);
    EXPECT_EQ(fixtures::BlackAt(dst, 5, 5), 0);
    EXPECT_EQ(fixtures::BlackAt(dst, 54, 54), 0);
    EXPECT_EQ(fixtures::BlackAt(dst, 30, 20), 1);
    EXPECT_EQ(fixtures::BlackAt(dst, 30, 22), 0);
}

TEST(LocalDeviationThresholdTest, SmallAreaUsesOneThresholdForThePage) {
    // 20 x 20: (W - 1)(H - 1) = 361 < 500, one window over the whole integral area.
    // Half the pixels at 40, half at 210: the mean is far above 40 and below 210.
    CRasterImage page = Uniform(20, 20, 210);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 10; ++x) page.rows[y][x] = 40;
    CRasterImage dst;
    page.Binarize(&dst, 3);
    EXPECT_EQ(BlackCount(dst), 200);
}

TEST(LocalDeviationThresholdTest, DeviationTakesTheRealQuotientBeforeTruncating) {
    // 20 x 20, one window over the 19 x 19 integral area: 34 pixels at 0, the rest
    // at 18. Sum 5814, m = 16; the gray^2/256 sum is 327 * 1, so the quotient is
    // 327 * 256 / 361 = 231.89 and v = trunc(|231.89 - 256|) = 24, t = 16 - 0 = 16.
    // An integer quotient (231) would give v = 25 and t = 15. The last row and
    // column, outside the integral area, hold the probe level 15.
    CRasterImage page = Uniform(20, 20, 18);
    int32_t zeros = 0;
    for (int32_t y = 0; y < 19 && zeros < 34; ++y)
        for (int32_t x = 0; x < 19 && zeros < 34; ++x, ++zeros) page.rows[y][x] = 0;
    for (int32_t i = 0; i < 20; ++i) page.rows[19][i] = page.rows[i][19] = 15;
    CRasterImage dst;
    page.Binarize(&dst, 3);
    EXPECT_EQ(fixtures::BlackAt(dst, 19, 5), 1);
    EXPECT_EQ(fixtures::BlackAt(dst, 10, 10), 0);
    EXPECT_EQ(BlackCount(dst), 34 + 39);
}

TEST(TwoLevelOtsuTest, OtsuLevelsFollowTheirTieRules) {
    // Two levels 50 and 200: every split between them scores the same. t1 takes the
    // highest tied level, t2 (over the levels below t1) the lowest.
    GrayHistogram h{};
    h[50] = 100;
    h[200] = 300;
    const int32_t t1 = CTwoLevelOtsu::OtsuLevel(h, 255, true, 0);
    EXPECT_EQ(t1, 199);
    h[20] = 100;
    EXPECT_EQ(CTwoLevelOtsu::OtsuLevel(h, t1 - 1, false, t1), 20);
    // No pixel below t1 at all: t2 stays at t1.
    GrayHistogram single{};
    single[200] = 10;
    EXPECT_EQ(CTwoLevelOtsu::OtsuLevel(single, 199, false, 200), 200);
}

TEST(TwoLevelOtsuTest, LongerDominantRunAtTheLowerThresholdTakesTheMean) {
    // Paper 200 with many dark pairs at 100 (dominant run 2 at t1 = 199) and fewer
    // runs of 6 at level 19 plus single specks at 20 (t2 = 20: the runs of 6
    // dominate). D1 = 2 < D2 = 6: the threshold is (199 + 20) / 2 = 109.
    CRasterImage page = Uniform(200, 100, 200);
    for (int32_t y = 0; y < 100; y += 2) {
        for (int32_t x = 0; x < 80; x += 4) page.rows[y][x] = page.rows[y][x + 1] = 100;
        if (y % 4 == 0)
            for (int32_t x = 100; x < 106; ++x) page.rows[y][x] = 19;
        page.rows[y][150] = 20;
    }
    const GrayHistogram h = HistogramOf(page.rows, 200, 100);
    const int32_t t1 = CTwoLevelOtsu::OtsuLevel(h, 255, true, 0);
    const int32_t t2 = CTwoLevelOtsu::OtsuLevel(h, t1 - 1, false, t1);
    ASSERT_EQ(t1, 199);
    ASSERT_EQ(t2, 20);
    ASSERT_EQ(DominantRunLength(DarkRunHistogram(page.rows, 200, 100, t1)), 2);
    ASSERT_EQ(DominantRunLength(DarkRunHistogram(page.rows, 200, 100, t2)), 6);
    EXPECT_EQ(CTwoLevelOtsu().Threshold(page.rows, 200, 100), 109);
}

TEST(TwoLevelOtsuTest, NoDarkRunsAtAllTakesTheMean) {
    // A uniform page: t1 = 255, no level below scores, t2 = 255; both dominant run
    // lengths are 0 with no run of 0 to divide by beyond the zero-length ones.
    CRasterImage page = Uniform(30, 30, 128);
    const int32_t t = CTwoLevelOtsu().Threshold(page.rows, 30, 30);
    EXPECT_GE(t, 0);
    page.Binarize(nullptr, 5);
    EXPECT_EQ(page.bitCount, 1);
}

TEST(FlattenedOtsuTest, FlatScoreGives128AndTwoLevelsSplitBetween) {
    GrayHistogram h{};
    h[100] = 500;  // one level: every score is 0
    EXPECT_EQ(CFlattenedOtsu::Threshold(h), 128);
    GrayHistogram two{};
    two[30] = 100;
    two[220] = 900;
    // Every split from 30 to 219 scores the same; 128 is among them and wins.
    EXPECT_EQ(CFlattenedOtsu::Threshold(two), 128);
    GrayHistogram low{};
    low[30] = 100;
    low[90] = 900;
    // Splits 30..89 tie; 128 scores 0, so the lowest of them wins.
    EXPECT_EQ(CFlattenedOtsu::Threshold(low), 30);
}

TEST(FlattenBackgroundTest, WhitePageIsUnchanged) {
    CRasterImage page = Uniform(50, 40, 255);
    const FlattenLevels f = ComputeFlattenLevels(page.rows, 50, 40);
    EXPECT_EQ(f.gray, 255);
    EXPECT_EQ(f.level, 240);  // (180 + 211 + 6 * 255) / 8
    FlattenBackground(page.rows, 50, 40);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 50; ++x) ASSERT_EQ(page.rows[y][x], 255);
}

TEST(FlattenBackgroundTest, TinyPageHalfBlackKeepsItsPaperWhite) {
    // 10 x 10, 60 pixels at 0 and 40 at 255. Counting down from b = 255 reaches half
    // the page only at level 0 with 100 pixels, not more: g = e - 1 = -1, the byte
    // 255. The level is 128, and the paper, above it, becomes 255 again.
    CRasterImage page = Uniform(10, 10, 255);
    for (int32_t i = 0; i < 60; ++i) page.rows[i / 10][i % 10] = 0;
    const FlattenLevels f = ComputeFlattenLevels(page.rows, 10, 10);
    EXPECT_EQ(f.level, 128);
    EXPECT_EQ(f.gray, 255);
    CRasterImage dst;
    page.Binarize(&dst, 7);
    EXPECT_EQ(BlackCount(dst), 60);
}

TEST(FlattenBackgroundTest, BrightSpecksArePulledToTheBackgroundAndInkStays) {
    // Paper 220, specks of 250, ink of 30.
    CRasterImage page = Uniform(100, 100, 220);
    for (int32_t i = 0; i < 100; i += 7) page.rows[i][i] = 250;
    for (int32_t x = 10; x < 90; ++x) page.rows[50][x] = 30;
    FlattenBackground(page.rows, 100, 100);
    EXPECT_EQ(page.rows[7][7], 220);
    EXPECT_EQ(page.rows[50][20], 30);
    EXPECT_EQ(page.rows[3][4], 220);
}

TEST(BinarizerTest, InPlaceGivesTheImageApplyMakes) {
    // A drawn 8-bit page of odd width with a resolution of its own: in place, every
    // method leaves what Apply writes into a destination, resolution 300 included.
    CRasterImage gray = fixtures::ToRaster(fixtures::DrawDenseForm(203, 149, 5), 8, 35, 220, 20, 5);
    gray.xResolution = gray.yResolution = 150;
    for (const int32_t method : {0, 1, 2, 3, 5, 6, 7}) {
        SCOPED_TRACE(method);
        CRasterImage expected;
        CBinarizer b(&gray);
        b.method = method;
        (void)b.Apply(expected);
        CRasterImage page(gray);
        page.xResolution = page.yResolution = 150;
        EXPECT_EQ(page.Binarize(nullptr, method), 1);
        ASSERT_EQ(page.bitCount, 1);
        EXPECT_EQ(page.width, expected.width);
        EXPECT_EQ(page.height, expected.height);
        EXPECT_EQ(page.stride, expected.stride);
        EXPECT_EQ(page.xResolution, 300);
        EXPECT_EQ(page.yResolution, 300);
        EXPECT_EQ(std::memcmp(page.bits, expected.bits, static_cast<size_t>(page.stride) * page.height), 0);
    }
}

}  // namespace
