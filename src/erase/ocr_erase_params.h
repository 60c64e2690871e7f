// What erasure for OCR makes of its keys in the settings record that the
// detector read at its last detection (rows of the key table). Every key is off
// by default, so that without them erasure behaves as it always has; the "ocr"
// preset turns them on.
#pragma once

#include <cstdint>

#include "settings/profile_settings.h"

struct OcrEraseParams {
    // 1: after each stretch is erased, strokes crossing the rule are joined through
    // its band, pieces of the rule left on them are cleared, and pixels of strokes
    // touching the rule that were cleared outside its band come back.
    int32_t repairStrokes = 0;
    // Least span in rows of a vertical line that erasure removes (box sides, comb
    // ticks), already scaled to the page's resolution; 0 keeps the usual 200 rows.
    int32_t minVerticalSpan = 0;
    // Quality above which a horizontal line is erased, in place of 0.94; 0 keeps
    // 0.94. Rules with text sitting on them rate lower, and stroke repair keeps
    // that text. Vertical lines keep their threshold: columns of digits rate low.
    double minHorQuality = 0.0;
    // 1: the page handed back after erasure is the page as binarized less the
    // erased pixels: gaps that detection bridged in the working image go white
    // again (the engine keeps a copy of the binarized page for it).
    int32_t clearBridgedGaps = 0;
    // 1: after each stretch of a broken (dashed or dotted) horizontal rule is erased, ink left
    // inside its band that touches nothing beyond it (the dots and dashes between
    // the line's pieces, under and beside text lying on it) is cleared too.
    int32_t clearFreeBandInk = 0;
    // 1: the sides of the check boxes that detection found (CheckBoxSide) are
    // erased whatever their length: a box's horizontal sides need not reach the
    // usual 80 pixels, and its vertical sides end on its horizontal ones, whose
    // corners are no ink of a character.
    int32_t eraseCheckBoxes = 0;
    // 1: a short vertical line that detection found on the pitch of its row of
    // character boxes (BoxPitchBelow) is erased without the free-end test: ink
    // beyond its ends is that of letters on the row's rules, not of a character
    // it is the stem of. A stroke running on along it across a rule still keeps it.
    int32_t eraseBoxRowSides = 0;
    // 1: the comb ticks that detection found (CombTickLength) are erased whatever
    // their quality (short strokes rate below 0.94) when one end is free (the
    // free-end test of short vertical lines at one end: handwriting crosses the
    // comb's rule beside the other) and no stroke runs on along them across it.
    int32_t eraseCombTicks = 0;
    // 1: planning cuts a line's end back only to a crossing of that line: the
    // corner of a small box near the end of a rule, two other lines meeting
    // there, no longer takes the rule's end away (and with it every piece of a
    // rule that no line crosses).
    int32_t ownCrossingEnds = 0;
    // > 0: on a gray or colour page, pixels erasure cleared that are at least this
    // many levels darker (in gray or in a colour channel) than the rule's ink
    // around them are put back when they join ink left on the page (the engine
    // keeps the page as scanned for it); 0: off.
    int32_t offToneInkMargin = 0;
    // > 0: with repairStrokes, a stroke that ends on the rule from one side keeps
    // its cells over this percent of the band (from its side) instead of half.
    // The engine sets it to 0 on pages whose tones offToneInkMargin reads.
    int32_t strokeEndDepth = 0;
    // 1: with repairStrokes, a slanted stroke ending on a horizontal rule at its
    // very end (a tick or cross through a box's corner) keeps its end in the band.
    int32_t slantedCornerStrokes = 0;
    // 1: with repairStrokes, the bar of a letter lying along a rule inside its
    // band keeps its cells there (erase/stroke_bars.h).
    int32_t barsAlongRules = 0;
};

// The erasure keys of `settings`. "MinVerEraseSpan" is given in rows at 300 dpi
// and scaled by "PageDpi" / 300; "HorEraseQuality" is given in thousandths (900:
// 0.9), 0 keeps 0.94. The key table holds both to their ranges (a negative span,
// a quality above 1000: 0).
OcrEraseParams OcrEraseParamsFrom(const ProfileSettings& settings);
