// Detection keys beyond the defaults (the `ocr` preset turns them all on). Each is
// off when missing, so a profile without them detects exactly as before. Lengths
// are given in pixels at 300 dpi; with ScaleWithDpi they follow the page's
// resolution (PageDpi, 0 or missing: 300).
#pragma once

#include <cstdint>

#include "dirline/dir_line_params.h"
#include "dirline/line_options.h"
#include "platform/profile.h"

// The profile keys, in the order of the README and profiles/ocr.ini.
inline constexpr const char* kScaleWithDpiKey = "ScaleWithDpi";
inline constexpr const char* kTrimChainEndsKey = "TrimChainEnds";
inline constexpr const char* kGlyphChainSizeKey = "GlyphChainSize";
inline constexpr const char* kShortLineLengthKey = "ShortLineLength";
inline constexpr const char* kAnchorVerLinesBelowKey = "AnchorVerLinesBelow";
inline constexpr const char* kCombTickLengthKey = "CombTickLength";
inline constexpr const char* kDottedRulesKey = "DottedRules";
inline constexpr const char* kBrokenRuleSpanKey = "BrokenRuleSpan";
inline constexpr const char* kAnchorHorLinesBelowKey = "AnchorHorLinesBelow";
inline constexpr const char* kBoxPitchBelowKey = "BoxPitchBelow";
inline constexpr const char* kCheckBoxSideKey = "CheckBoxSide";
inline constexpr const char* kMarkedCheckBoxesKey = "MarkedCheckBoxes";
inline constexpr const char* kCheckBoxWidthFloorKey = "CheckBoxWidthFloor";
inline constexpr const char* kCombPitchCoverKey = "CombPitchCover";
inline constexpr const char* kPageSkewFallbackKey = "PageSkewFallback";
inline constexpr const char* kShortLineWidthRatioKey = "ShortLineWidthRatio";
inline constexpr const char* kShortSingleChainsKey = "ShortSingleChains";
inline constexpr const char* kBoxPitchDriftKey = "BoxPitchDrift";
inline constexpr const char* kGlyphStackLinesKey = "GlyphStackLines";

// The resolution the defaults are made for, and the one assumed when unknown.
inline constexpr int32_t kReferenceDpi = 300;

struct OcrDetectParams {
    int32_t pageDpi = kReferenceDpi;  // resolution in use (unknown or absurd: 300)
    int32_t scaleWithDpi = 0;         // 1: lengths and widths follow pageDpi
    int32_t trimChainEnds = 0;        // 1: chain items end where their line ends
    int32_t glyphChainSize = 0;       // > 0: glyph size for rejecting chains of characters
    int32_t shortLineLength = 0;      // > 0: vertical lines are found from this length on
    int32_t anchorVerLinesBelow = 0;  // > 0: shorter vertical lines must end on horizontal ones
    int32_t combTickLength = 0;       // > 0: comb ticks from this length on are lines
    int32_t dottedRules = 0;          // 1: horizontal lines keep their small chains (dots)
    int32_t brokenRuleSpan = 0;       // > 0: dashed/dotted lines run on through text this long
    int32_t anchorHorLinesBelow = 0;  // > 0: shorter horizontal lines must end on vertical ones
    int32_t boxPitchBelow = 0;        // > 0: shorter box sides off their row's pitch are strokes
    int32_t checkBoxSide = 0;         // > 0: closed boxes up to this side have their sides found
    int32_t markedCheckBoxes = 0;     // 1: also boxes a tick or cross cuts short at the corners
    int32_t checkBoxWidthFloor = 0;   // > 0: box sides up to this wide (pixels, not scaled) at any resolution
    int32_t combPitchCover = 0;       // 1: comb ticks cover their line at the comb's own pitch
    int32_t pageSkewFallback = 0;     // 1: without long clean lines the page skew comes from clean lines of any length
    int32_t shortLineWidthRatio = 0;  // > 0: vertical lines need only be this many times as long as wide (10)
    int32_t shortSingleChains = 0;    // 1: lone vertical chains shorter than 30 px make lines from ShortLineLength on
    int32_t boxPitchDrift = 0;        // 1: BoxPitchBelow follows the pitch from side to side along the row
    int32_t glyphStackLines = 0;      // 1: lines made of the strokes of stacked characters are dropped

    // `px300`, a length at 300 dpi, in pixels of this page (at least 1 for a
    // positive length). Unchanged without ScaleWithDpi.
    int32_t Scaled(int32_t px300) const;
};

// The keys from a loaded profile (missing keys: off).
OcrDetectParams OcrDetectParamsFromProfile(const CProfileFile& profile);

// The parameter block as the keys change it: MaxLineWidth follows the resolution
// under ScaleWithDpi. Nothing changes with the keys off.
DirLineParams ScaledParameters(const DirLineParams& block, const OcrDetectParams& ocr);

// The extraction options for the extractor of `direction` (1 horizontal, 0 vertical).
DirLineOptions ExtractorOptions(const OcrDetectParams& ocr, int32_t direction);
