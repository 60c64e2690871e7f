// Detection keys beyond the defaults: how they are read and scaled, the preset and
// its profile file, and what each key changes on small drawn pages.
#include "detect/ocr_detect_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <string>
#include <utility>
#include <vector>

#include "detect/frame_detector.h"
#include "detect/presets.h"
#include "fixtures/page_drawing.h"
#include "image/image_codec.h"

namespace {

using Overrides = std::vector<std::pair<std::string, std::string>>;

// A detector that reads no profile file, only `overrides`.
struct Detection {
    CFrameDetector det;
    explicit Detection(CRasterImage& page, const Overrides& overrides) {
        det.profileSource.path = "/nonexistent/quillet-no-profile.ini";
        det.profileSource.overrides = overrides;
        EXPECT_EQ(det.Detect(page, 0, 0, page.width - 1, page.height - 1), kDetectDone);
    }
};

CProfileFile ProfileWith(const Overrides& keys) {
    CProfileFile p;
    for (const auto& [k, v] : keys) p.Override("Parameters", k, v);
    return p;
}

TEST(OcrDetectParams, MissingKeysAreOffAndChangeNothing) {
    const OcrDetectParams p = SettingsFromProfile(CProfileFile{});
    EXPECT_EQ(p.pageDpi, 300);
    EXPECT_EQ(p.scaleWithDpi + p.trimChainEnds + p.glyphChainSize + p.shortLineLength + p.anchorVerLinesBelow +
                  p.combTickLength + p.dottedRules,
              0);
    const DirLineParams block{30, 0, 0, 14, 1, 1, 0, 15};
    const DirLineParams same = ScaledParameters(block, SettingsFromProfile(ProfileWith({{"PageDpi", "150"}})));
    EXPECT_EQ(same.maxLineWidth, 14);
    EXPECT_EQ(same.maxGap, 15);
    for (int32_t dir : {0, 1}) {
        const DirLineOptions o = ExtractorOptions(p, dir);
        EXPECT_EQ(o.trimChainEnds + o.glyphSize + o.shortMinLength + o.keepSmallChains, 0);
    }
}

TEST(OcrDetectParams, LengthsFollowTheResolutionUnderScaleWithDpi) {
    struct Case {
        const char* dpi;
        int32_t usedDpi, width, glyph;
    } cases[] = {
        {"150", 150, 7, 20}, {"200", 200, 9, 27}, {"300", 300, 14, 40}, {"600", 600, 28, 80}, {"0", 300, 14, 40},
        {"", 300, 14, 40},   {"abc", 300, 14, 40}, {"-150", 300, 14, 40},
        {"10", 300, 14, 40},  // no page is scanned at 10 dpi: a wrong value counts as unknown
    };
    const DirLineParams block{30, 0, 0, 14, 1, 1, 0, 15};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        const OcrDetectParams p = SettingsFromProfile(
            ProfileWith({{"PageDpi", c.dpi}, {"ScaleWithDpi", "1"}, {"GlyphChainSize", "40"}, {"ShortLineLength", "40"}}));
        EXPECT_EQ(p.pageDpi, c.usedDpi);
        const DirLineParams s = ScaledParameters(block, p);
        EXPECT_EQ(s.maxLineWidth, c.width);
        EXPECT_EQ(s.maxGap, 15);  // the gaps of dashed rules do not follow the resolution
        EXPECT_EQ(ExtractorOptions(p, 1).glyphSize, c.glyph);
        EXPECT_EQ(ExtractorOptions(p, 0).shortMinLength, c.glyph);
        EXPECT_EQ(ExtractorOptions(p, 1).shortMinLength, 0);  // short lines are sought among vertical lines only
    }
}

TEST(OcrPreset, TurnsOnEveryDetectionKey) {
    const ProfileOverrides* keys = FindPreset("ocr");
    ASSERT_NE(keys, nullptr);
    const OcrDetectParams p = SettingsFromProfile(ProfileWith(*keys));
    EXPECT_EQ(p.scaleWithDpi, 1);
    EXPECT_EQ(p.trimChainEnds, 1);
    EXPECT_GT(p.glyphChainSize, 0);
    EXPECT_GT(p.shortLineLength, 0);
    EXPECT_GT(p.anchorVerLinesBelow, 0);
    EXPECT_GT(p.combTickLength, 0);
    EXPECT_EQ(p.dottedRules, 1);
    EXPECT_GT(p.brokenRuleSpan, 0);
    EXPECT_GT(p.anchorHorLinesBelow, 0);
    EXPECT_GT(p.boxPitchBelow, 0);
    EXPECT_GT(p.checkBoxSide, 0);
}

// key=value pairs of the [Parameters] section of a profile file in file order,
// comments skipped.
ProfileOverrides ParameterLines(const std::string& path) {
    ProfileOverrides out;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::string line;
    bool inParameters = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            inParameters = line == "[Parameters]";
            continue;
        }
        const auto eq = line.find('=');
        if (inParameters && eq != std::string::npos) out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
}

// profiles/ocr.ini holds exactly the preset's keys and values (the key table's
// column), in the preset's order.
TEST(OcrPreset, ProfileFileHoldsTheKeysOfThePresetInItsOrder) {
    const ProfileOverrides* keys = FindPreset("ocr");
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(ParameterLines(std::string(QUILLET_SOURCE_DIR) + "/profiles/ocr.ini"), *keys);
}

// A page of `width` x `height` with `rows` horizontal lines `rowLength` long and
// `cols` vertical lines `colLength` long, evenly spaced, 3 pixels wide, turned by
// `degrees` about its centre.
fixtures::Page TurnedGrid(int32_t width, int32_t height, int32_t rows, int32_t cols, double degrees) {
    fixtures::Page p(width, height);
    const int32_t x0 = width / 10, y0 = height / 14;
    const int32_t x1 = width - x0, y1 = height - y0;
    for (int32_t i = 0; i < rows; ++i) fixtures::HLine(p, x0, x1, y0 + i * (y1 - y0) / (rows - 1), 3);
    for (int32_t j = 0; j < cols; ++j) fixtures::VLine(p, x0 + j * (x1 - x0) / (cols - 1), y0, y1, 3);
    return fixtures::Rotate(p, degrees * 3.14159265358979 / 180.0);
}

// Where the top end of the leftmost column of a TurnedGrid must lie.
void TurnedCorner(int32_t width, int32_t height, double degrees, double& x, double& y) {
    const double a = degrees * 3.14159265358979 / 180.0;
    const double dx = width / 10 + 1 - width / 2.0, dy = height / 14 - height / 2.0;
    x = width / 2.0 + dx * std::cos(a) + dy * std::sin(a);
    y = height / 2.0 - dx * std::sin(a) + dy * std::cos(a);
}

// At the corner where a turned row leaves the leftmost column, the column's
// chain runs on into the row's runs up to the strip's edge; trimming ends the
// column at the corner.
TEST(TrimChainEnds, TurnedColumnEndsAtItsCorner) {
    const double degrees = 4.0;
    CRasterImage page = fixtures::ToRaster(TurnedGrid(2000, 2800, 19, 5, degrees), 1);
    double cx = 0, cy = 0;
    TurnedCorner(2000, 2800, degrees, cx, cy);
    struct Case {
        const char* trim;
        double minOvershoot, maxOvershoot;
    } cases[] = {{"0", 15.0, 40.0}, {"1", -2.0, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trim);
        Detection d(page, {{"TrimChainEnds", c.trim}});
        ASSERT_GE(d.det.vertical.lineCount, 5);
        const FrameLine& left = d.det.vertical.lines[0];
        EXPECT_NEAR(left.x1, cx, 3.0);
        EXPECT_GE(cy - left.y1, c.minOvershoot);
        EXPECT_LE(cy - left.y1, c.maxOvershoot);
    }
}

// Lines of `set` whose cross-coordinate at the middle lies within 6 pixels of c.
int32_t LinesNear(const CDirLine& set, double c) {
    int32_t n = 0;
    for (int32_t i = 0; i < set.lineCount; ++i) {
        const FrameLine& l = set.lines[static_cast<size_t>(i)];
        const double mid = set.direction == 1 ? (l.y1 + l.y2) / 2.0 : (l.x1 + l.x2) / 2.0;
        if (std::fabs(mid - c) <= 6.0) ++n;
    }
    return n;
}

// Counts of the lines of `set` that pass `keep`.
template <class Keep>
int32_t CountLines(const CDirLine& set, Keep keep) {
    int32_t n = 0;
    for (int32_t i = 0; i < set.lineCount; ++i) n += keep(set.lines[static_cast<size_t>(i)]) ? 1 : 0;
    return n;
}

// The scanned table at 150 dpi: the aligned leading digits of the first column
// (x 150 to 215) and the bold headings and title rows (bands 6 pixels thick and
// more) are taken for lines by default; the table's rules are 1-3 pixels thick.
TEST(GlyphChainSize, DigitColumnsAndTextRowsOfAScanAreNoLines) {
    const std::string path = std::string(QUILLET_SAMPLES_DIR) + "/table-scan-150dpi.tif";
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) GTEST_SKIP() << "no samples folder";
    CRasterImage page;
    CImageCodec codec;
    ASSERT_NE(codec.Load(page, path), 0);
    ASSERT_EQ(page.bitCount, 1);
    Detection plain(page, {{"PageDpi", "150"}});
    CRasterImage again;
    ASSERT_NE(codec.Load(again, path), 0);
    Detection glyphs(again, {{"PageDpi", "150"}, {"ScaleWithDpi", "1"}, {"GlyphChainSize", "40"}});
    auto digitColumn = [](const FrameLine& l) { return l.x1 >= 150 && l.x1 <= 215 && l.y1 > 300; };
    auto textRow = [](const FrameLine& l) { return l.width > 5.5; };
    auto rule = [](const FrameLine& l) { return l.width < 3.5 && l.quality > 0.98 && std::abs(l.x2 - l.x1) > 190; };
    // One bold band of heading letters without ascenders, and one column of digits
    // whose strokes fill them, are left: their chains are as thick as the
    // characters, like a thick dashed rule.
    EXPECT_GE(CountLines(plain.det.vertical, digitColumn), 4);
    EXPECT_LE(CountLines(glyphs.det.vertical, digitColumn), 1);
    EXPECT_GE(CountLines(plain.det.horizontal, textRow), 8);
    EXPECT_LE(CountLines(glyphs.det.horizontal, textRow), 1);
    EXPECT_EQ(CountLines(glyphs.det.horizontal, rule), CountLines(plain.det.horizontal, rule));
    auto longRule = [](const FrameLine& l) { return std::abs(l.y2 - l.y1) > 1000; };
    EXPECT_EQ(CountLines(glyphs.det.vertical, longRule), CountLines(plain.det.vertical, longRule));
}

// Two rules with a box side 60 pixels long between them and, in the middle of the
// upper one, a straight pen stroke 80 pixels long crossing it; a free vertical
// line 300 long.
TEST(AnchorVerLinesBelow, StrokesCrossingARuleGoBoxSidesStay) {
    fixtures::Page p(800, 600);
    fixtures::HLine(p, 100, 700, 200, 3);
    fixtures::HLine(p, 100, 300, 262, 3);
    fixtures::VLine(p, 150, 200, 264, 3);                      // box side: both ends on a rule
    fixtures::VLine(p, 400, 160, 240, 3, fixtures::kTextInk);  // stroke: both ends free
    fixtures::VLine(p, 600, 250, 550, 3);                      // long line, free ends
    CRasterImage page = fixtures::ToRaster(p, 1);
    Detection plain(page, {{"ShortLineLength", "40"}});
    Detection anchored(page, {{"ShortLineLength", "40"}, {"AnchorVerLinesBelow", "200"}});
    struct Case {
        double x;
        int32_t plain, anchored;
    } cases[] = {{151, 1, 1}, {401, 1, 0}, {601, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(LinesNear(plain.det.vertical, c.x), c.plain);
        EXPECT_EQ(LinesNear(anchored.det.vertical, c.x), c.anchored);
    }
}

// A comb: a rule with ticks 40 pixels long rising from it, shorter than the
// lengths the defaults accept.
TEST(ShortLineLength, CombTicksAreFound) {
    fixtures::Page p(900, 400);
    fixtures::HLine(p, 100, 800, 250, 2);
    for (int32_t k = 0; k < 15; ++k) fixtures::VLine(p, 110 + 45 * k, 211, 251, 2);
    CRasterImage page = fixtures::ToRaster(p, 1);
    Detection plain(page, {});
    Detection shortLines(page, {{"ShortLineLength", "20"}});
    auto tick = [](const FrameLine& l) { return l.y2 - l.y1 >= 35 && l.y2 - l.y1 <= 42; };
    EXPECT_EQ(CountLines(plain.det.vertical, tick), 0);
    EXPECT_GE(CountLines(shortLines.det.vertical, tick), 14);
}

// A comb field: a rule with ticks 12 pixels long every 40 pixels, a pen stroke
// standing on the rule inside one cell and strokes of another length touching it;
// only the ticks become lines.
TEST(CombTickLength, TicksOfACombAreFoundPenStrokesAreNot) {
    fixtures::Page p(900, 300);
    fixtures::HLine(p, 100, 780, 200, 2);
    for (int32_t k = 0; k < 18; ++k) fixtures::VLine(p, 100 + 40 * k, 188, 199, 2);
    fixtures::VLine(p, 357, 150, 199, 2, fixtures::kTextInk);                     // a "1" on the rule
    for (int32_t x : {215, 262, 301}) fixtures::VLine(p, x, 170, 199, 2, fixtures::kTextInk);
    fixtures::Segment(p, 301, 170, 312, 160, 2, fixtures::kTextInk);              // the stroke runs on
    CRasterImage page = fixtures::ToRaster(p, 1);
    Detection plain(page, {});
    Detection combs(page, {{"CombTickLength", "9"}});
    auto tick = [](const FrameLine& l) { return l.y1 >= 186 && l.y2 <= 201 && (l.x1 - 100) % 40 <= 1; };
    EXPECT_EQ(CountLines(plain.det.vertical, tick), 0);
    EXPECT_GE(CountLines(combs.det.vertical, tick), 16);
    auto pen = [](const FrameLine& l) { return l.y1 < 186; };
    EXPECT_EQ(CountLines(combs.det.vertical, pen), CountLines(plain.det.vertical, pen));
}

// A dotted rule: dots 3 pixels wide and 2 high, 6 pixels apart. Each dot is a
// chain of three runs that the small-chain filter drops, so the defaults find no
// line; with DottedRules the dots join into one.
TEST(DottedRules, DotsOfADottedRuleJoinIntoALine) {
    fixtures::Page p(900, 300);
    for (int32_t x = 100; x < 800; x += 6) p.FillRect(x, 150, x + 2, 151, fixtures::kLineInk);
    CRasterImage page = fixtures::ToRaster(p, 1);
    Detection plain(page, {});
    Detection dotted(page, {{"DottedRules", "1"}});
    auto rule = [](const FrameLine& l) { return l.x2 - l.x1 > 500 && std::abs(l.y1 - 150) <= 2; };
    EXPECT_EQ(CountLines(plain.det.horizontal, rule), 0);
    EXPECT_EQ(CountLines(dotted.det.horizontal, rule), 1);
}

// A dotted and a dashed rule with handwriting standing on their first half
// (letters 9 pixels wide, 5 apart, reaching into the rule) and a word beyond
// their right end at the same height. The dots and dashes touching the letters
// are no chains, so the rule is found only after the text; with BrokenRuleSpan it
// runs on through the text to its first piece and still ends on its last one.
TEST(BrokenRuleSpan, DottedAndDashedRulesRunOnThroughTheTextOnThem) {
    struct Case {
        const char* name;
        int32_t on, period;
    } cases[] = {{"dotted", 3, 6}, {"dashed", 10, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::Page p(900, 300);
        for (int32_t x = 100; x + c.on <= 800; x += c.period) p.FillRect(x, 150, x + c.on - 1, 151, fixtures::kLineInk);
        for (int32_t x = 130; x < 380; x += 14) p.FillRect(x, 130, x + 8, 152, fixtures::kTextInk);
        for (int32_t x = 806; x < 860; x += 14) p.FillRect(x, 130, x + 8, 152, fixtures::kTextInk);
        CRasterImage page = fixtures::ToRaster(p, 1);
        Detection plain(page, {{"DottedRules", "1"}});
        Detection through(page, {{"DottedRules", "1"}, {"BrokenRuleSpan", "400"}});
        auto rule = [](const CDirLine& set) -> const FrameLine* {
            for (int32_t i = 0; i < set.lineCount; ++i) {
                const FrameLine& l = set.lines[static_cast<size_t>(i)];
                if (l.x2 - l.x1 > 300 && std::abs(l.y1 - 150) <= 2) return &l;
            }
            return nullptr;
        };
        const FrameLine* before = rule(plain.det.horizontal);
        const FrameLine* after = rule(through.det.horizontal);
        ASSERT_NE(before, nullptr);
        ASSERT_NE(after, nullptr);
        EXPECT_GE(before->x1, 340);
        EXPECT_LE(after->x1, 104);
        EXPECT_EQ(after->x2, before->x2);
        EXPECT_LE(after->x2, 800);
        EXPECT_EQ(after->y1, before->y1);
    }
}

// A short rule with four strokes of one length at one pitch above it: a comb when
// they stop at the rule, a tally of pen strokes when they cross it.
TEST(CombTickLength, StrokesCrossingTheRuleAreNoTicks) {
    struct Case {
        const char* name;
        int32_t below, ticks;
    } cases[] = {{"stopping", 0, 4}, {"crossing", 8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::Page p(400, 300);
        fixtures::HLine(p, 100, 250, 200, 2);
        for (int32_t k = 0; k < 4; ++k) fixtures::VLine(p, 115 + 30 * k, 170, 199 + c.below, 2);
        CRasterImage page = fixtures::ToRaster(p, 1);
        Detection combs(page, {{"CombTickLength", "9"}});
        auto tick = [](const FrameLine& l) { return l.y1 >= 165 && l.y1 <= 175 && (l.x1 - 115) % 30 <= 1; };
        EXPECT_EQ(CountLines(combs.det.vertical, tick), c.ticks);
    }
}

// Two character boxes 80 pixels wide, 80 apart: their tops and bottoms end on
// their sides; the bar of a handprinted T inside the first box has free ends, the
// bar of one in the second runs from side to side, away from the sides' ends; the
// dashes of a dashed rule, 100 long and 80 apart, continue each other; a check
// box 54 x 44 pixels, whose sides are no lines, keeps its top and bottom.
TEST(AnchorHorLinesBelow, BarsOfLettersGoBoxTopsAndDashesStay) {
    fixtures::Page p(900, 500);
    for (int32_t x : {100, 260}) {
        fixtures::VLine(p, x, 100, 200, 2);
        fixtures::VLine(p, x + 80, 100, 200, 2);
        fixtures::HLine(p, x, x + 81, 100, 2);
        fixtures::HLine(p, x, x + 81, 199, 2);
    }
    fixtures::HLine(p, 112, 170, 130, 3, fixtures::kTextInk);  // the T's bar, 58 long
    fixtures::VLine(p, 140, 132, 185, 3, fixtures::kTextInk);  // its stem
    fixtures::HLine(p, 262, 339, 150, 3, fixtures::kTextInk);  // side to side
    fixtures::VLine(p, 300, 152, 185, 3, fixtures::kTextInk);
    fixtures::HLine(p, 500, 553, 250, 1);                      // the check box
    fixtures::HLine(p, 500, 553, 293, 1);
    fixtures::VLine(p, 500, 250, 293, 1);
    fixtures::VLine(p, 553, 250, 293, 1);
    for (int32_t x = 100; x < 800; x += 180) fixtures::HLine(p, x, x + 100, 400, 2);
    CRasterImage page = fixtures::ToRaster(p, 1);
    const Overrides base = {{"ShortLineLength", "40"}, {"AnchorVerLinesBelow", "200"}};
    Overrides anchoredKeys = base;
    anchoredKeys.push_back({"AnchorHorLinesBelow", "150"});
    Detection plain(page, base);
    Detection anchored(page, anchoredKeys);
    struct Case {
        double y;
        int32_t plain, anchored;
    } cases[] = {{101, 2, 2}, {200, 2, 2}, {131, 1, 0}, {151, 1, 0}, {250, 1, 1}, {293, 1, 1}, {401, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(LinesNear(plain.det.horizontal, c.y), c.plain);
        EXPECT_EQ(LinesNear(anchored.det.horizontal, c.y), c.anchored);
    }
}

// A row of six character boxes 60 pixels apart; in the second box the stems of
// an H run from its top to its bottom, 15 pixels inside its sides. Both kinds of
// line end on the two rules; only the sides keep the row's pitch. In a single box
// the four lines keep a pitch of 15 pixels: nothing goes.
TEST(BoxPitchBelow, StemsWrittenInABoxGoItsSidesStay) {
    struct Case {
        int32_t boxes, stemX, sides, stems;
    } cases[] = {{6, 175, 7, 0}, {1, 115, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxes);
        fixtures::Page p(700, 300);
        const int32_t right = 100 + 60 * c.boxes;
        fixtures::HLine(p, 100, right + 1, 100, 2);
        fixtures::HLine(p, 100, right + 1, 180, 2);
        for (int32_t k = 0; k <= c.boxes; ++k) fixtures::VLine(p, 100 + 60 * k, 100, 181, 2);
        for (int32_t x : {c.stemX, c.stemX + 30}) fixtures::VLine(p, x, 101, 180, 3, fixtures::kTextInk);
        fixtures::HLine(p, c.stemX, c.stemX + 31, 140, 3, fixtures::kTextInk);
        CRasterImage page = fixtures::ToRaster(p, 1);
        Detection pitched(page, {{"ShortLineLength", "40"}, {"AnchorVerLinesBelow", "200"}, {"BoxPitchBelow", "200"}});
        auto side = [](const FrameLine& l) { return (l.x1 - 100) % 60 <= 2; };
        auto stem = [&c](const FrameLine& l) { return std::abs(l.x1 - c.stemX - 1) <= 2 || std::abs(l.x1 - c.stemX - 31) <= 2; };
        EXPECT_EQ(CountLines(pitched.det.vertical, side), c.sides);
        EXPECT_EQ(CountLines(pitched.det.vertical, stem), c.stems);
    }
}

// A row of boxes 40 pixels a side: empty, crossed by an X, ticked, drawn with bold
// 7-pixel sides (a bold letter's bowl, no box), and an H written on a comb's rule
// (its bar and the rule close no box: the rule goes on). Only the check boxes get their four sides; without the
// key none of their sides is a line.
TEST(CheckBoxSide, ClosedThinBoxesGetTheirFourSides) {
    fixtures::Page p(1000, 400);
    auto box = [&p](int32_t x, int32_t y, int32_t side, int32_t w) {
        fixtures::HLine(p, x, x + side, y, w);
        fixtures::HLine(p, x, x + side, y + side - w + 1, w);
        fixtures::VLine(p, x, y, y + side, w);
        fixtures::VLine(p, x + side - w + 1, y, y + side, w);
    };
    box(100, 100, 40, 2);
    box(250, 100, 40, 2);
    fixtures::Segment(p, 244, 94, 296, 146, 3, fixtures::kTextInk);
    fixtures::Segment(p, 296, 94, 244, 146, 3, fixtures::kTextInk);
    box(400, 100, 40, 2);
    fixtures::Segment(p, 405, 120, 415, 135, 3, fixtures::kTextInk);
    fixtures::Segment(p, 415, 135, 450, 80, 3, fixtures::kTextInk);
    box(550, 100, 40, 7);
    fixtures::HLine(p, 100, 600, 300, 2);
    fixtures::VLine(p, 200, 260, 300, 3, fixtures::kTextInk);
    fixtures::VLine(p, 230, 260, 300, 3, fixtures::kTextInk);
    fixtures::HLine(p, 200, 232, 260, 3, fixtures::kTextInk);
    CRasterImage page = fixtures::ToRaster(p, 1);
    const Overrides base = {{"ShortLineLength", "40"}, {"AnchorVerLinesBelow", "200"}};
    Overrides boxKeys = base;
    boxKeys.push_back({"CheckBoxSide", "64"});
    Detection plain(page, base);
    Detection boxed(page, boxKeys);
    // Lines of `set` lying within 4 pixels of the box [x0, x0 + side] x [y0, y0 + side].
    auto inBox = [](const CDirLine& set, int32_t x0, int32_t y0, int32_t side) {
        return CountLines(set, [&](const FrameLine& l) {
            return std::min(l.x1, l.x2) >= x0 - 4 && std::max(l.x1, l.x2) <= x0 + side + 4 && l.y1 >= y0 - 4 &&
                   l.y2 <= y0 + side + 4;
        });
    };
    struct Case {
        int32_t x, y, side, rows, columns;
    } cases[] = {{100, 100, 40, 2, 2}, {250, 100, 40, 2, 2}, {400, 100, 40, 2, 2},
                 {550, 100, 40, 0, 0}, {195, 255, 40, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(inBox(plain.det.horizontal, c.x, c.y, c.side) + inBox(plain.det.vertical, c.x, c.y, c.side), 0);
        EXPECT_EQ(inBox(boxed.det.horizontal, c.x, c.y, c.side), c.rows);
        EXPECT_EQ(inBox(boxed.det.vertical, c.x, c.y, c.side), c.columns);
    }
}

}  // namespace

namespace {

// Boxes 40 pixels a side crossed by an X through their corners, as a pen crosses
// a check box: the pen cuts every side short of both corners, further than the
// corner slack of CheckBoxSide alone. A box of bold 7-pixel sides crossed the same
// way, and the strokes of an H written on a rule, are no check boxes either way.
TEST(MarkedCheckBoxes, BoxesCrossedThroughTheirCornersGetTheirSides) {
    fixtures::Page p(1000, 400);
    auto box = [&p](int32_t x, int32_t y, int32_t side, int32_t w) {
        fixtures::HLine(p, x, x + side, y, w);
        fixtures::HLine(p, x, x + side, y + side - w + 1, w);
        fixtures::VLine(p, x, y, y + side, w);
        fixtures::VLine(p, x + side - w + 1, y, y + side, w);
    };
    auto cross = [&p](int32_t x, int32_t y, int32_t side) {
        fixtures::Segment(p, x - side * 15 / 100, y - side / 10, x + side * 115 / 100, y + side * 110 / 100, 4,
                          fixtures::kTextInk);
        fixtures::Segment(p, x + side * 110 / 100, y - side * 15 / 100, x - side / 10, y + side * 115 / 100, 4,
                          fixtures::kTextInk);
    };
    box(100, 100, 40, 2);
    cross(100, 100, 40);
    box(250, 100, 44, 3);
    cross(250, 100, 44);
    box(400, 100, 40, 7);
    cross(400, 100, 40);
    fixtures::HLine(p, 100, 600, 300, 2);
    fixtures::VLine(p, 200, 260, 300, 3, fixtures::kTextInk);
    fixtures::VLine(p, 230, 260, 300, 3, fixtures::kTextInk);
    fixtures::HLine(p, 200, 232, 280, 3, fixtures::kTextInk);
    CRasterImage page = fixtures::ToRaster(p, 1);
    const Overrides base = {{"ShortLineLength", "40"}, {"AnchorVerLinesBelow", "200"}, {"CheckBoxSide", "64"}};
    Overrides markedKeys = base;
    markedKeys.push_back({"MarkedCheckBoxes", "1"});
    Detection plain(page, base);
    Detection marked(page, markedKeys);
    auto inBox = [](const CDirLine& set, int32_t x0, int32_t y0, int32_t side) {
        return CountLines(set, [&](const FrameLine& l) {
            return std::min(l.x1, l.x2) >= x0 - 4 && std::max(l.x1, l.x2) <= x0 + side + 4 && l.y1 >= y0 - 4 &&
                   l.y2 <= y0 + side + 4;
        });
    };
    struct Case {
        int32_t x, y, side;
        bool box;
    } cases[] = {{100, 100, 40, true}, {250, 100, 44, true}, {400, 100, 40, false}, {195, 255, 40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(inBox(plain.det.horizontal, c.x, c.y, c.side) + inBox(plain.det.vertical, c.x, c.y, c.side), 0);
        EXPECT_EQ(inBox(marked.det.horizontal, c.x, c.y, c.side) >= 2, c.box);
        EXPECT_EQ(inBox(marked.det.vertical, c.x, c.y, c.side) >= 2, c.box);
        if (!c.box) {
            EXPECT_EQ(inBox(marked.det.horizontal, c.x, c.y, c.side) + inBox(marked.det.vertical, c.x, c.y, c.side), 0);
        }
    }
    // Every line added inside a box is marked as a check-box side.
    for (const CDirLine* set : {&marked.det.horizontal, &marked.det.vertical})
        for (int32_t i = 0; i < set->lineCount; ++i) {
            const FrameLine& l = set->lines[static_cast<size_t>(i)];
            if (l.y1 < 200) {
                EXPECT_TRUE(marked.det.formTags.Of(set->direction, l).checkBoxSide != 0) << l.x1 << "," << l.y1;
            }
        }
}

}  // namespace

namespace {

// At 200 dpi the side limit of 4 pixels at 300 dpi scales to 3, but binarization
// makes thin sides 4 pixels wide at every resolution. With CheckBoxWidthFloor=4 a
// box 30 pixels a side with 4-pixel sides is found; a bowl of 4-pixel strokes 20
// pixels across (a small bold letter) is not, nor either box without the key.
TEST(CheckBoxWidthFloor, ThickSidesMakeBoxesFromALargerSide) {
    fixtures::Page p(600, 300);
    auto box = [&p](int32_t x, int32_t y, int32_t side, int32_t w) {
        fixtures::HLine(p, x, x + side, y, w);
        fixtures::HLine(p, x, x + side, y + side - w + 1, w);
        fixtures::VLine(p, x, y, y + side, w);
        fixtures::VLine(p, x + side - w + 1, y, y + side, w);
    };
    box(100, 100, 30, 4);
    box(300, 100, 20, 4);
    CRasterImage page = fixtures::ToRaster(p, 1);
    const Overrides base = {{"PageDpi", "200"}, {"ScaleWithDpi", "1"}, {"ShortLineLength", "40"},
                            {"AnchorVerLinesBelow", "200"}, {"CheckBoxSide", "64"}, {"MarkedCheckBoxes", "1"}};
    Overrides floorKeys = base;
    floorKeys.push_back({"CheckBoxWidthFloor", "4"});
    Detection plain(page, base);
    Detection thick(page, floorKeys);
    auto inBox = [](const CDirLine& set, int32_t x0, int32_t y0, int32_t side) {
        return CountLines(set, [&](const FrameLine& l) {
            return std::min(l.x1, l.x2) >= x0 - 4 && std::max(l.x1, l.x2) <= x0 + side + 4 && l.y1 >= y0 - 4 &&
                   l.y2 <= y0 + side + 4;
        });
    };
    EXPECT_EQ(inBox(plain.det.horizontal, 100, 100, 30) + inBox(plain.det.vertical, 100, 100, 30), 0);
    EXPECT_EQ(inBox(thick.det.horizontal, 100, 100, 30), 2);
    EXPECT_EQ(inBox(thick.det.vertical, 100, 100, 30), 2);
    EXPECT_EQ(inBox(plain.det.horizontal, 300, 100, 20) + inBox(plain.det.vertical, 300, 100, 20), 0);
    EXPECT_EQ(inBox(thick.det.horizontal, 300, 100, 20) + inBox(thick.det.vertical, 300, 100, 20), 0);
}

}  // namespace

namespace {

// Two groups of three strokes of one length, 30 pixels apart within a group,
// stand far apart on a long rule (handwritten 1s on a table's rule). Counted at
// their mean spacing they cover the rule as a comb of wide cells does; counted at
// their pitch of 30 pixels (CombPitchCover) the rule could hold 30 ticks and they
// are no comb. A comb of 18 ticks is found either way.
TEST(CombPitchCover, GroupsOfStrokesFarApartOnALongRuleAreNoComb) {
    fixtures::Page p(1200, 400);
    fixtures::HLine(p, 100, 1000, 200, 2);
    for (int32_t x : {150, 180, 210, 850, 880, 910}) fixtures::VLine(p, x, 176, 199, 3, fixtures::kTextInk);
    fixtures::HLine(p, 100, 780, 330, 2);
    for (int32_t k = 0; k < 18; ++k) fixtures::VLine(p, 100 + 40 * k, 318, 329, 2);
    CRasterImage page = fixtures::ToRaster(p, 1);
    Detection mean(page, {{"CombTickLength", "9"}});
    Detection pitch(page, {{"CombTickLength", "9"}, {"CombPitchCover", "1"}});
    auto strokes = [](const FrameLine& l) { return l.y1 < 200 && l.y2 <= 201; };
    auto ticks = [](const FrameLine& l) { return l.y1 >= 316 && l.y2 <= 331; };
    EXPECT_EQ(CountLines(mean.det.vertical, strokes), 6);
    EXPECT_EQ(CountLines(pitch.det.vertical, strokes), 0);
    EXPECT_GE(CountLines(mean.det.vertical, ticks), 16);
    EXPECT_EQ(CountLines(pitch.det.vertical, ticks), CountLines(mean.det.vertical, ticks));
}

}  // namespace

// A form of short rules only, turned 1.5 degrees: no line is long enough for the
// page skew's strict vote, so it is 0 without PageSkewFallback and the turn with
// it. A page framed by long rules keeps its strict estimate either way.
TEST(PageSkewFallback, PagesWithoutLongRulesGetTheirSkewFromShortOnes) {
    const double turn = 1.5 * 3.14159265358979 / 180.0;
    fixtures::Page fields(1600, 1200);
    for (int32_t row = 0; row < 6; ++row) {
        const int32_t y = 200 + row * 150;
        fixtures::HLine(fields, 150, 650, y, 2);
        fixtures::HLine(fields, 900, 1450, y, 2);
    }
    fixtures::Page ruled = fields;
    for (int32_t row = 0; row < 3; ++row) fixtures::HLine(ruled, 60, 1540, 120 + row * 460, 3);
    for (int32_t x : {60, 1540}) fixtures::VLine(ruled, x, 120, 1040, 3);
    struct Case {
        const fixtures::Page* page;
        bool longRules;
    };
    for (const Case& c : {Case{&fields, false}, Case{&ruled, true}}) {
        CRasterImage a = fixtures::ToRaster(fixtures::Rotate(*c.page, turn), 1);
        CRasterImage b = fixtures::ToRaster(fixtures::Rotate(*c.page, turn), 1);
        Detection plain(a, {});
        Detection fallback(b, {{"PageSkewFallback", "1"}});
        const double strict = plain.det.EstimatePageSkew();
        const double withKey = fallback.det.EstimatePageSkew();
        if (c.longRules) {
            EXPECT_NEAR(strict, turn, 0.003);
            EXPECT_EQ(withKey, strict);
        } else {
            EXPECT_EQ(strict, 0.0);
            EXPECT_NEAR(withKey, turn, 0.003);
        }
    }
}

namespace {

// A group of four boxes 22 x 27 pixels with 3-pixel sides at 150 dpi, as binarizing
// a gray scan leaves them, whose letters are written against the sides between
// them: the stems merge with those sides' runs over half their length, so
// that no cell closes as a check box; the group's rows and every boundary are inked.
// Stems of letters standing in a row at the same pitch, with no rows joining
// them, give no group.
TEST(BoxGroupCells, GroupsOfBoxesWithLettersTouchingTheirSidesGetTheirSides) {
    fixtures::Page p(600, 200);
    const int32_t x0 = 100, y0 = 60, cell = 22, h = 27, cells = 4;
    fixtures::HLine(p, x0, x0 + cells * cell + 2, y0, 3);
    fixtures::HLine(p, x0, x0 + cells * cell + 2, y0 + h, 3);
    for (int32_t i = 0; i <= cells; ++i) fixtures::VLine(p, x0 + i * cell, y0, y0 + h + 2, 3);
    for (int32_t i = 0; i < cells; ++i) {
        // The stem of a letter written against the cell's right side, and its bar.
        const int32_t cx = x0 + i * cell;
        fixtures::VLine(p, cx + cell - 2, y0 + 3, y0 + 17, 2, fixtures::kTextInk);
        fixtures::Segment(p, cx + 6, y0 + 13, cx + cell - 2, y0 + 13, 2, fixtures::kTextInk);
    }
    for (int32_t i = 0; i < 5; ++i) fixtures::VLine(p, 350 + i * 22, 60, 87, 3, fixtures::kTextInk);
    CRasterImage page = fixtures::ToRaster(p, 1);
    const Overrides base = {{"ScaleWithDpi", "1"},        {"PageDpi", "150"},         {"ShortLineLength", "34"},
                            {"AnchorVerLinesBelow", "200"}, {"CheckBoxSide", "64"},     {"MarkedCheckBoxes", "1"},
                            {"CheckBoxWidthFloor", "4"}};
    Overrides groupKeys = base;
    groupKeys.push_back({"BoxGroupCells", "8"});
    Detection plain(page, base);
    Detection grouped(page, groupKeys);
    // Boundaries of the group with a line on them, and rows with lines along them.
    auto columnsAt = [&](const CDirLine& set) {
        int32_t n = 0;
        for (int32_t i = 0; i <= cells; ++i) n += LinesNear(set, x0 + i * cell + 1.0) > 0 ? 1 : 0;
        return n;
    };
    auto rowsAt = [&](const CDirLine& set) { return (LinesNear(set, y0 + 1.0) > 0 ? 1 : 0) + (LinesNear(set, y0 + h + 1.0) > 0 ? 1 : 0); };
    EXPECT_LT(columnsAt(plain.det.vertical) + rowsAt(plain.det.horizontal), cells + 3);
    EXPECT_EQ(columnsAt(grouped.det.vertical), cells + 1);
    EXPECT_EQ(rowsAt(grouped.det.horizontal), 2);
    for (const CDirLine* set : {&grouped.det.horizontal, &grouped.det.vertical})
        for (int32_t i = 0; i < set->lineCount; ++i) {
            const FrameLine& l = set->lines[static_cast<size_t>(i)];
            const bool inGroup = std::max(l.x1, l.x2) <= x0 + cells * cell + 6;
            // Every side of the group is tagged for erasure; the stems are no sides.
            EXPECT_EQ(grouped.det.formTags.Of(set->direction, l).checkBoxSide != 0, inGroup) << l.x1 << "," << l.y1;
        }
}

}  // namespace

namespace {

// A framed field 400 x 40 pixels at 150 dpi whose label stands right above its
// left end: the label's first stem continues that end upwards, so the end joins
// into a line that stands on nothing and goes. With FrameSideHeight the end is
// found between the frame's two rows; a letter's stem standing between two rows
// that it cuts stays what it was.
TEST(FrameSideHeight, EndsOfFramedFieldsUnderTheirLabelsAreFound) {
    fixtures::Page p(700, 300);
    const int32_t x0 = 60, x1 = 460, y0 = 60, h = 40;
    fixtures::HLine(p, x0, x1, y0, 2);
    fixtures::HLine(p, x0, x1, y0 + h, 2);
    fixtures::VLine(p, x0, y0, y0 + h + 1, 2);
    fixtures::VLine(p, x1 - 1, y0, y0 + h + 1, 2);
    // The label's stem, 3 pixels above the frame, and its bowl.
    fixtures::VLine(p, x0, y0 - 24, y0 - 4, 3, fixtures::kTextInk);
    fixtures::Segment(p, x0, y0 - 24, x0 + 12, y0 - 14, 2, fixtures::kTextInk);
    fixtures::Segment(p, x0 + 12, y0 - 14, x0, y0 - 4, 2, fixtures::kTextInk);
    // Two rows cut by a letter standing between them at x 300 (their ends meet it).
    fixtures::HLine(p, 60, 296, 180, 2);
    fixtures::HLine(p, 304, 560, 180, 2);
    fixtures::HLine(p, 60, 296, 220, 2);
    fixtures::HLine(p, 304, 560, 220, 2);
    fixtures::VLine(p, 299, 176, 224, 4, fixtures::kTextInk);
    CRasterImage page = fixtures::ToRaster(p, 1);
    const Overrides base = {{"ScaleWithDpi", "1"},          {"PageDpi", "150"},      {"ShortLineLength", "34"},
                            {"AnchorVerLinesBelow", "200"}, {"CheckBoxSide", "64"}, {"CheckBoxWidthFloor", "4"}};
    Overrides frameKeys = base;
    frameKeys.push_back({"FrameSideHeight", "160"});
    Detection plain(page, base);
    Detection framed(page, frameKeys);
    auto endAt = [](const CDirLine& set, double x, double yMid) {
        return CountLines(set, [&](const FrameLine& l) {
            return std::fabs(0.5 * (l.x1 + l.x2) - x) <= 4.0 && l.y1 <= yMid && l.y2 >= yMid;
        });
    };
    EXPECT_EQ(endAt(plain.det.vertical, x0 + 0.5, y0 + h / 2.0), 0);
    ASSERT_EQ(endAt(framed.det.vertical, x0 + 0.5, y0 + h / 2.0), 1);
    EXPECT_EQ(endAt(framed.det.vertical, x1 - 0.5, y0 + h / 2.0), 1);
    EXPECT_EQ(endAt(framed.det.vertical, 300.5, 200.0), endAt(plain.det.vertical, 300.5, 200.0));
    for (int32_t i = 0; i < framed.det.vertical.lineCount; ++i) {
        const FrameLine& l = framed.det.vertical.lines[static_cast<size_t>(i)];
        if (std::fabs(0.5 * (l.x1 + l.x2) - 300.0) <= 4.0) {
            EXPECT_EQ(framed.det.formTags.Of(0, l).checkBoxSide, 0);
        }
    }
    for (int32_t i = 0; i < framed.det.vertical.lineCount; ++i) {
        const FrameLine& l = framed.det.vertical.lines[static_cast<size_t>(i)];
        if (std::fabs(0.5 * (l.x1 + l.x2) - x0) <= 4.0 && l.y1 >= y0 - 4) {
            EXPECT_NE(framed.det.formTags.Of(0, l).checkBoxSide, 0);
        }
    }
}

}  // namespace
