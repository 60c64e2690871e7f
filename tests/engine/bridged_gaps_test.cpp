// ClearBridgedGaps: detection bridges short white gaps of its working image; with
// the key on, the page EraseLine hands back keeps none of the bridged pixels that
// erasure left, and the lines are erased as without the key.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/line_engine.h"
#include "erase/bridged_gaps.h"
#include "erase/ocr_erase_params.h"
#include "fixtures/lcg.h"
#include "fixtures/page_drawing.h"

namespace {

using fixtures::BlackAt;
using fixtures::BlackIn;

// A rule and, away from it, a letter of two bars with a 2-row counter, which the
// column bridging fills.
constexpr int32_t kRuleY = 100;
constexpr int32_t kCounterTop = 42;
constexpr int32_t kCounterBottom = 43;

fixtures::Page BridgedPage() {
    fixtures::Page p(600, 200);
    fixtures::HLine(p, 20, 580, kRuleY, 3);
    p.FillRect(100, 40, 112, 41, fixtures::kTextInk);
    p.FillRect(100, 44, 112, 45, fixtures::kTextInk);
    return p;
}

struct Erased {
    CRasterImage binarized;
    CRasterImage page;
};

// No profile file; "ClearBridgedGaps" on or left off.
ProfileSource ProfileWith(bool clearGaps) {
    ProfileSource source;
    source.path = "/dev/null";
    if (clearGaps) source.overrides = {{"ClearBridgedGaps", "1"}};
    return source;
}

Erased EraseWith(const fixtures::Page& drawn, bool clearGaps) {
    const CRasterImage input = fixtures::ToRaster(drawn, 1);
    CLineEngine engine;
    EXPECT_EQ(engine.LoadLineTemplate("/dev/null"), 1);
    engine.SetProfileSource(ProfileWith(clearGaps));
    EXPECT_EQ(engine.DetectFrame(input.rows, input.width, input.height, 1, 0, 0, input.width - 1, input.height - 1),
              1);
    Erased out{input, input};
    double skew = 0.0;
    EXPECT_EQ(engine.EraseLine(out.page.rows, 0, out.page.height, &skew), 1);
    return out;
}

TEST(ClearBridgedGaps, CounterFilledByDetectionGoesWhiteAgain) {
    const fixtures::Page drawn = BridgedPage();
    const Erased plain = EraseWith(drawn, false);
    const Erased cleared = EraseWith(drawn, true);
    // Without the key the counter comes back black: detection filled it in place.
    EXPECT_EQ(BlackIn(plain.page, 100, kCounterTop, 112, kCounterBottom), 2 * 13);
    EXPECT_EQ(BlackIn(cleared.page, 100, kCounterTop, 112, kCounterBottom), 0);
    // The rule is erased alike, and nothing else differs: every pixel black with
    // the key is black on the binarized page and black without the key.
    EXPECT_EQ(BlackIn(cleared.page, 20, kRuleY, 580, kRuleY + 2), BlackIn(plain.page, 20, kRuleY, 580, kRuleY + 2));
    EXPECT_LT(BlackIn(cleared.page, 20, kRuleY, 580, kRuleY + 2), 20);
    for (int32_t y = 0; y < drawn.height; ++y) {
        for (int32_t x = 0; x < drawn.width; ++x) {
            const bool bridged = y >= kCounterTop && y <= kCounterBottom && x >= 100 && x <= 112;
            ASSERT_EQ(BlackAt(cleared.page, x, y), bridged ? 0 : BlackAt(plain.page, x, y)) << x << "," << y;
            ASSERT_LE(BlackAt(cleared.page, x, y), BlackAt(cleared.binarized, x, y));
        }
    }
}

TEST(ClearBridgedGaps, KeyOffKeepsNoCopy) {
    const CRasterImage input = fixtures::ToRaster(BridgedPage(), 1);
    for (const bool on : {false, true}) {
        CLineEngine engine;
        ASSERT_EQ(engine.LoadLineTemplate("/dev/null"), 1);
        engine.SetProfileSource(ProfileWith(on));
        ASSERT_EQ(engine.DetectFrame(input.rows, input.width, input.height, 1, 0, 0, input.width - 1, input.height - 1),
                  1);
        EXPECT_EQ(engine.BinarizedPage() != nullptr, on);
        // A page the engine cannot take leaves the detected page and its copy.
        EXPECT_EQ(engine.DetectFrame(nullptr, input.width, input.height, 1, 0, 0, 10, 10), 0);
        EXPECT_EQ(engine.BinarizedPage() != nullptr, on);
        engine.FreeLineTemplate();
        EXPECT_EQ(engine.BinarizedPage(), nullptr);
    }
}

// A 1-bit image of `width` x 4 with every byte, padding included, set to `fill`.
CRasterImage Filled(int32_t width, uint8_t fill, int32_t bitCount = 1) {
    CRasterImage img;
    EXPECT_EQ(img.Create(width, 4, bitCount, 300), 1);
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t b = 0; b < img.stride; ++b) img.rows[y][b] = fill;
    return img;
}

TEST(ClearBridgedPixels, ClearsOnlyThePagesOwnPixels) {
    // 13 pixels a row: the last byte holds 5 pixels and 3 padding bits.
    CRasterImage page = Filled(13, 0xFF);
    CRasterImage reference = Filled(13, 0x00);
    reference.rows[2][1] = 0x80;  // pixel (8, 2) stays black
    EXPECT_EQ(ClearBridgedPixels(page, reference), 4 * 13 - 1);
    EXPECT_EQ(BlackIn(page, 0, 0, 12, 3), 1);
    EXPECT_EQ(BlackAt(page, 8, 2), 1);
    // Padding bits are no pixels: left as they were.
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(page.rows[y][1] & 0x07, 0x07);
    // A second pass finds nothing more.
    EXPECT_EQ(ClearBridgedPixels(page, reference), 0);
}

TEST(ClearBridgedPixels, MismatchedImagesChangeNothing) {
    const CRasterImage reference = Filled(13, 0x00);
    struct Case {
        const char* name;
        CRasterImage page;
    };
    std::vector<Case> cases;
    cases.push_back({"OtherWidth", Filled(20, 0xFF)});
    cases.push_back({"EightBits", Filled(13, 0xFF, 8)});
    cases.push_back({"NoPixels", CRasterImage{}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CRasterImage before = c.page;
        EXPECT_EQ(ClearBridgedPixels(c.page, reference), -1);
        if (!before.HasPixels()) continue;
        for (int32_t y = 0; y < before.height; ++y)
            for (int32_t b = 0; b < before.stride; ++b) ASSERT_EQ(c.page.rows[y][b], before.rows[y][b]);
    }
    CRasterImage page = Filled(13, 0xFF);
    EXPECT_EQ(ClearBridgedPixels(page, CRasterImage{}), -1);
    EXPECT_EQ(BlackIn(page, 0, 0, 12, 3), 4 * 13);
}

TEST(ClearBridgedPixels, WordsClearWhatPixelByPixelWould) {
    // Widths whose rows end on a whole word, inside one, and on a partial byte.
    for (const int32_t width : {128, 131, 157, 64 + 7}) {
        SCOPED_TRACE(width);
        fixtures::Lcg lcg(static_cast<uint32_t>(width));
        CRasterImage page = Filled(width, 0x00);
        CRasterImage reference = Filled(width, 0x00);
        for (int32_t y = 0; y < page.height; ++y) {
            for (int32_t b = 0; b < page.stride; ++b) {
                page.rows[y][b] = static_cast<uint8_t>(lcg.Next());
                // Whole words alike on both, so that some words clear nothing.
                reference.rows[y][b] = (b / 8) % 3 == 0 ? page.rows[y][b] : static_cast<uint8_t>(lcg.Next());
            }
        }
        const CRasterImage before = page;
        int64_t expected = 0;
        for (int32_t y = 0; y < page.height; ++y)
            for (int32_t x = 0; x < width; ++x) expected += BlackAt(before, x, y) == 1 && BlackAt(reference, x, y) == 0;
        EXPECT_EQ(ClearBridgedPixels(page, reference), expected);
        for (int32_t y = 0; y < page.height; ++y) {
            for (int32_t x = 0; x < width; ++x)
                ASSERT_EQ(BlackAt(page, x, y), BlackAt(before, x, y) & BlackAt(reference, x, y)) << x << "," << y;
            for (int32_t bit = width; bit < page.stride * 8; ++bit)
                ASSERT_EQ((page.rows[y][bit / 8] >> (7 - bit % 8)) & 1, (before.rows[y][bit / 8] >> (7 - bit % 8)) & 1);
        }
    }
}

}  // namespace
