// Reading of the erasure keys for OCR from a loaded profile.
#include "erase/ocr_erase_params.h"

#include <algorithm>
#include <cstdint>

#include "detect/detect_params.h"
#include "detect/ocr_detect_params.h"

namespace {

// Qualities are given in thousandths.
constexpr int32_t kQualityScale = 1000;

}  // namespace

OcrEraseParams OcrEraseParamsFromProfile(const CProfileFile& profile) {
    OcrEraseParams p;
    p.repairStrokes = ParseSwitchValue(profile.GetString(kProfileSection, kRepairStrokesKey, "0"));
    const int32_t span = std::max(0, profile.GetInt(kProfileSection, kMinVerEraseSpanKey, 0));
    // The span follows the page's resolution as detection's lengths do (an unknown
    // or absurd resolution counts as 300 dpi), whether or not ScaleWithDpi is on.
    OcrDetectParams resolution = OcrDetectParamsFromProfile(profile);
    resolution.scaleWithDpi = 1;
    p.minVerticalSpan = span == 0 ? 0 : resolution.Scaled(span);
    const int32_t quality = profile.GetInt(kProfileSection, kHorEraseQualityKey, 0);
    if (quality >= 1 && quality <= kQualityScale) p.minHorQuality = static_cast<double>(quality) / kQualityScale;
    p.clearBridgedGaps = ParseSwitchValue(profile.GetString(kProfileSection, kClearBridgedGapsKey, "0"));
    p.clearFreeBandInk = ParseSwitchValue(profile.GetString(kProfileSection, kClearFreeBandInkKey, "0"));
    p.eraseCheckBoxes = ParseSwitchValue(profile.GetString(kProfileSection, kEraseCheckBoxesKey, "0"));
    p.eraseBoxRowSides = ParseSwitchValue(profile.GetString(kProfileSection, kEraseBoxRowSidesKey, "0"));
    p.eraseCombTicks = ParseSwitchValue(profile.GetString(kProfileSection, kEraseCombTicksKey, "0"));
    p.ownCrossingEnds = ParseSwitchValue(profile.GetString(kProfileSection, kOwnCrossingEndsKey, "0"));
    const int32_t margin = profile.GetInt(kProfileSection, kOffToneInkMarginKey, 0);
    p.offToneInkMargin = margin >= 1 && margin <= 255 ? margin : 0;
    return p;
}
