// The detector's erasure rules: quality and length, then the tags of the form
// passes, then the stem test of short vertical lines.
#include "erase/erase_qualify.h"

#include <algorithm>

#include "erase/short_line_ends.h"

namespace {

// A horizontal stretch qualifies above this quality when the line reaches at
// least kMinHorizontalReach pixels beyond the stretch's start.
constexpr double kHorizontalQuality = 0.94;
constexpr int32_t kMinHorizontalReach = 80;
// A vertical line qualifies from this quality when it spans kMinVerticalSpan rows
// (or MinVerticalSpan); shorter ones are tested for stems.
constexpr double kVerticalQuality = 0.94;
constexpr int32_t kMinVerticalSpan = 200;

}  // namespace

EraseQualifyRules QualifyRulesFrom(const OcrEraseParams& ocr) {
    EraseQualifyRules r;
    r.horizontalQuality = ocr.minHorQuality > 0.0 ? ocr.minHorQuality : kHorizontalQuality;
    r.minVerticalSpan = ocr.minVerticalSpan > 0 ? ocr.minVerticalSpan : kMinVerticalSpan;
    r.checkBoxSides = ocr.eraseCheckBoxes != 0;
    r.combTicks = ocr.eraseCombTicks != 0;
    r.boxRowSides = ocr.eraseBoxRowSides != 0;
    return r;
}

bool Qualifies(const EraseQualifyRules& rules, const LineTag& tag, bool isHorizontal, const FrameLine& l,
               const LinePiece& piece) {
    // The sides of a found check box are erased whatever their length; the ticks
    // of a found comb whatever their quality (short strokes rate low), though
    // still only with a free end (IsStem).
    if (rules.checkBoxSides && tag.checkBoxSide != 0) return true;
    if (rules.combTicks && !isHorizontal && tag.combTick != 0) return true;
    if (isHorizontal) return l.quality > rules.horizontalQuality && int64_t{l.x2} - piece.from.x >= kMinHorizontalReach;
    return l.quality >= kVerticalQuality && int64_t{l.y2} - l.y1 >= rules.minVerticalSpan;
}

bool IsStem(const EraseQualifyRules& rules, const LineTag& tag, bool isHorizontal, const CRasterImage& page,
            const CDirLine& set, const FrameLine& l) {
    if (isHorizontal || (rules.checkBoxSides && tag.checkBoxSide != 0) || int64_t{l.y2} - l.y1 >= kMinVerticalSpan)
        return false;
    const int32_t held = std::min(set.lineCount, static_cast<int32_t>(set.lines.size()));
    // A side on its box row's pitch is no stem: the ink beyond its ends is that of
    // the letters written on the row's rules. A comb tick needs one free end only:
    // handwriting crosses the comb's rule beside the other. Either is still no
    // side or tick when a stroke runs on along it across the rule.
    if (rules.boxRowSides && tag.boxRowSide != 0) return StrokeRunsOnPastAnEnd(page, l, set.lines.data(), held);
    if (rules.combTicks && tag.combTick != 0)
        return StrokeRunsOnPastAnEnd(page, l, set.lines.data(), held) ||
               !(VerticalLineEndFree(page, l, true) || VerticalLineEndFree(page, l, false));
    return !IsShortBoxSide(page, l, set.lines.data(), held);
}
