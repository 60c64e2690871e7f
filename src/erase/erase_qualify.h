// Which lines the detector's erasure takes: the quality and length rules of the
// usual erasure and, with their keys, the form features the passes tagged (check
// boxes, comb ticks, box rows), and which short vertical lines are the stems of
// characters rather than box sides or ticks.
#pragma once

#include <cstdint>

#include "detect/form_hooks.h"
#include "detect/line_piece.h"
#include "dirline/dir_line.h"
#include "erase/ocr_erase_params.h"
#include "image/image_data.h"

struct EraseQualifyRules {
    double horizontalQuality = 0.0;  // a horizontal line qualifies above this quality
    int32_t minVerticalSpan = 0;     // a vertical line qualifies from this span
    bool checkBoxSides = false;      // tagged check-box sides qualify whatever their length
    bool combTicks = false;          // tagged comb ticks qualify whatever their quality
    bool boxRowSides = false;        // tagged box-row sides are no stems
};

// The rules the erasure keys give (all off: the usual erasure).
EraseQualifyRules QualifyRulesFrom(const OcrEraseParams& ocr);

// True when the stretch of line `l` that starts at `piece` qualifies for erasure.
bool Qualifies(const EraseQualifyRules& rules, const LineTag& tag, bool isHorizontal, const FrameLine& l,
               const LinePiece& piece);

// True when qualifying line `l` of `set` (its lines read as they are now, on the
// page as erased so far) is the stem of a character and stays: a vertical line
// shorter than usual is erased only as a box side or comb tick.
bool IsStem(const EraseQualifyRules& rules, const LineTag& tag, bool isHorizontal, const CRasterImage& page,
            const CDirLine& set, const FrameLine& l);
