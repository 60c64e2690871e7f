// The settings record: every profile key's value for one detection, read once
// from the loaded profile through the key table (settings/key_table.h), and read
// by detection, erasure, matching, the engine and the pipeline. A missing key
// takes its default, so that without the keys beyond the defaults nothing
// changes; lengths are given in pixels at 300 dpi.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/profile.h"

// The resolution the lengths are given for, and the one assumed when unknown.
inline constexpr int32_t kReferenceDpi = 300;

// One field per row of the key table, in the table's order; every field is an
// int32_t (the table's size check counts them). Numbers lie in their row's
// range, switches are 0 or 1.
struct ProfileSettings {
    // ---- the detector's own parameters ----
    int32_t valleyGrayDepth;
    int32_t minHorLineLength;
    int32_t minVerLineLength;
    int32_t maxLineWidth;
    int32_t filterSmallDscc;
    int32_t rls;
    int32_t hasSlantLine;
    // ---- the page's resolution (50 .. 2400; unknown: 300) ----
    int32_t pageDpi;
    // ---- beyond the defaults (0: off) ----
    int32_t scaleWithDpi;
    int32_t estimateDpi;
    int32_t trimChainEnds;
    int32_t glyphChainSize;
    int32_t shortLineLength;
    int32_t anchorVerLinesBelow;
    int32_t combTickLength;
    int32_t dottedRules;
    int32_t maxGap;  // a parameter of the detector's own, at its place in the preset
    int32_t brokenRuleSpan;
    int32_t anchorHorLinesBelow;
    int32_t boxPitchBelow;
    int32_t repairStrokes;
    int32_t minVerEraseSpan;  // rows at 300 dpi
    int32_t horEraseQuality;  // thousandths
    int32_t clearBridgedGaps;
    int32_t checkBoxSide;
    int32_t clearFreeBandInk;
    int32_t denseStripRuns;
    int32_t eraseCheckBoxes;
    int32_t markedCheckBoxes;
    int32_t checkBoxWidthFloor;
    int32_t eraseBoxRowSides;
    int32_t eraseCombTicks;
    int32_t combPitchCover;
    int32_t ownCrossingEnds;
    int32_t pageSkewFallback;
    int32_t shortLineWidthRatio;
    int32_t shortSingleChains;
    int32_t boxPitchDrift;
    int32_t alignByVote;
    int32_t alignRefine;
    int32_t glyphStackLines;   // 1: lines made of the stems of stacked characters are dropped
    int32_t offToneInkMargin;  // > 0: cleared pixels this much darker than the rule's ink come back
    int32_t boxGroupCells;     // >= 2: rows of up to this many adjacent closed boxes give their sides
    int32_t frameSideHeight;   // > 0: ends of framed fields up to this tall (at 300 dpi) become lines
    int32_t strokeEndDepth;    // > 0: percent of the band kept under a stroke ending on a rule
    int32_t slantedCornerStrokes;  // 1: slanted strokes ending on a rule's very end keep their end
    int32_t barsAlongRules;        // 1: bars of letters lying along a rule keep their cells in its band
    int32_t matchAgreement;    // > 0: least line agreement (per mille) of a registered match
    // New keys: one field here, at the place of their row in the key table.

    // `px300`, a length at 300 dpi, in pixels of this page (at least 1 for a
    // positive length). Unchanged without ScaleWithDpi.
    int32_t Scaled(int32_t px300) const;
};

// Value of a number key: an optional sign and leading digits after leading
// white space; no digits gives 0; values beyond int32 saturate.
int32_t ParseNumberValue(std::string_view text);

// Value of a switch key: 1 when the text is exactly "1", else 0.
int32_t ParseSwitchValue(std::string_view text);

// Every key of the key table from `profile` (section "Parameters"): missing
// keys take their defaults.
ProfileSettings SettingsFromProfile(const CProfileFile& profile);

// Every key at its default (an empty profile).
ProfileSettings DefaultSettings();
