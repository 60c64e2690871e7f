// The detector's erasure: after a detection that did not complete, the extractors
// are run again; then the plan's qualifying stretches are handed to the extractor
// of each line's direction, or, without a plan, every strong long line is erased
// whole. A detector erases once.
#include <algorithm>

#include "detect/frame_detector.h"
#include "erase/erase_geometry.h"
#include "erase/free_band_ink.h"
#include "erase/ocr_erase_params.h"
#include "erase/short_line_ends.h"
#include "erase/stroke_repair.h"

namespace {

// Planning caps every crossing and end tolerance at this many pixels.
constexpr int32_t kToleranceCap = 30;
// A horizontal stretch qualifies above this quality when the line reaches at
// least kMinHorizontalReach pixels beyond the stretch's start.
constexpr double kHorizontalQuality = 0.94;
constexpr int32_t kMinHorizontalReach = 80;
// A vertical line qualifies from this quality when it spans kMinVerticalSpan rows.
constexpr double kVerticalQuality = 0.94;
constexpr int32_t kMinVerticalSpan = 200;
// A stretch whose band is inked over less than this share is a broken rule.
constexpr double kBrokenInkedShare = 0.8;

}  // namespace

int32_t CFrameDetector::EraseLines() {
    if (detected == 0 && image != nullptr) {
        // Only the extractors run again: no parameters, skew or cleanup.
        (void)horizontal.Detect(*image, area[0], area[1], area[2], area[3]);
        (void)vertical.Detect(*image, area[0], area[1], area[2], area[3]);
        checkBoxSides[0].clear();
        checkBoxSides[1].clear();
        boxRowSides.clear();
        combTicks.clear();
        detected = 1;
    }
    (void)EraseDetectedLines();
    return 0;
}

int32_t CFrameDetector::EraseDetectedLines() {
    // Keys beyond the usual erasure; all off unless the profile turns them on.
    const OcrEraseParams ocr = OcrEraseParamsFromProfile(loadedProfile);
    if (BuildErasePieces(kToleranceCap, ocr.ownCrossingEnds != 0) != 0) pieceCount = 0;
    // The count describes this call: a refused erasure clears no line.
    erasedLines = 0;
    if (linesErased == 1) return -1;
    const int32_t minVerticalSpan = ocr.minVerticalSpan > 0 ? ocr.minVerticalSpan : kMinVerticalSpan;
    const double horizontalQuality = ocr.minHorQuality > 0.0 ? ocr.minHorQuality : kHorizontalQuality;
    // Without a page there is nothing to paint; the detector still counts as erased.
    if (image != nullptr && image->HasPixels()) {
        CRasterImage& page = *image;
        if (pieceCount == 0) {
            int32_t h = 0;
            int32_t v = 0;
            (void)EraseWholeLines(horizontal, page, &h);
            (void)EraseWholeLines(vertical, page, &v);
            erasedLines = h + v;
        } else {
            const int32_t nH = std::max(horizontal.lineCount, 0);
            const int32_t count = std::min(pieceCount, static_cast<int32_t>(pieceList.size()));
            RepairCells repairRoom;  // stroke repair's cells, reused from line to line
            for (int32_t s = 0; s < count; ++s) {
                const LinePiece& piece = pieceList[static_cast<size_t>(s)];
                const int32_t e = piece.line;
                const bool isHorizontal = e < nH;
                CDirLine& ex = isHorizontal ? horizontal : vertical;
                const int32_t index = isHorizontal ? e : e - nH;
                if (index < 0 || index >= ex.lineCount) continue;
                const FrameLine& l = ex.lines[static_cast<size_t>(index)];
                // The sides of a found check box are erased whatever their length;
                // the ticks of a found comb whatever their quality (short strokes
                // rate low), though still only with a free end.
                const bool checkBoxSide = ocr.eraseCheckBoxes != 0 && IsCheckBoxSide(ex.direction, l);
                const bool combTick = ocr.eraseCombTicks != 0 && !isHorizontal && IsCombTick(l);
                const bool qualifies =
                    checkBoxSide || combTick ||
                    (isHorizontal ? (l.quality > horizontalQuality && int64_t{l.x2} - piece.from.x >= kMinHorizontalReach)
                                  : (l.quality >= kVerticalQuality && int64_t{l.y2} - l.y1 >= minVerticalSpan));
                if (!qualifies) continue;
                // A vertical line shorter than usual is erased only as a box side or
                // comb tick, not as the stem of a character.
                // A side on its box row's pitch is no stem: the ink beyond its ends
                // is that of the letters written on the row's rules. A comb tick
                // needs one free end only: handwriting crosses the comb's rule
                // beside the other. Either is still no side or tick when a stroke
                // runs on along it across the rule.
                const int32_t held = std::min(ex.lineCount, static_cast<int32_t>(ex.lines.size()));
                const bool rowSide = ocr.eraseBoxRowSides != 0 && !isHorizontal && IsBoxRowSide(l);
                if (!isHorizontal && !checkBoxSide && int64_t{l.y2} - l.y1 < kMinVerticalSpan) {
                    const bool runsOn = (rowSide || combTick) && StrokeRunsOnPastAnEnd(page, l, ex.lines.data(), held);
                    const bool stem =
                        rowSide    ? runsOn
                        : combTick ? runsOn || !(VerticalLineEndFree(page, l, true) || VerticalLineEndFree(page, l, false))
                                   : !IsShortBoxSide(page, l, ex.lines.data(), held);
                    if (stem) continue;
                }
                // The stretch runs to the end of the unbroken run of this line's pieces.
                int32_t last = s;
                while (last + 1 < count && pieceList[static_cast<size_t>(last + 1)].line == e) ++last;
                const LinePiece stretch{e, piece.from, pieceList[static_cast<size_t>(last)].to};
                // Measured before erasure: only broken rules leave dots and dashes
                // between their pieces (on solid ones the band's ink is strokes').
                // Broken vertical "lines" are mostly columns of digits.
                const bool broken = ocr.clearFreeBandInk != 0 && isHorizontal &&
                                    BandInkedShare(page, l, stretch, isHorizontal) < kBrokenInkedShare;
                if (ocr.repairStrokes != 0)
                    (void)EraseLinePieceKeepingStrokes(ex, page, stretch, index, &repairRoom);
                else
                    (void)EraseLinePiece(ex, page, stretch, index, 1);
                if (broken) (void)ClearFreeBandInk(page, l, stretch, isHorizontal);
                ++erasedLines;
                s = last;
            }
        }
    }
    linesErased = 1;
    return 0;
}
