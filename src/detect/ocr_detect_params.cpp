// The detection keys beyond the defaults turned into the parameter block and the
// extraction options of both extractors.
#include "detect/ocr_detect_params.h"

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
