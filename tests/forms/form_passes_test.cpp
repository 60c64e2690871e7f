// The form passes as free functions over line sets and the tag table: a pass run
// on its own over a detector's sets does what the listed flow does with its key,
// and the table reads untagged for every line no pass marked.
#include <gtest/gtest.h>

#include <vector>

#include "detect/form_hooks.h"
#include "detect/frame_detector.h"
#include "fixtures/page_drawing.h"
#include "forms/comb_ticks.h"
#include "forms/form_page.h"

namespace {

constexpr int32_t kRule = 200, kTickTop = 188, kLeft = 100, kPitch = 40, kTicks = 16;

// A comb: a rule with ticks 12 pixels high every 40 pixels.
fixtures::Page Comb() {
    fixtures::Page p(800, 300);
    fixtures::HLine(p, kLeft, kLeft + (kTicks - 1) * kPitch + 1, kRule, 2);
    for (int32_t k = 0; k < kTicks; ++k) fixtures::VLine(p, kLeft + k * kPitch, kTickTop, kRule, 2);
    return p;
}

int32_t TaggedTicks(const CFrameDetector& d) {
    int32_t n = 0;
    for (int32_t i = 0; i < d.vertical.lineCount; ++i)
        n += d.formTags.Of(0, d.vertical.lines[static_cast<size_t>(i)]).combTick;
    return n;
}

void Detect(CFrameDetector& d, CRasterImage& img, bool combKey) {
    d.profileSource.path = "/nonexistent/quillet-no-profile.ini";
    d.profileSource.overrides = {{"ShortLineLength", "40"}, {"AnchorVerLinesBelow", "200"}};
    if (combKey) d.profileSource.overrides.push_back({"CombTickLength", "9"});
    ASSERT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), kDetectDone);
}

TEST(FormPasses, CombTicksPassOverFreeLineSetsMatchesTheListedFlow) {
    CRasterImage img = fixtures::ToRaster(Comb(), 1);
    CFrameDetector listed;
    Detect(listed, img, true);
    CFrameDetector plain;
    Detect(plain, img, false);
    EXPECT_EQ(TaggedTicks(plain), 0);
    const int32_t before = plain.vertical.lineCount;
    FormPage f{plain.horizontal, plain.vertical, plain.image, plain.formTags, plain.settings, plain.params};
    AddCombTicks(f, 9);
    EXPECT_GE(TaggedTicks(plain), kTicks - 1);
    EXPECT_EQ(TaggedTicks(plain), TaggedTicks(listed));
    EXPECT_EQ(plain.vertical.lineCount - before, TaggedTicks(plain));
}

// Every new detection starts from an empty table: the candidates are renumbered.
TEST(FormPasses, DetectionClearsTheTags) {
    CRasterImage img = fixtures::ToRaster(Comb(), 1);
    CFrameDetector d;
    Detect(d, img, true);
    ASSERT_GT(TaggedTicks(d), 0);
    Detect(d, img, false);
    EXPECT_TRUE(d.formTags.byCandidate[0].empty() && d.formTags.byCandidate[1].empty());
}

TEST(LineTags, UnmarkedCandidatesReadUntagged) {
    LineTags tags;
    ASSERT_NE(tags.At(0, 3), nullptr);
    tags.At(0, 3)->combTick = 1;
    tags.At(1, 1)->checkBoxSide = 1;
    EXPECT_EQ(tags.At(1, -1), nullptr);
    struct Case {
        int32_t direction, candidate;
        bool tick, side;
    };
    for (const Case c : std::vector<Case>{{0, 3, true, false},
                                          {0, 2, false, false},   // below a marked one
                                          {0, 4, false, false},   // past the table
                                          {0, -1, false, false},  // a line of no candidate
                                          {1, 3, false, false},   // the other direction
                                          {1, 1, false, true},
                                          {7, 1, false, true}}) {  // any non-zero direction is horizontal
        FrameLine l{};
        l.candidate = c.candidate;
        const LineTag t = tags.Of(c.direction, l);
        EXPECT_EQ(t.combTick != 0, c.tick) << c.direction << "/" << c.candidate;
        EXPECT_EQ(t.checkBoxSide != 0, c.side) << c.direction << "/" << c.candidate;
        EXPECT_EQ(t.boxRowSide, 0);
    }
    tags.Clear();
    FrameLine l{};
    l.candidate = 3;
    EXPECT_EQ(tags.Of(0, l).combTick, 0);
}

}  // namespace
