// Both extractors over whole drawn pages: a ruled form with text, strokes across
// the rules, a dashed and a slanted line; text alone; pages longer than 40,000
// pixels along the strip axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "dirline/dir_line.h"
#include "fixtures/dirline_strip.h"
#include "fixtures/page_drawing.h"

namespace {

using fixtures::Page;

// One ruling line as drawn: along-coordinates a0..a1, cross-coordinate of its
// first pixel row (or column) at a0 and at a1, thickness.
struct Rule {
    const char* name;
    int32_t a0, a1;
    int32_t c0, c1;
    int32_t width;
    bool solid;
};

// The rules that fixtures::DrawForm draws for a layout, by direction.
std::vector<Rule> FormRules(const fixtures::FormLayout& f, int32_t direction) {
    std::vector<Rule> rules;
    const int32_t rowH = (f.bottom - f.top) / f.rows;
    const int32_t colW = (f.right - f.left) / f.cols;
    const int32_t below = f.top + f.rows * rowH;
    if (direction == 1) {
        for (int32_t r = 0; r <= f.rows; ++r) {
            const int32_t y = f.top + r * rowH;
            rules.push_back({"rule", f.left, f.right, y, y, 1 + r % 6, true});
        }
        // Dashes of 30 on, 10 off: the last dash that is a whole dash ends at
        // left + 40k + 29. A shorter tail (here one pixel at x = right) is a chain
        // of one or two runs, which the small-chain filter drops.
        int32_t lastFull = f.left;
        for (int32_t x = f.left; x + 29 <= f.right; x += 40) lastFull = x + 29;
        rules.push_back({"dashed", f.left, lastFull, below + 60, below + 60, 2, false});
        // Segment() centres its 3 rows on the line: first row one above.
        rules.push_back({"slanted", f.left, f.right, below + 120 - 1, below + 120 + (f.right - f.left) / 100 - 1, 3,
                         true});
    } else {
        for (int32_t c = 0; c <= f.cols; ++c) {
            const int32_t x = f.left + c * colW;
            rules.push_back({"rule", f.top, f.top + f.rows * rowH + 5, x, x, 1 + (c + 2) % 6, true});
        }
    }
    return rules;
}

struct Ends {
    int32_t a1, c1, a2, c2;
};
Ends EndsOf(const FrameLine& l, int32_t direction) {
    if (direction == 1) return {l.x1, l.y1, l.x2, l.y2};
    return {l.y1, l.x1, l.y2, l.x2};
}

// The found line lies on the rule: its centre within the rule's band (one pixel
// of slack) at both ends, and it overlaps the rule along the direction.
bool OnRule(const FrameLine& l, const Rule& r, int32_t direction) {
    const Ends e = EndsOf(l, direction);
    if (e.a2 < r.a0 || e.a1 > r.a1) return false;
    auto ruleAt = [&r](int32_t a) {
        return r.c0 + static_cast<double>(r.c1 - r.c0) * (a - r.a0) / std::max(1, r.a1 - r.a0);
    };
    for (const auto& [a, c] : {std::pair<int32_t, int32_t>{e.a1, e.c1}, {e.a2, e.c2}}) {
        const double top = ruleAt(a);
        if (c < top - 1 || c > top + r.width) return false;
    }
    return true;
}

// Share of points along the line, every 2 pixels, that lie within 2 pixels of
// ink that is not a ruling line.
double ShareOnText(const Page& p, const FrameLine& l) {
    const int32_t steps = std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1)) / 2 + 1;
    int32_t on = 0;
    for (int32_t i = 0; i < steps; ++i) {
        const double f = steps == 1 ? 0.0 : static_cast<double>(i) / (steps - 1);
        const int32_t x = static_cast<int32_t>(std::lround(l.x1 + f * (l.x2 - l.x1)));
        const int32_t y = static_cast<int32_t>(std::lround(l.y1 + f * (l.y2 - l.y1)));
        bool hit = false;
        for (int32_t dy = -2; dy <= 2 && !hit; ++dy)
            for (int32_t dx = -2; dx <= 2 && !hit; ++dx) hit = p.At(x + dx, y + dy) == fixtures::kTextInk;
        on += hit ? 1 : 0;
    }
    return static_cast<double>(on) / steps;
}

struct Extracted {
    CDirLine horizontal;
    CDirLine vertical;
};

void ExtractBoth(Extracted& e, CRasterImage& image) {
    e.horizontal.SetParameters(1, fixtures::kProfileDefaults);
    e.vertical.SetParameters(0, fixtures::kProfileDefaults);
    ASSERT_EQ(e.horizontal.Detect(image, 0, 0, image.width - 1, image.height - 1), ResultCode::kOk);
    ASSERT_EQ(e.vertical.Detect(image, 0, 0, image.width - 1, image.height - 1), ResultCode::kOk);
}

TEST(ExtractPage, RuledFormGivesEveryRuleOnce) {
    const fixtures::FormLayout layout;
    const Page page = fixtures::DrawForm(layout);
    CRasterImage image = fixtures::ToRaster(page, 1);
    Extracted e;
    ExtractBoth(e, image);
    for (CDirLine* x : {&e.horizontal, &e.vertical}) {
        const int32_t dir = x->direction;
        SCOPED_TRACE(dir == 1 ? "horizontal" : "vertical");
        const std::vector<Rule> rules = FormRules(layout, dir);
        std::vector<int32_t> used(static_cast<size_t>(x->lineCount), 0);
        for (const Rule& r : rules) {
            SCOPED_TRACE(::testing::Message() << r.name << " at " << r.c0 << " width " << r.width);
            int32_t found = -1;
            int32_t count = 0;
            for (int32_t i = 0; i < x->lineCount; ++i) {
                if (!OnRule(x->lines[static_cast<size_t>(i)], r, dir)) continue;
                found = i;
                ++count;
                used[static_cast<size_t>(i)] = 1;
            }
            ASSERT_EQ(count, 1);
            const FrameLine& l = x->lines[static_cast<size_t>(found)];
            const Ends ends = EndsOf(l, dir);
            EXPECT_NEAR(ends.a1, r.a0, 3);
            EXPECT_NEAR(ends.a2, r.a1, 3);
            // The centre of the band: the first row plus (width - 1) / 2, truncated.
            EXPECT_NEAR(ends.c1, r.c0 + (r.width - 1) / 2, 1);
            EXPECT_NEAR(ends.c2, r.c1 + (r.width - 1) / 2, 1);
            EXPECT_NEAR(l.width, r.width, 0.1);
            if (r.solid) {
                EXPECT_GT(l.quality, 0.9);
            }
            EXPECT_EQ(l.candidate >= 0, true);
        }
        // Every other line found runs along drawn strokes: the pen strokes that
        // cross the rules (60 to 70 pixels long and straight, so they are lines to
        // this extractor) and, rarely, strokes of neighbouring glyphs joined
        // across the small gaps between them.
        for (int32_t i = 0; i < x->lineCount; ++i) {
            if (used[static_cast<size_t>(i)]) continue;
            const FrameLine& l = x->lines[static_cast<size_t>(i)];
            SCOPED_TRACE(::testing::Message() << "extra line (" << l.x1 << "," << l.y1 << ")-(" << l.x2 << ","
                                              << l.y2 << ")");
            EXPECT_GE(ShareOnText(page, l), 0.8);
            EXPECT_LE(std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1)), 100);
        }
        // Sorted across the direction.
        for (int32_t i = 1; i < x->lineCount; ++i) {
            const FrameLine& a = x->lines[static_cast<size_t>(i - 1)];
            const FrameLine& b = x->lines[static_cast<size_t>(i)];
            EXPECT_LE(dir == 1 ? a.y1 : a.x1, dir == 1 ? b.y1 : b.x1);
        }
    }
}

TEST(ExtractPage, StrokesAcrossTheRulesAreSlantedLinesOfTheirOwn) {
    // The strokes crossing the vertical rules run 12 rows over 60 columns: about
    // 11 degrees, so the horizontal extractor keeps them (its angle filter allows
    // 45 degrees). They are more than 7 degrees off the page skew of 0, so the
    // skew filter that the detector applies removes every one of them while all
    // horizontal rules stay.
    const fixtures::FormLayout layout;
    const Page page = fixtures::DrawForm(layout);
    CRasterImage image = fixtures::ToRaster(page, 1);
    CDirLine x;
    x.SetParameters(1, fixtures::kProfileDefaults);
    ASSERT_EQ(x.Detect(image, 0, 0, image.width - 1, image.height - 1), ResultCode::kOk);
    int32_t slanted = 0;
    for (int32_t i = 0; i < x.lineCount; ++i)
        if (std::fabs(x.lines[static_cast<size_t>(i)].angle) > 0.12217304763611113) ++slanted;
    EXPECT_GE(slanted, 3);
    const int32_t before = x.lineCount;
    EXPECT_EQ(x.KeepNearSkew(0.0), 0);
    EXPECT_EQ(x.lineCount, before - slanted);
    for (int32_t i = 0; i < x.lineCount; ++i)
        EXPECT_LE(std::fabs(x.lines[static_cast<size_t>(i)].angle), 0.12217304763611113);
    EXPECT_GE(x.lineCount, layout.rows + 1 + 2);
}

// A page of text rows; glyphs of height h, `perWord` glyphs per word.
Page TextPage(int32_t width, int32_t height, int32_t h, int32_t perWord, int32_t wordGap, uint32_t seed) {
    Page p(width, height);
    uint32_t s = seed;
    for (int32_t y = 50; y + h + 20 < height; y += h * 2) {
        for (int32_t x = 50; x + 300 < width;) {
            s = s * 1664525u + 1013904223u;
            x = fixtures::TextRow(p, x, y, perWord, h, s) + wordGap;
        }
    }
    return p;
}

TEST(ExtractPage, TextAloneYieldsNoLine) {
    // Glyphs of one size, standing apart: no stroke is longer than the glyph size
    // that the size estimate finds, and nothing joins strokes of two glyphs.
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const Page page = TextPage(2480, 1600, 36, 1, 20, seed);
        CRasterImage image = fixtures::ToRaster(page, 1);
        Extracted e;
        ExtractBoth(e, image);
        EXPECT_EQ(e.horizontal.lineCount, 0);
        EXPECT_EQ(e.vertical.lineCount, 0);
        EXPECT_GT(e.horizontal.minHorLength, 0);
    }
}

TEST(ExtractPage, DenseWordsChainNeighbouringStrokes) {
    // Glyphs 30 high set 9 pixels apart in words of eight. Candidate extension
    // bridges gaps below MaxGap (15), so nearly collinear strokes of neighbouring
    // glyphs join into one candidate. Each piece has fewer than 10 fit points,
    // which keeps the character test of the image check from looking at it, and
    // the core band is mostly inked with clean side bands, so the clutter test
    // finds neither empty nor crowded positions. Some such chains rate above 0.8
    // and become short lines: the algorithm cannot tell them from a short rule.
    // They stay short, lie on the text and rate well below solid rules.
    const Page page = TextPage(2480, 1600, 30, 8, 40, 10);
    CRasterImage image = fixtures::ToRaster(page, 1);
    Extracted e;
    ExtractBoth(e, image);
    EXPECT_GT(e.horizontal.lineCount, 0);
    for (const CDirLine* x : {&e.horizontal, &e.vertical}) {
        for (int32_t i = 0; i < x->lineCount; ++i) {
            const FrameLine& l = x->lines[static_cast<size_t>(i)];
            SCOPED_TRACE(::testing::Message() << "(" << l.x1 << "," << l.y1 << ")-(" << l.x2 << "," << l.y2 << ")");
            EXPECT_LE(std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1)), 150);
            EXPECT_GE(ShareOnText(page, l), 0.5);  // the rest is the gaps it bridges
            EXPECT_LT(l.quality, 0.95);
        }
    }
}

TEST(ExtractPage, PagesLongerThan40000PixelsAlongTheStripAxis) {
    struct Case {
        const char* name;
        int32_t direction;
        int32_t width;
        int32_t height;
    };
    // 41,000 pixels make 103 strips.
    const Case cases[] = {{"tall page, horizontal lines", 1, 160, 41000},
                          {"wide page, vertical lines", 0, 41000, 160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page p(c.width, c.height);
        // One line near the start, one in the last strip, each 120 long and 3 thick.
        const int32_t far = (c.direction == 1 ? c.height : c.width) - 100;
        if (c.direction == 1) {
            fixtures::HLine(p, 20, 139, 100, 3);
            fixtures::HLine(p, 20, 139, far, 3);
        } else {
            fixtures::VLine(p, 100, 20, 139, 3);
            fixtures::VLine(p, far, 20, 139, 3);
        }
        CRasterImage image = fixtures::ToRaster(p, 1);
        CDirLine x;
        x.SetParameters(c.direction, fixtures::kProfileDefaults);
        ASSERT_EQ(x.Detect(image, 0, 0, c.width - 1, c.height - 1), ResultCode::kOk);
        EXPECT_EQ(x.stripCount, 103);
        ASSERT_EQ(x.lineCount, 2);
        for (int32_t i = 0; i < 2; ++i) {
            const Ends ends = EndsOf(x.lines[static_cast<size_t>(i)], c.direction);
            EXPECT_EQ(ends.c1, i == 0 ? 101 : far + 1);
            EXPECT_NEAR(ends.a1, 20, 1);
            EXPECT_NEAR(ends.a2, 139, 1);
            EXPECT_EQ(x.StripOfItem(x.candidates[static_cast<size_t>(x.lines[static_cast<size_t>(i)].candidate)].firstItem),
                      i == 0 ? 0 : 102);
        }
    }
}

TEST(ExtractPage, GrayFormGivesTheSameRules) {
    // The same form as 8-bit gray: the valley finder yields the runs, and the
    // image tests read dark pixels. Every rule is found once, as on the 1-bit page.
    const fixtures::FormLayout layout;
    const Page page = fixtures::DrawForm(layout);
    CRasterImage image = fixtures::ToRaster(page, 8);
    Extracted e;
    ExtractBoth(e, image);
    for (CDirLine* x : {&e.horizontal, &e.vertical}) {
        const int32_t dir = x->direction;
        SCOPED_TRACE(dir == 1 ? "horizontal" : "vertical");
        for (const Rule& r : FormRules(layout, dir)) {
            SCOPED_TRACE(::testing::Message() << r.name << " at " << r.c0);
            int32_t count = 0;
            for (int32_t i = 0; i < x->lineCount; ++i) count += OnRule(x->lines[static_cast<size_t>(i)], r, dir) ? 1 : 0;
            EXPECT_EQ(count, 1);
        }
    }
}

}  // namespace
