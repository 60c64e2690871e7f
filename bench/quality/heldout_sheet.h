// The held-out family's drawing surface. Everything is drawn straight onto the
// turned page: each primitive is given in the coordinates of the upright sheet
// (pixels at the page's resolution, pixel k spanning [k, k + 1)) and rasterised
// through the turn with sub-pixel coverage, four ink layers apart (form rules,
// form print, typed fill-ins, pen). The masks the scorers read are taken from
// the coverage after the scanner's optical blur: a pixel belongs to a layer when
// that layer covers at least kMaskLevel of it (rules off text: kRuleEdgeLevel).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "corpus_page.h"

namespace quality {

// Ink layers of a held-out sheet.
enum class Ink : uint8_t { kRule = 0, kFormPrint = 1, kFillPrint = 2, kPen = 3 };
constexpr int32_t kInkCount = 4;

// The least coverage (of 255) of a mask pixel: a bit over a third, so that a rule
// one pixel wide that the skew lays across two pixel rows (and the blur softens)
// stays one unbroken rule in the mask, and the ink it leaves on a gray scan is
// rule ink to the scorers, not noise.
constexpr uint8_t kMaskLevel = 90;
// Off text, the rule mask reaches further, to the rule's soft edge: pixels of
// this much rule coverage that the page's binarization may still make black.
// Crossings stay where both a rule and text cover kMaskLevel.
constexpr uint8_t kRuleEdgeLevel = 20;

struct SheetPoint {
    double x = 0, y = 0;
};

class CHeldoutSheet {
public:
    // An upright sheet of `widthMm` x `heightMm` at `dpi`, turned by `skewDegrees`
    // (counter-clockwise, as the first family's pages) when it is rasterised.
    CHeldoutSheet(std::string name, int32_t dpi, double widthMm, double heightMm, double skewDegrees);

    int32_t Width() const { return width; }
    int32_t Height() const { return height; }
    int32_t Dpi() const { return dpi; }
    // Millimetres to pixels of the page.
    double Mm(double mm) const { return mm * dpi / 25.4; }
    // A rule width: `mm` in pixels, rounded, at least one pixel.
    double RuleWidth(double mm) const;

    // A horizontal rule whose top edge is `top` and a vertical rule whose left edge
    // is `left`, `width` thick; dashes are `on` long with `off` gaps, dots are round
    // of diameter `width` with `off` between them. Adds its truth record.
    void HRule(double x0, double x1, double top, double width, RuleKind kind, RuleRole role, double on = 0, double off = 0);
    void VRule(double left, double y0, double y1, double width, RuleKind kind, RuleRole role, double on = 0, double off = 0);
    // The four sides of a box whose outer edges are (x0, y0) - (x1, y1).
    void Frame(double x0, double y0, double x1, double y1, double width, RuleRole role);

    // Coverage 0..1 added to one layer at a pixel of the turned page (the larger wins).
    void Cover(Ink ink, int32_t x, int32_t y, double coverage);
    // A filled disc on a layer, in turned-page coordinates.
    void Disc(Ink ink, double cx, double cy, double radius);
    // A sheet point on the turned page, in pixel-centre coordinates (pixel k's
    // centre at k, as TruthRule and CorpusPage::TurnPoint count).
    SheetPoint ToPage(SheetPoint s) const;
    // The turn and its inverse in pixel-centre coordinates.
    SheetPoint Turn(SheetPoint p) const;
    SheetPoint Unturn(SheetPoint p) const;
    double SkewRadians() const { return skew; }

    // A printed text line: its pixels (turned page) as drawn, for its box and the
    // touch test once the masks are made.
    void AddTextLine(const std::string& text, int32_t pixelSize, const std::vector<std::pair<int32_t, int32_t>>& pixels);

    // Optical blur of the scanner (Gaussian of `sigma` pixels; 0 none) on every layer.
    void Blur(double sigma);
    // The page record the scorers read: label layers, rules, text lines. Called once.
    CorpusPage Masks();

    // Rules Masks() left out of the truth because the blur took their ink.
    int32_t DroppedRules() const { return droppedRules; }
    // Coverage of a layer at a pixel, 0..255.
    uint8_t CoverageAt(Ink ink, int32_t x, int32_t y) const { return layers[static_cast<int>(ink)][Index(x, y)]; }

private:
    size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * width + x; }
    // Coverage of a sheet rectangle (x0, y0) - (x1, y1) rasterised onto the turned page.
    void FillSheetRect(double x0, double y0, double x1, double y1, RuleRole role);
    void AddRule(double x1, double y1, double x2, double y2, double width, bool horizontal, RuleKind kind, RuleRole role);
    void RuleRun(bool horizontal, double from, double to, double across, double width, RuleKind kind, RuleRole role,
                 double on, double off);

    std::string name;
    int32_t dpi = 300, width = 0, height = 0;
    double skewDegrees = 0, skew = 0, cosA = 1, sinA = 0, cx = 0, cy = 0;
    std::vector<uint8_t> layers[kInkCount];
    std::vector<uint8_t> roles;  // role of the rule coverage per pixel
    std::vector<TruthRule> rules;
    int32_t droppedRules = 0;
    std::vector<TextLine> lines;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> linePixels;
};

}  // namespace quality
