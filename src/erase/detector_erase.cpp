// The detector's erasure: after a detection that did not complete, the extractors
// are run again; then the plan's qualifying stretches are handed to the extractor
// of each line's direction, or, without a plan, every strong long line is erased
// whole. A detector erases once.
#include <algorithm>

#include "detect/frame_detector.h"
#include "erase/erase_geometry.h"
#include "erase/erase_qualify.h"
#include "erase/free_band_ink.h"
#include "erase/line_crossings.h"
#include "erase/ocr_erase_params.h"
#include "erase/stroke_repair.h"
#include "platform/try_alloc.h"

namespace {

// Planning caps every crossing and end tolerance at this many pixels.
constexpr int32_t kToleranceCap = 30;
// A stretch whose band is inked over less than this share is a broken rule.
constexpr double kBrokenInkedShare = 0.8;

}  // namespace

int32_t CFrameDetector::EraseLines() {
    if (detected == 0 && image != nullptr) {
        // Only the extractors run again: no parameters, skew or cleanup.
        (void)ExtractLines(false);
        detected = 1;
    }
    (void)EraseDetectedLines();
    return 0;
}

int32_t CFrameDetector::EraseDetectedLines() {
    // Keys beyond the usual erasure; all off unless the profile turns them on.
    const OcrEraseParams ocr = OcrEraseParamsFrom(settings);
    if (BuildErasePieces(kToleranceCap, ocr.ownCrossingEnds != 0) != 0) pieceCount = 0;
    // The count describes this call: a refused erasure clears no line.
    erasedLines = 0;
    if (linesErased == 1) return -1;
    const EraseQualifyRules rules = QualifyRulesFrom(ocr);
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
            StrokeRepairOptions repairOptions;
            repairOptions.strokeEndDepth = ocr.strokeEndDepth;
            repairOptions.slantedCornerStrokes = ocr.slantedCornerStrokes != 0;
            repairOptions.barsAlongRules = ocr.barsAlongRules != 0;
            std::vector<AlongSpan> crossings;  // of the line being erased, for its bars
            // The vertical lines that qualify for erasure: only they take bars away
            // from the horizontal rules they meet.
            std::vector<uint8_t> verticalQualified;
            if (repairOptions.barsAlongRules && TryResize(verticalQualified, vertical.lines.size())) {
                const int32_t held = std::min(vertical.lineCount, static_cast<int32_t>(vertical.lines.size()));
                for (int32_t n = 0; n < held; ++n) {
                    const FrameLine& l = vertical.lines[static_cast<size_t>(n)];
                    const LineTag tag = formTags.Of(vertical.direction, l);
                    verticalQualified[static_cast<size_t>(n)] = Qualifies(rules, tag, false, l, LinePiece{nH + n, {}, {}});
                }
            } else {
                repairOptions.barsAlongRules = false;  // off, or memory ran out: no bars
            }
            for (int32_t s = 0; s < count; ++s) {
                const LinePiece& piece = pieceList[static_cast<size_t>(s)];
                const int32_t e = piece.line;
                const bool isHorizontal = e < nH;
                CDirLine& ex = isHorizontal ? horizontal : vertical;
                const int32_t index = isHorizontal ? e : e - nH;
                if (index < 0 || index >= ex.lineCount) continue;
                const FrameLine& l = ex.lines[static_cast<size_t>(index)];
                // What qualifies and what is a character's stem (erase/erase_qualify.h).
                const LineTag tag = formTags.Of(ex.direction, l);
                if (!Qualifies(rules, tag, isHorizontal, l, piece)) continue;
                if (IsStem(rules, tag, isHorizontal, page, ex, l)) continue;
                // The stretch runs to the end of the unbroken run of this line's pieces.
                int32_t last = s;
                while (last + 1 < count && pieceList[static_cast<size_t>(last + 1)].line == e) ++last;
                const LinePiece stretch{e, piece.from, pieceList[static_cast<size_t>(last)].to};
                // Measured before erasure: only broken rules leave dots and dashes
                // between their pieces (on solid ones the band's ink is strokes').
                // Broken vertical "lines" are mostly columns of digits.
                const bool broken = ocr.clearFreeBandInk != 0 && isHorizontal &&
                                    BandInkedShare(page, l, stretch, isHorizontal) < kBrokenInkedShare;
                // Bars lie along horizontal rules only: along a vertical one the
                // stretches where a scanned rule runs a pixel thicker beside digits
                // were taken for bars. Without the crossing list (memory ran out) a
                // line takes no bars.
                StrokeRepairOptions lineOptions = repairOptions;
                lineOptions.barsAlongRules = repairOptions.barsAlongRules && isHorizontal;
                if (ocr.repairStrokes != 0 && lineOptions.barsAlongRules) {
                    lineOptions.barsAlongRules = CrossingSpans(l, isHorizontal, vertical, verticalQualified, crossings);
                    lineOptions.crossings = &crossings;
                }
                if (ocr.repairStrokes != 0)
                    (void)EraseLinePieceKeepingStrokes(ex, page, stretch, index, &repairRoom, lineOptions);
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
