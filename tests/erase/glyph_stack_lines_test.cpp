// Columns of digits beside a table's rule (GlyphStackLines): the stems of digits
// stacked in a column at 150 dpi fit a vertical line that detection would find
// and erasure clear; with the key that line is no line and every digit stays,
// while the rule beside it, and a dashed rule, are still found and erased.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "detect/frame_detector.h"
#include "detect/presets.h"
#include "fixtures/page_drawing.h"
#include "image/image_codec.h"

namespace {

// Seven-segment digits, 9 x 14 pixels with 2-pixel strokes, as a table at 150 dpi
// prints them; segments a (top), b, c (right, top to bottom), d (bottom), e, f
// (left, bottom to top), g (middle).
constexpr int32_t kDigitW = 9, kDigitH = 14, kStroke = 2, kAdvance = 12, kRowPitch = 17;
constexpr const char* kSegments[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};

void DrawDigit(fixtures::Page& p, int32_t x, int32_t y, int32_t digit) {
    const int32_t r = x + kDigitW - kStroke, m = y + kDigitH / 2 - 1, b = y + kDigitH - kStroke;
    for (const char* s = kSegments[digit]; *s != '\0'; ++s) {
        switch (*s) {
            case 'a': p.FillRect(x, y, x + kDigitW - 1, y + kStroke - 1, fixtures::kTextInk); break;
            case 'b': p.FillRect(r, y, r + kStroke - 1, m + 1, fixtures::kTextInk); break;
            case 'c': p.FillRect(r, m, r + kStroke - 1, y + kDigitH - 1, fixtures::kTextInk); break;
            case 'd': p.FillRect(x, b, x + kDigitW - 1, b + kStroke - 1, fixtures::kTextInk); break;
            case 'e': p.FillRect(x, m, x + kStroke - 1, y + kDigitH - 1, fixtures::kTextInk); break;
            case 'f': p.FillRect(x, y, x + kStroke - 1, m + 1, fixtures::kTextInk); break;
            default: p.FillRect(x, m, x + kDigitW - 1, m + kStroke - 1, fixtures::kTextInk); break;
        }
    }
}

// Numbers right-aligned in a column: their digits start kAdvance apart from the
// right edge `right`; '.' is a 2 x 2 dot.
void DrawNumber(fixtures::Page& p, int32_t right, int32_t y, const std::string& text) {
    int32_t x = right;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        if (*it == '.') {
            x -= 5;
            p.FillRect(x + 1, y + kDigitH - 2, x + 2, y + kDigitH - 1, fixtures::kTextInk);
        } else {
            x -= kAdvance;
            DrawDigit(p, x, y, *it - '0');
        }
    }
}

constexpr int32_t kRuleX = 60, kTop = 40, kRows = 24;

// A table's column: a rule, then numbers of five figures whose leading 1s line
// up a few pixels beside it (their stems 14 rows tall, 3 rows apart), and a
// dashed rule on the right.
fixtures::Page DigitColumnBesideRule() {
    fixtures::Page p(260, kTop + kRows * kRowPitch + 60);
    const int32_t bottom = kTop + kRows * kRowPitch + 20;
    fixtures::HLine(p, kRuleX - 40, 230, kTop - 12, 2);
    fixtures::HLine(p, kRuleX - 40, 230, bottom, 2);
    fixtures::VLine(p, kRuleX, kTop - 12, bottom + 1, 2);
    const char* numbers[] = {"1048.8", "1115.0", "1244.9", "1371.2", "1493.0", "1609.7", "1710.7", "1837.6"};
    for (int32_t k = 0; k < kRows; ++k)
        DrawNumber(p, kRuleX + 6 + 5 * kAdvance + 5, kTop + k * kRowPitch, numbers[k % 8]);
    for (int32_t y = kTop - 12; y <= bottom; y += 22) fixtures::VLine(p, 200, y, std::min(y + 13, bottom), 2);
    return p;
}

struct Outcome {
    int64_t text = 0, textKept = 0;
    int64_t rulePixels = 0, ruleKept = 0;
    bool digitLine = false;   // a vertical line found among the digits
    bool dashedLine = false;  // the dashed rule found
};

Outcome DetectAndErase(const fixtures::Page& p, bool key) {
    CRasterImage img = fixtures::ToRaster(p, 1);
    CFrameDetector d;
    d.profileSource.path = "/nonexistent/quillet-no-profile.ini";
    for (const auto& entry : *FindPreset("ocr"))
        if (entry.first != "GlyphStackLines") d.profileSource.overrides.push_back(entry);
    d.profileSource.overrides.push_back({"GlyphStackLines", key ? "1" : "0"});
    d.profileSource.overrides.push_back({"PageDpi", "150"});
    EXPECT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), kDetectDone);
    Outcome o;
    for (int32_t i = 0; i < d.vertical.lineCount; ++i) {
        const FrameLine& l = d.vertical.lines[static_cast<size_t>(i)];
        const double x = 0.5 * (l.x1 + l.x2);
        if (x > kRuleX + 4 && x < 180) o.digitLine = true;
        if (std::fabs(x - 201) < 3 && l.y2 - l.y1 > 300) o.dashedLine = true;
    }
    EXPECT_EQ(d.EraseLines(), 0);
    const CRasterImage* page = d.image;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const uint8_t label = p.At(x, y);
            const int32_t black = fixtures::BlackAt(*page, x, y);
            if (label == fixtures::kTextInk) {
                ++o.text;
                o.textKept += black;
            } else if (label == fixtures::kLineInk && x < kRuleX + 2 && x >= kRuleX) {
                ++o.rulePixels;
                o.ruleKept += black;
            }
        }
    return o;
}

TEST(GlyphStackLines, DigitColumnBesideARuleKeepsEveryDigitTheRulesGo) {
    const fixtures::Page p = DigitColumnBesideRule();
    const Outcome without = DetectAndErase(p, false);
    const Outcome with = DetectAndErase(p, true);
    // Without the key the leading 1s' stems make a line that erasure takes.
    EXPECT_TRUE(without.digitLine);
    EXPECT_LT(without.textKept, without.text);
    EXPECT_FALSE(with.digitLine);
    ASSERT_GT(with.text, 0);
    EXPECT_EQ(with.textKept, with.text);
    // The rule beside the digits goes, the dashed rule is still a line.
    EXPECT_LE(with.ruleKept, with.rulePixels / 20);
    EXPECT_TRUE(with.dashedLine);
}

// The real table at 150 dpi, when the samples folder is there: the column of
// figures between its rules at x 222 and 301 (843.6, 912.7 ... 1934.4), whose
// leading digits made a line 4.6 pixels wide, keeps its ink.
int64_t ColumnInkAfterErasure(const CRasterImage& scan, bool key, int64_t* before) {
    CRasterImage img = scan;
    CFrameDetector d;
    d.profileSource.path = "/nonexistent/quillet-no-profile.ini";
    for (const auto& entry : *FindPreset("ocr"))
        if (entry.first != "GlyphStackLines") d.profileSource.overrides.push_back(entry);
    d.profileSource.overrides.push_back({"GlyphStackLines", key ? "1" : "0"});
    d.profileSource.overrides.push_back({"PageDpi", "150"});
    EXPECT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), kDetectDone);
    *before = fixtures::BlackIn(img, 227, 362, 296, 772);
    EXPECT_EQ(d.EraseLines(), 0);
    return fixtures::BlackIn(img, 227, 362, 296, 772);
}

TEST(GlyphStackLines, RealTableColumnKeepsItsLeadingDigits) {
    const std::string path = std::string(QUILLET_SAMPLES_DIR) + "/table-scan-150dpi.tif";
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) GTEST_SKIP() << "no samples folder";
    CRasterImage scan;
    CImageCodec codec;
    ASSERT_NE(codec.Load(scan, path), 0);
    ASSERT_EQ(scan.bitCount, 1);
    int64_t before = 0;
    const int64_t without = ColumnInkAfterErasure(scan, false, &before);
    const int64_t with = ColumnInkAfterErasure(scan, true, &before);
    ASSERT_GT(before, 1000);
    EXPECT_LT(without, before * 95 / 100);
    EXPECT_GE(with, before * 995 / 1000);
}

}  // namespace
