// Reading of the erasure keys for OCR from a loaded profile.
#include "erase/ocr_erase_params.h"

#include <algorithm>
#include <cstdint>

#include "detect/detect_params.h"
#include "detect/presets.h"

namespace {

// Lengths given in the profile are meant for pages at this resolution.
constexpr int32_t kReferenceDpi = 300;
// Qualities are given in thousandths.
constexpr int32_t kQualityScale = 1000;

}  // namespace

OcrEraseParams OcrEraseParamsFromProfile(const CProfileFile& profile) {
    OcrEraseParams p;
    p.repairStrokes = ParseSwitchValue(profile.GetString(kProfileSection, kRepairStrokesKey, "0"));
    const int64_t span = std::max(0, profile.GetInt(kProfileSection, kMinVerEraseSpanKey, 0));
    const int64_t dpi = std::max(0, profile.GetInt(kProfileSection, kPageDpiKey, 0));
    // Rounded to the nearest row; a span never scales below one row.
    const int64_t scaled = dpi > 0 ? std::max<int64_t>(1, (span * dpi + kReferenceDpi / 2) / kReferenceDpi) : span;
    p.minVerticalSpan = span == 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(scaled, INT32_MAX));
    const int32_t quality = profile.GetInt(kProfileSection, kHorEraseQualityKey, 0);
    if (quality >= 1 && quality <= kQualityScale) p.minHorQuality = static_cast<double>(quality) / kQualityScale;
    return p;
}
