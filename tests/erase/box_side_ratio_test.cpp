// A row of character boxes as a 200 dpi colour form binarizes: boxes 33 to 35
// pixels tall at a pitch of 43 between rules 3 pixels thick, their sides
// thickened to 3 and 4 pixels, so that each side is about ten times as long as it
// is wide. With the ocr preset less ShortLineWidthRatio the sides 4 pixels wide
// are no lines, the row's pitch comes out twice the real one and most sides stay
// on the cleaned page, where OCR reads them as 1, l or |; less ShortSingleChains,
// sides 30 pixels long (single chains below 30 pixels) are no lines at all. With
// the keys every side is found and erased; the letters in the boxes stay.
// Less BoxPitchDrift, a row whose boxes grow 3 pixels wider half-way loses the
// sides of its first boxes as off its pitch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "detect/frame_detector.h"
#include "detect/presets.h"
#include "fixtures/page_drawing.h"

namespace {

constexpr int32_t kTop = 100, kPitch = 43, kLeft = 60, kBoxes = 20, kRule = 3;

// Side k; with `drift` the boxes of the row's second half are that much wider.
int32_t SideX(int32_t k, int32_t drift) { return kLeft + k * kPitch + std::max(0, k - kBoxes / 2) * drift; }
int32_t SideWidth(int32_t k, int32_t thick) { return k % 2 == 0 ? thick : 3; }

// The row, with a 1 in the third box (a stem touching nothing), an L in the
// sixth and a stem written from the box's top rule to its bottom one in the
// ninth (off the pitch, a stroke: it stays).
fixtures::Page BoxRow(int32_t bottom, int32_t thick, int32_t drift) {
    fixtures::Page p(1100, 240);
    const int32_t right = SideX(kBoxes, drift) + 3;
    fixtures::HLine(p, kLeft, right, kTop, kRule);
    fixtures::HLine(p, kLeft, right, bottom, kRule);
    for (int32_t k = 0; k <= kBoxes; ++k) fixtures::VLine(p, SideX(k, drift), kTop, bottom + kRule - 1, SideWidth(k, thick));
    const int32_t x1 = SideX(2, drift);
    fixtures::Segment(p, x1 + 22, kTop + 8, x1 + 20, bottom - 6, 3, fixtures::kTextInk);
    fixtures::Segment(p, x1 + 14, kTop + 14, x1 + 22, kTop + 8, 3, fixtures::kTextInk);
    const int32_t xl = SideX(5, drift);
    fixtures::VLine(p, xl + 14, kTop + 8, bottom - 6, 3, fixtures::kTextInk);
    fixtures::HLine(p, xl + 14, xl + 32, bottom - 8, 3, fixtures::kTextInk);
    const int32_t xs = SideX(8, drift);
    fixtures::VLine(p, xs + 20, kTop + kRule, bottom - 1, 3, fixtures::kTextInk);
    return p;
}

struct Result {
    int32_t sidesFound = 0;
    int64_t sideInkLeft = 0, sideInk = 0;
    int64_t textKept = 0, text = 0;
};

Result CleanRow(const fixtures::Page& p, int32_t bottom, int32_t thick, int32_t drift,
                const std::pair<std::string, std::string>& off) {
    CRasterImage img = fixtures::ToRaster(p, 1);
    CFrameDetector d;
    d.profileSource.path = "/nonexistent/quillet-no-profile.ini";
    d.profileSource.overrides = *FindPreset("ocr");
    d.profileSource.overrides.push_back({"PageDpi", "200"});
    if (!off.first.empty()) {
        d.profileSource.overrides.push_back(off);
        // Box groups and frame ends find some of these sides by their ink whatever
        // the key: off as well, so that the key's own part shows.
        d.profileSource.overrides.push_back({"BoxGroupCells", "0"});
        d.profileSource.overrides.push_back({"FrameSideHeight", "0"});
    }
    EXPECT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), kDetectDone);
    Result r;
    for (int32_t k = 0; k <= kBoxes; ++k) {
        bool found = false;
        for (int32_t i = 0; i < d.vertical.lineCount; ++i) {
            const FrameLine& v = d.vertical.lines[static_cast<size_t>(i)];
            found = found || std::abs(v.x1 - SideX(k, drift) - SideWidth(k, thick) / 2) <= 2;
        }
        r.sidesFound += found ? 1 : 0;
    }
    EXPECT_EQ(d.EraseLines(), 0);
    for (int32_t k = 0; k <= kBoxes; ++k) {
        // The side between the rules, a pixel clear of their bands.
        r.sideInk += int64_t{SideWidth(k, thick)} * (bottom - kTop - kRule - 2);
        r.sideInkLeft += fixtures::BlackIn(img, SideX(k, drift), kTop + kRule + 1, SideX(k, drift) + SideWidth(k, thick) - 1, bottom - 2);
    }
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            if (p.label[static_cast<size_t>(y) * p.width + x] != fixtures::kTextInk) continue;
            ++r.text;
            r.textKept += fixtures::BlackAt(img, x, y);
        }
    return r;
}

TEST(CharacterBoxRow, EachKeyFindsAndErasesTheSidesItIsFor) {
    struct Case {
        const char* key;
        int32_t bottom, thick, drift, foundWithout;
    } cases[] = {
        // Sides 32 pixels long: the 4-pixel ones (every second) fall short of 10 widths.
        {"ShortLineWidthRatio", 135, 4, 0, (kBoxes + 1) / 2},
        // Sides 30 pixels long, 3 pixels wide: single chains below 30 pixels.
        {"ShortSingleChains", 133, 3, 0, 0},
        // The boxes of the second half 3 pixels wider: one grid at the median
        // pitch keeps the second half and a few sides before it, not the first ones.
        {"BoxPitchDrift", 135, 3, 3, kBoxes / 2 + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const fixtures::Page p = BoxRow(c.bottom, c.thick, c.drift);
        const Result without = CleanRow(p, c.bottom, c.thick, c.drift, {c.key, "0"});
        const Result with = CleanRow(p, c.bottom, c.thick, c.drift, {});
        EXPECT_LE(without.sidesFound, c.foundWithout);
        EXPECT_GT(without.sideInkLeft, without.sideInk / 4);
        EXPECT_EQ(with.sidesFound, kBoxes + 1);
        EXPECT_LE(with.sideInkLeft, with.sideInk / 50);
        ASSERT_GT(with.text, 0);
        EXPECT_GE(static_cast<double>(with.textKept), 0.97 * static_cast<double>(with.text));
    }
}

}  // namespace
