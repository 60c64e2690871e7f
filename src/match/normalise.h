// Line normalisation for matching: the detected lines are copied and their end
// points turned by the page skew about the page centre, so that they describe the
// page as if it had been scanned straight; then every stored template is scored
// against the copies and the first best one is reported.
#pragma once

#include <cstdint>
#include <vector>

#include "dirline/frame_line.h"
#include "match/line_template.h"
#include "match/score.h"

// Skews smaller than this in magnitude leave points unchanged.
constexpr double kMinTurnSkew = 1e-7;

// Width and height of the page's bounding box after turning by `skew`, from its
// four corners about the centre.
void RotatedSize(int32_t width, int32_t height, double skew, int32_t& rotatedWidth, int32_t& rotatedHeight);

// The turn of one page, computed once: everything RotatePoint needs except the
// point. A skew below kMinTurnSkew in magnitude, NaN or infinite turns nothing.
struct PageRotation {
    bool turns;
    double c;        // cos skew
    double s;        // sin skew
    double offsetX;  // (W'-1) div 2 - 0.5 (W-1) c + 0.5 (H-1) s
    double offsetY;  // (H'-1) div 2 - 0.5 ((H-1) c + (W-1) s)
};
PageRotation MakePageRotation(int32_t width, int32_t height, double skew);

// Turns (x, y) about the centre of a width x height page by `skew` and places the
// centre at the centre of the rotated size; results rounded (+0.5, truncated) and
// limited to the int32 range. Computes the rotated size for this one point.
void RotatePoint(int32_t x, int32_t y, double skew, int32_t width, int32_t height, int32_t& outX, int32_t& outY);
// The same with the page's turn computed beforehand; gives identical results.
void RotatePoint(const PageRotation& rotation, int32_t x, int32_t y, int32_t& outX, int32_t& outY);

// Fills the copies: each source line copied whole, then both end points turned.
// Horizontal lines first, then vertical ones, each in its own order. Returns 1, or
// 0 without touching the copies when `frameDetected` is 0 or a copy or its source
// is null while its count is not 0.
int32_t CopyRotatedLines(int32_t frameDetected, const PageRotation& rotation, const FrameLine* horizontal,
                         FrameLine* horizontalCopy, int32_t horizontalCount, const FrameLine* vertical,
                         FrameLine* verticalCopy, int32_t verticalCount);

// The score of every record of `templates`, in store order, into `scores` (the
// same scoring as MatchTemplates; empty for an empty store; all 0.0 without a
// frame or a detected corner). `expectedScales`, when given, holds per record the
// scale it is expected at relative to the page (template dpi / page dpi; records
// beyond its end, and values not above 0, take 1): the page's lines are multiplied
// by it before that record is aligned and paired. Returns 1, or 0 with `scores`
// empty when memory runs out.
int32_t ScoreEveryTemplate(const CTemplateStore& templates, int32_t frameDetected, const FrameLine* horizontal,
                           int32_t horizontalCount, const FrameLine* vertical, int32_t verticalCount, int32_t width,
                           int32_t height, double skew, std::vector<double>& scores,
                           MatchAlignment alignment = MatchAlignment::kReferenceCorner,
                           const std::vector<double>* expectedScales = nullptr);

// Scores every record of `templates`, in store order, against the detected line
// sets turned by `skew` (width x height: the working image). The first record with
// the highest score above 0.0 wins; *idOut receives its id and *scoreOut its score.
// When no record scores above 0.0 the first record's id is reported with 0.0, and
// -1 with 0.0 when the store is empty. With `frameDetected` 0 the line sets are not
// read and count as empty, so every record scores 0.0; a null set or a negative
// count counts as empty too. Null outputs are skipped.
// The line sets and the store are not changed. Returns 1, or 0 with -1 and 0.0
// reported when memory for the copies runs out.
int32_t MatchTemplates(const CTemplateStore& templates, int32_t frameDetected, const FrameLine* horizontal,
                       int32_t horizontalCount, const FrameLine* vertical, int32_t verticalCount, int32_t width,
                       int32_t height, double skew, int32_t* idOut, double* scoreOut,
                       MatchAlignment alignment = MatchAlignment::kReferenceCorner);
