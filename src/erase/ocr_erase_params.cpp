// The erasure keys for OCR from the settings record.
#include "erase/ocr_erase_params.h"

#include <cstdint>

namespace {

// Qualities are given in thousandths.
constexpr int32_t kQualityScale = 1000;

}  // namespace

OcrEraseParams OcrEraseParamsFrom(const ProfileSettings& settings) {
    OcrEraseParams p;
    p.repairStrokes = settings.repairStrokes;
    const int32_t span = settings.minVerEraseSpan;
    // The span follows the page's resolution as detection's lengths do (an unknown
    // or absurd resolution counts as 300 dpi), whether or not ScaleWithDpi is on.
    ProfileSettings resolution = settings;
    resolution.scaleWithDpi = 1;
    p.minVerticalSpan = span == 0 ? 0 : resolution.Scaled(span);
    const int32_t quality = settings.horEraseQuality;
    if (quality >= 1 && quality <= kQualityScale) p.minHorQuality = static_cast<double>(quality) / kQualityScale;
    p.clearBridgedGaps = settings.clearBridgedGaps;
    p.clearFreeBandInk = settings.clearFreeBandInk;
    p.eraseCheckBoxes = settings.eraseCheckBoxes;
    p.eraseBoxRowSides = settings.eraseBoxRowSides;
    p.eraseCombTicks = settings.eraseCombTicks;
    p.ownCrossingEnds = settings.ownCrossingEnds;
    p.offToneInkMargin = settings.offToneInkMargin;
    p.strokeEndDepth = settings.strokeEndDepth;
    p.slantedCornerStrokes = settings.slantedCornerStrokes;
    p.barsAlongRules = settings.barsAlongRules;
    return p;
}
