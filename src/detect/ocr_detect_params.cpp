// Reading the detection keys beyond the defaults and turning them into the
// parameter block and the extraction options of both extractors.
#include "detect/ocr_detect_params.h"

#include <algorithm>
#include <cmath>

#include "detect/detect_params.h"
#include "detect/presets.h"

namespace {

// Resolutions outside this range are taken for a wrong value and count as unknown.
constexpr int32_t kMinDpi = 50;
constexpr int32_t kMaxDpi = 2400;

}  // namespace

int32_t OcrDetectParams::Scaled(int32_t px300) const {
    if (scaleWithDpi == 0 || px300 <= 0) return px300;
    const double v = std::round(static_cast<double>(px300) * pageDpi / kReferenceDpi);
    return std::max(1, static_cast<int32_t>(std::min(v, 1e9)));
}

OcrDetectParams OcrDetectParamsFromProfile(const CProfileFile& profile) {
    auto number = [&](const char* key) {
        return std::max(0, ParseNumberValue(profile.GetString(kProfileSection, key, "0")));
    };
    auto on = [&](const char* key) { return ParseSwitchValue(profile.GetString(kProfileSection, key, "0")); };
    OcrDetectParams p;
    const int32_t dpi = number(kPageDpiKey);
    p.pageDpi = dpi >= kMinDpi && dpi <= kMaxDpi ? dpi : kReferenceDpi;
    p.scaleWithDpi = on(kScaleWithDpiKey);
    p.trimChainEnds = on(kTrimChainEndsKey);
    p.glyphChainSize = number(kGlyphChainSizeKey);
    p.shortLineLength = number(kShortLineLengthKey);
    p.anchorVerLinesBelow = number(kAnchorVerLinesBelowKey);
    p.combTickLength = number(kCombTickLengthKey);
    p.dottedRules = on(kDottedRulesKey);
    p.brokenRuleSpan = number(kBrokenRuleSpanKey);
    p.anchorHorLinesBelow = number(kAnchorHorLinesBelowKey);
    p.boxPitchBelow = number(kBoxPitchBelowKey);
    p.checkBoxSide = number(kCheckBoxSideKey);
    p.markedCheckBoxes = on(kMarkedCheckBoxesKey);
    p.checkBoxWidthFloor = number(kCheckBoxWidthFloorKey);
    p.combPitchCover = on(kCombPitchCoverKey);
    p.pageSkewFallback = on(kPageSkewFallbackKey);
    p.shortLineWidthRatio = number(kShortLineWidthRatioKey);
    p.shortSingleChains = on(kShortSingleChainsKey);
    p.boxPitchDrift = on(kBoxPitchDriftKey);
    p.glyphStackLines = on(kGlyphStackLinesKey);
    return p;
}

DirLineParams ScaledParameters(const DirLineParams& block, const OcrDetectParams& ocr) {
    DirLineParams p = block;
    // MaxGap stays: the gaps of dashed rules do not shrink with the resolution.
    if (ocr.scaleWithDpi != 0) p.maxLineWidth = ocr.Scaled(block.maxLineWidth);
    return p;
}

DirLineOptions ExtractorOptions(const OcrDetectParams& ocr, int32_t direction) {
    DirLineOptions o;
    o.trimChainEnds = ocr.trimChainEnds;
    o.glyphSize = ocr.Scaled(ocr.glyphChainSize);
    // Short lines are sought among the vertical lines only: box sides and comb ticks.
    if (direction == 0) o.shortMinLength = ocr.Scaled(ocr.shortLineLength);
    // A ratio, the same at every resolution. Vertical lines short enough for it to
    // matter (below 10 widths) fall under AnchorVerLinesBelow and BoxPitchBelow.
    if (direction == 0) o.minLengthPerWidth = ocr.shortLineWidthRatio;
    if (direction == 0) o.shortSingleItems = ocr.shortSingleChains;
    // Dotted rules of forms run across the page; among vertical lines the small
    // chains would join the strokes of digit columns instead.
    if (direction == 1) o.keepSmallChains = ocr.dottedRules;
    return o;
}
