// Agreement of a registered page with its template: once the page's lines are
// carried into the template's frame, how closely the two line sets coincide, at
// tolerances of a few pixels. The match score pairs lines within wide fixed
// tolerances, so forms drawn on one pattern can score high against each other;
// after registration the lines of the right form lie on the template's within the
// registration error, and those of another form do not.
#pragma once

#include <cstdint>

#include "dirline/frame_line.h"
#include "match/line_template.h"
#include "match/similarity_fit.h"

// Across a line, lines of the two sets coincide within this (template pixels).
inline constexpr double kAgreeAcross = 6.0;
// Line ends meet within this along their line (template pixels).
inline constexpr double kAgreeAlong = 12.0;
// Template lines shorter than this, and page lines shorter than kAgreeLongPageLine
// (template pixels), take no part: fills and pen strokes give short lines.
inline constexpr double kAgreeMinLength = 40.0;
inline constexpr double kAgreeLongPageLine = 200.0;

struct LineAgreement {
    double templateCover = 0.0;  // share of the template lines' length lying on page lines
    double pageCover = 0.0;      // share of the long page lines' length lying on template lines
    double endShare = 0.0;       // share of the ends of both that meet an end of the other side
    // The lesser of the two covers. The ends are not in it: at lower resolutions
    // the short sides of boxes are often missed, which leaves the covers whole.
    double score = 0.0;
};

// The agreement of the page lines (page coordinates) carried by `toTemplate` into
// the frame of `record`. A side without lines that count agrees 0 (both 0: all 0).
// Null sets count as empty.
LineAgreement MeasureLineAgreement(const LineTemplate& record, const FrameLine* horizontal, int32_t horizontalCount,
                                   const FrameLine* vertical, int32_t verticalCount, const Similarity& toTemplate);
