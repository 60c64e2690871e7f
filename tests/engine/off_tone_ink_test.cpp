// OffToneInkMargin: on a gray or colour page, strokes of a darker or other ink
// crossing a rule keep the pixels they share with it after erasure, while the
// rule's own pixels go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "detect/presets.h"
#include "engine/line_engine.h"
#include "erase/ocr_erase_params.h"
#include "erase/off_tone_ink.h"
#include "erase/reference/reference_off_tone_ink.h"
#include "fixtures/page_drawing.h"

namespace {

constexpr int32_t kW = 700, kH = 240, kRuleY = 120, kRuleW = 4;

struct Tone {
    uint8_t r, g, b;
};

// The rule, and strokes on it drawn apart, so that their shared pixels are known:
// two crossing it straight, a V whose point lies in its band, a stroke ending in
// the band, a stroke turning in the band (the foot of a 7 on a box's top), a
// bowl whose flat bottom lies in it.
struct Drawn {
    fixtures::Page rule{kW, kH};
    fixtures::Page strokes{kW, kH};
};

Drawn CrossedRule() {
    Drawn d;
    fixtures::HLine(d.rule, 20, kW - 20, kRuleY, kRuleW);
    fixtures::Page& s = d.strokes;
    const fixtures::Label ink = fixtures::kTextInk;
    fixtures::Segment(s, 80, kRuleY - 30, 88, kRuleY + 34, 3, ink);
    fixtures::Segment(s, 150, kRuleY - 30, 146, kRuleY + 34, 3, ink);
    fixtures::Segment(s, 210, kRuleY - 30, 225, kRuleY + 2, 3, ink);
    fixtures::Segment(s, 225, kRuleY + 2, 240, kRuleY - 30, 3, ink);
    fixtures::Segment(s, 300, kRuleY - 30, 303, kRuleY + 2, 3, ink);
    fixtures::Segment(s, 360, kRuleY - 30, 366, kRuleY + 1, 3, ink);
    fixtures::HLine(s, 366, 372, kRuleY + 1, 3, ink);
    fixtures::Segment(s, 450, kRuleY - 25, 460, kRuleY + 1, 3, ink);
    fixtures::HLine(s, 460, 466, kRuleY + 1, 3, ink);
    fixtures::Segment(s, 466, kRuleY + 1, 476, kRuleY - 25, 3, ink);
    return d;
}

// The page as scanned: paper, the rule's ink, the strokes' ink where they lie
// (the darker of the two in each channel where both do).
CRasterImage Scanned(const Drawn& d, int32_t bits, Tone paper, Tone rule, Tone stroke) {
    CRasterImage img;
    EXPECT_NE(img.Create(kW, kH, bits, 300), 0);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            Tone t = paper;
            auto darken = [&](Tone i) {
                t = {std::min(t.r, i.r), std::min(t.g, i.g), std::min(t.b, i.b)};
            };
            if (d.rule.At(x, y) != fixtures::kWhite) darken(rule);
            if (d.strokes.At(x, y) != fixtures::kWhite) darken(stroke);
            uint8_t* px = img.rows[y] + static_cast<size_t>(x) * (bits / 8);
            if (bits == 8) px[0] = static_cast<uint8_t>((t.r + t.g + t.b) / 3);
            else px[0] = t.r, px[1] = t.g, px[2] = t.b;
        }
    return img;
}

struct Counts {
    int64_t shared = 0, sharedKept = 0;  // pixels of rule and stroke alike
    int64_t rule = 0, ruleKept = 0;      // pixels of the rule alone
};

Counts EraseWith(const Drawn& d, const CRasterImage& scanned, int32_t margin) {
    CLineEngine engine;
    EXPECT_EQ(engine.LoadLineTemplate("/dev/null"), 1);
    ProfileSource profile;
    profile.path = "/dev/null";
    profile.overrides = *FindPreset("ocr");
    profile.overrides.push_back({"OffToneInkMargin", std::to_string(margin)});
    engine.SetProfileSource(std::move(profile));
    EXPECT_EQ(engine.DetectFrame(scanned.rows, kW, kH, scanned.bitCount, 0, 0, kW - 1, kH - 1), 1);
    CRasterImage out;
    EXPECT_NE(out.Create(kW, kH, 1, 300), 0);
    double skew = 0.0;
    EXPECT_EQ(engine.EraseLine(out.rows, 0, kH, &skew), 1);
    Counts c;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            if (d.rule.At(x, y) == fixtures::kWhite) continue;
            const int32_t black = fixtures::BlackAt(out, x, y);
            if (d.strokes.At(x, y) != fixtures::kWhite) {
                ++c.shared;
                c.sharedKept += black;
            } else {
                ++c.rule;
                c.ruleKept += black;
            }
        }
    return c;
}

struct ToneCase {
    const char* name;
    int32_t bits;
    Tone rule, stroke;
};

class OffToneInk : public testing::TestWithParam<ToneCase> {};

TEST_P(OffToneInk, StrokesCrossingTheRuleKeepTheirPixelsTheRuleGoes) {
    const ToneCase& tc = GetParam();
    const Drawn d = CrossedRule();
    const CRasterImage scanned = Scanned(d, tc.bits, {235, 232, 225}, tc.rule, tc.stroke);
    const Counts without = EraseWith(d, scanned, 0);
    const Counts with = EraseWith(d, scanned, 30);
    ASSERT_GT(with.shared, 0);
    // Stroke repair alone keeps part of the shared pixels; the tones keep them all.
    EXPECT_LT(without.sharedKept, without.shared);
    EXPECT_GE(with.sharedKept, with.shared * 98 / 100);
    EXPECT_LE(with.ruleKept, with.rule / 50);
}

INSTANTIATE_TEST_SUITE_P(
    OffToneInkMargin, OffToneInk,
    testing::Values(ToneCase{"GrayRuleBlackText", 8, {110, 110, 110}, {20, 20, 20}},
                    ToneCase{"NavyRuleBlackText", 24, {25, 40, 95}, {25, 25, 25}},
                    ToneCase{"DropoutRuleBluePen", 24, {240, 150, 140}, {30, 45, 150}}),
    [](const testing::TestParamInfo<ToneCase>& info) { return info.param.name; });

// Pages that do not fit together are refused and left as they are.
TEST(OffToneInk, RefusesImagesThatDoNotFit) {
    CRasterImage page, binarized, tone;
    ASSERT_NE(page.Create(40, 30, 1, 300), 0);
    ASSERT_NE(binarized.Create(40, 30, 1, 300), 0);
    ASSERT_NE(tone.Create(41, 30, 8, 300), 0);
    EXPECT_EQ(RestoreOffToneInk(page, binarized, tone, 30), -1);
    CRasterImage oneBit;
    ASSERT_NE(oneBit.Create(40, 30, 1, 300), 0);
    EXPECT_EQ(RestoreOffToneInk(page, binarized, oneBit, 30), -1);
    CRasterImage empty;
    EXPECT_EQ(RestoreOffToneInk(page, binarized, empty, 30), -1);
}

// The page as the preset erases it with the margin off: what the restore starts from.
CRasterImage ErasedWithoutRestore(const CRasterImage& scanned) {
    CLineEngine engine;
    EXPECT_EQ(engine.LoadLineTemplate("/dev/null"), 1);
    ProfileSource profile;
    profile.path = "/dev/null";
    profile.overrides = *FindPreset("ocr");
    profile.overrides.push_back({"OffToneInkMargin", "0"});
    engine.SetProfileSource(profile);
    (void)engine.DetectFrame(scanned.rows, scanned.width, scanned.height, scanned.bitCount, 0, 0, scanned.width - 1,
                             scanned.height - 1);
    CRasterImage out;
    EXPECT_NE(out.Create(scanned.width, scanned.height, 1, 300), 0);
    double skew = 0.0;
    (void)engine.EraseLine(out.rows, 0, out.height, &skew);
    return out;
}

// The word-wise restore against the plain one, pixel for pixel: the crossed rule
// in gray and colour (22 tile columns, the last partly off the page), and a dense
// form with noise 39 tile columns wide (an odd count: the last is read on its
// own, not as half of a pair), at several margins.
TEST(OffToneInk, RestoreMatchesTheReference) {
    const Drawn d = CrossedRule();
    std::vector<CRasterImage> pages;
    pages.push_back(Scanned(d, 8, {235, 232, 225}, {110, 110, 110}, {20, 20, 20}));
    pages.push_back(Scanned(d, 24, {235, 232, 225}, {240, 150, 140}, {30, 45, 150}));
    fixtures::Page dense = fixtures::DrawDenseForm(1230, 900, 7);
    // A rule to the page's right edge, crossed there, so the odd last column has a tone.
    fixtures::HLine(dense, 0, 1229, 860, 4);
    fixtures::Segment(dense, 1212, 830, 1218, 890, 3, fixtures::kTextInk);
    pages.push_back(fixtures::ToRaster(dense, 8, 30, 225, 40, 5));
    pages.push_back(fixtures::ToRaster(dense, 24, 60, 230, 45, 9));
    for (size_t p = 0; p < pages.size(); ++p) {
        const CRasterImage& scanned = pages[p];
        CRasterImage binarized;
        ASSERT_EQ(CLineEngine::LoadPageRows(scanned.rows, scanned.width, scanned.height, scanned.bitCount, binarized), ResultCode::kOk);
        const CRasterImage erased = ErasedWithoutRestore(scanned);
        for (const int32_t margin : {1, 12, 30, 70}) {
            SCOPED_TRACE("page " + std::to_string(p) + ", margin " + std::to_string(margin));
            CRasterImage fast, plain;
            ASSERT_NE(fast.CopyFrom(erased), 0);
            ASSERT_NE(plain.CopyFrom(erased), 0);
            const int64_t restored = RestoreOffToneInk(fast, binarized, scanned, margin);
            EXPECT_EQ(restored, reference::RestoreOffToneInk(plain, binarized, scanned, margin));
            EXPECT_EQ(std::memcmp(fast.bits, plain.bits, static_cast<size_t>(fast.stride) * fast.height), 0);
            if (p == 0 && margin == 30) {
                EXPECT_GT(restored, 0);
            }
        }
    }
}

}  // namespace
