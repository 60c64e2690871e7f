// A page of the quality corpus with everything known about it: two label layers
// (rules by role, text by kind), every rule's geometry and kind, every printed
// text line with its words and whether it touches a rule, and how it is turned
// into a raster (resolution, depth, skew, noise).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/lcg.h"
#include "fixtures/page_drawing.h"
#include "glyph_text.h"

namespace quality {

// The corpus draws with the fixtures' generator.
using Rng = fixtures::Lcg;

enum class RuleKind : uint8_t { kSolid = 0, kDashed = 1, kDotted = 2 };
constexpr int32_t kRuleKindCount = 3;

// What a rule is on the form. The value is also the rule layer's pixel label.
enum class RuleRole : uint8_t {
    kTable = 1,      // ruled table rows and columns, frames
    kUnderline = 2,  // fill-in lines under labels, comb baselines
    kBoxSide = 3,    // sides of character boxes
    kCombTick = 4,   // ticks of comb fields
    kCheckSide = 5,  // sides of check boxes
    kSeparator = 6,  // dashed or dotted separators and leaders
};
constexpr int32_t kRoleCount = 7;  // roles are 1..6
const char* RoleName(RuleRole role);
const char* KindName(RuleKind kind);

// Labels of the text layer.
constexpr uint8_t kPrintedInk = 2;
constexpr uint8_t kPenInk = 3;

// One drawn rule: its centre line on the page as rendered (after the turn).
struct TruthRule {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double width = 1;
    bool horizontal = true;
    RuleKind kind = RuleKind::kSolid;
    RuleRole role = RuleRole::kTable;
    double Length() const;
};

// One printed text line: its words, the box of its inked pixels before the turn
// (inclusive), its em size, and whether any of its pixels touches a rule.
struct TextLine {
    std::string text;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int32_t pixelSize = 0;
    bool atRule = false;
};

// How the page becomes an image.
struct RasterLook {
    int32_t bits = 8;
    int32_t paper = 235;        // paper gray level (8, 24 bits)
    int32_t ink = 25;           // text ink level
    int32_t ruleInk = 25;       // rule ink level (gray) or darkness of the coloured rule
    bool colourRules = false;   // 24 bits: rules in blue ink
    int32_t jitter = 0;         // +-gray noise per pixel
    int32_t speckles = 0;       // isolated dark specks per million pixels
    bool blur = false;          // 8, 24 bits: a 3 x 3 blur softens every edge, as a scanner's optics do
    uint32_t seed = 1;
};

struct CorpusPage {
    std::string name;
    int32_t dpi = 300;
    double skewDegrees = 0.0;  // counter-clockwise, lines rising to the right
    RasterLook look;
    fixtures::Page rules;      // RuleRole per pixel, 0 = none (as rendered)
    fixtures::Page text;       // kPrintedInk / kPenInk per pixel (as rendered)
    std::vector<TruthRule> lines;
    std::vector<TextLine> textLines;

    // Maps a point of the page before the turn to the rendered page.
    void TurnPoint(double x, double y, double& tx, double& ty) const;
    // The inverse: a point of the rendered page before the turn.
    void UnturnPoint(double x, double y, double& ux, double& uy) const;
};

// The page's image at its depth, drawn from the layers and the look.
CRasterImage RenderPage(const CorpusPage& page);

// Draws a page in 300-dpi units scaled to its resolution: rules with their truth
// records, printed text through FreeType, pen strokes. Finish() turns the layers
// by the skew, maps the records and marks text lines that touch rules.
class CPageBuilder {
public:
    CPageBuilder(std::string name, int32_t dpi, int32_t width300, int32_t height300, uint32_t seed = 1);

    // A length in 300-dpi units at the page's resolution, at least `minimum`.
    int32_t Px(double length300, int32_t minimum = 1) const;
    double Scale() const { return scale; }
    int32_t Width() const { return page.rules.width; }
    int32_t Height() const { return page.rules.height; }

    // Axis-aligned rule from (x0, y0) to (x1, y1) in page pixels (one of them equal),
    // `width` pixels thick below / right of the given coordinate. Dashes and dots
    // take `on` and `off` pixels. With wear, edges are ragged by a pixel here and
    // there and thin rules have rare breaks, all of it in the mask.
    void Rule(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, RuleKind kind, RuleRole role,
              int32_t on = 0, int32_t off = 0);
    // The four sides of a box from (x0, y0) to (x1, y1) inclusive of the sides.
    void Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, RuleRole role);
    // Printed text with its baseline on row `baseline`; `font` as in FontPath.
    // Returns the pen position after it.
    int32_t Text(const std::string& s, int32_t x, int32_t baseline, int32_t pixelSize, int32_t font);
    int32_t MeasureText(const std::string& s, int32_t pixelSize, int32_t font);
    // A pen stroke through the points (page pixels), smoothed, `pen` pixels wide.
    void Pen(const std::vector<std::pair<double, double>>& points, double pen);
    // A single pen pixel disc of diameter `pen` at (x, y).
    void PenDot(double x, double y, double pen);

    // Share of worn rules: 0 none, 1 every rule ragged.
    double wear = 0.0;

    // The finished page, turned by `skewDegrees`.
    CorpusPage Finish(double skewDegrees, const RasterLook& look);

private:
    void Wear(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool horizontal, fixtures::Label label);
    double scale;
    Rng rng;
    CorpusPage page;
    std::vector<std::unique_ptr<CGlyphFont>> fonts;
    // Inked pixels of each text line before the turn, for the touch test.
    std::vector<std::vector<std::pair<int32_t, int32_t>>> linePixels;
    CGlyphFont& Font(int32_t which);
};

}  // namespace quality
