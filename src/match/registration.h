// Registration of a page on a template: the transform that carries page
// coordinates into the template's frame (the page turned straight by its skew as
// matching turns it, then shifted by the alignment), and how closely the lines
// that scoring paired agree after it.
#pragma once

#include <cstdint>

#include "dirline/frame_line.h"
#include "match/line_agreement.h"
#include "match/line_template.h"
#include "match/score.h"

// template = scale * R(rotation) * page + shift, with R turning by `rotation`
// radians in page coordinates (rows down): x' = c x - s y + shiftX, y' = s x + c y + shiftY.
struct TemplateRegistration {
    bool found = false;      // the sets could be aligned and some line was paired
    double rotation = 0.0;
    double scale = 1.0;
    double shiftX = 0.0;
    double shiftY = 0.0;
    // Median distance, across its line, of each end of a paired detected line from
    // the template line it was paired with (rows of horizontal lines, columns of
    // vertical ones), after the transform; pixels.
    double residual = 0.0;
    int32_t pairedLines = 0;  // detected lines with a partner
    // How closely the page's lines, carried by the transform, lie on the template's.
    LineAgreement agreement;
};

// Registers the detected lines of a width x height page of skew `skew` on `record`
// with the alignment `alignment` and the expected scale `expectedScale` (template
// dpi / page dpi), as scoring aligns them. Returns true with `out`
// set when found; false with `out` left as {found = false} when the sets cannot be
// aligned, nothing pairs, or memory runs out.
bool RegisterOnTemplate(const LineTemplate& record, const FrameLine* horizontal, int32_t horizontalCount,
                        const FrameLine* vertical, int32_t verticalCount, int32_t width, int32_t height, double skew,
                        MatchAlignment alignment, TemplateRegistration& out, double expectedScale = 1.0);
