// The frame detector: reads the detection parameters, runs one line extractor per
// direction over the page rectangle, estimates the skew from the found lines,
// drops lines far off it, joins split lines against the other direction, and
// holds the state of line erasure.
#pragma once

#include <cstdint>
#include <vector>

#include "detect/detect_params.h"
#include "detect/line_geometry.h"
#include "detect/line_piece.h"
#include "detect/ocr_detect_params.h"
#include "dirline/dir_line.h"
#include "dirline/dir_line_params.h"
#include "dirline/frame_line.h"
#include "image/image_data.h"
#include "platform/object_base.h"

// Strips holding more runs than this per 1000 pixels give no lines
// (DirLineOptions::denseStripRuns); 0 or missing: off.
inline constexpr const char* kDenseStripRunsKey = "DenseStripRuns";

// Results of CFrameDetector::Detect.
constexpr int32_t kDetectDone = 0;
constexpr int32_t kDetectNoPixels = 514;
constexpr int32_t kDetectExtractionFailed = 18;

class CFrameDetector : public CObjectBase {
public:
    CFrameDetector();
    // Releases the erasure plan and clears both extractors.
    ~CFrameDetector() override;
    CFrameDetector(const CFrameDetector&) = delete;
    CFrameDetector& operator=(const CFrameDetector&) = delete;

    // ---- detection flow ----
    // Finds the frame inside the inclusive rectangle of a 1-bit page; the page is
    // not owned and must outlive the detector's use of it. Returns kDetectDone,
    // kDetectNoPixels (nothing changed) or kDetectExtractionFailed.
    [[nodiscard]] int32_t Detect(CRasterImage& page, int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Reads the profile into `params` and hands the block to both extractors.
    void PrepareExtractors();
    // Fills `params` from the profile named by `profileSource`.
    void ReadParameters();
    // Copies both line sets, horizontal first, into `out` (replaced). Returns the
    // total count, or -1 (out empty) when both sets are empty or memory runs out.
    int32_t AllLines(std::vector<FrameLine>& out) const;

    // ---- skew ----
    // Length-weighted mean line angle over every line; sets `skew`, `skewValid`
    // and the offSkew marks. Without voters the skew is 0.0.
    double EstimateSkew();
    // The same from long lines of quality above 0.9 only. With PageSkewFallback,
    // a page without such voters takes the estimate from lines of quality above
    // 0.9 of any length (character boxes, short rules).
    double EstimatePageSkew();

    // ---- cross-direction cleanup ----
    // Joins the pieces of a split line in each set when no more than two lines of
    // the other direction cross the gap. Always returns 0.
    int32_t CleanCrossLines(int32_t joinLength);

    // ---- erasure (defined by the erasure code in src/erase) ----
    // Reruns the extractors when the last detection did not complete, then erases
    // the detected lines from `image`. Always returns 0.
    int32_t EraseLines();
    // Plans the erasure and erases once per detector. Returns 0 after erasing,
    // -1 when this detector has already erased.
    int32_t EraseDetectedLines();
    // Cuts every line into pieces between its nodes into `pieceList`. Returns 0
    // when the plan holds a piece, -1 otherwise (plan empty).
    // With `ownCrossingEnds`, an end is cut back only to a crossing of its own line,
    // not to one of two other lines that meet near it.
    int32_t BuildErasePieces(int32_t toleranceCap, bool ownCrossingEnds = false);

    // ---- state, in the documented order ----
    CRasterImage* image = nullptr;  // not owned
    int32_t area[4] = {0, 0, 0, 0};
    CDirLine horizontal;  // direction 1
    CDirLine vertical;    // direction 0
    DirLineParams params{};
    int32_t pieceCount = 0;
    std::vector<LinePiece> pieceList;
    int32_t detected = 0;
    int32_t linesErased = 0;
    int32_t skewValid = 0;
    double skew = 0.0;

    // Where ReadParameters looks; the default is the profile file found by ProfilePath().
    ProfileSource profileSource;
    // The profile as ReadParameters last loaded it, for keys read beyond `params`.
    CProfileFile loadedProfile;

    // ---- detection beyond the defaults (detect/ocr_detect_params.h) ----
    // The keys as ReadParameters last read them; all off without them.
    OcrDetectParams ocrParams;
    // Hands the keys to both extractors: the scaled parameter block and the
    // extraction options. With the keys off the block is handed over unchanged.
    void ApplyOcrDetectParams();
    // Drops the vertical lines shorter than `span` that do not end on horizontal
    // lines at both ends (pen strokes crossing a rule) and that no other vertical
    // line continues (the dashes of a dashed rule).
    void KeepAnchoredShortVerticals(int32_t span);
    // Drops the vertical lines shorter than `span` between two horizontal lines
    // that lie off the pitch of the other lines between the same two (pen strokes
    // in a row of character boxes; detect/box_row_pitch.cpp).
    void DropOffPitchBoxStrokes(int32_t span);
    // Drops the vertical lines that only ShortLineWidthRatio let in (shorter than
    // 10 widths) unless they are sides of a row of boxes on its pitch, no wider
    // than the row's other sides (detect/ratio_side_rows.cpp).
    void KeepRatioLinesOnBoxRows();
    // Drops those lines at once when an end lies on no horizontal line, before the
    // cleanup joins one of them (a pen stroke beyond a rule) to a box side.
    void DropFreeRatioLines();
    // The candidates of the vertical lines DropOffPitchBoxStrokes found on their
    // row's pitch (sides of character boxes), sorted; emptied by each detection.
    std::vector<int32_t> boxRowSides;
    // True when vertical `line` is such a side.
    bool IsBoxRowSide(const FrameLine& line) const;
    // The same for horizontal lines: the bars of handprinted letters in a box.
    void KeepAnchoredShortHorizontals(int32_t span);
    // Adds the ticks of comb fields, from `minLength` long, as vertical lines: short
    // chain items of equal length touching a horizontal line at a regular pitch.
    // With `gapPitch` the ticks must cover the line at the comb's own pitch.
    void AddCombTicks(int32_t minLength, bool gapPitch = false);
    // The candidates of the vertical lines AddCombTicks added, sorted; emptied by
    // each detection.
    std::vector<int32_t> combTicks;
    // True when vertical `line` is such a tick.
    bool IsCombTick(const FrameLine& line) const;
    // Follows the broken (dashed, dotted) horizontal lines up to `maxWidth` wide on
    // along their fit through text lying on them, up to `maxDirty` pixels without
    // a clear piece of the rule (detect/broken_rule_extend.cpp).
    void ExtendBrokenRules(int32_t maxDirty, int32_t maxWidth);
    // Adds the sides of check boxes, closed rectangles of four straight chain items
    // from `minSide` to `maxSide` long and at most `maxWidth` wide, as lines
    // (detect/check_boxes.cpp).
    // With `marked`, boxes whose sides a tick or cross drawn through the corners
    // cuts short are found too (their sides are checked against the page's ink).
    // Sides up to `thickWidth` (at least maxWidth) make boxes from kThickBoxSideFactor
    // halves of minSide on.
    void AddCheckBoxSides(int32_t minSide, int32_t maxSide, int32_t maxWidth, bool marked = false,
                          int32_t thickWidth = 0);
    // The candidates of the lines AddCheckBoxSides took for check-box sides, of the
    // vertical [0] and horizontal [1] set, sorted; emptied by each detection.
    // Candidates keep their indices once the sides are added.
    std::vector<int32_t> checkBoxSides[2];
    // True when `line` of the set of `direction` (1 horizontal) is such a side.
    bool IsCheckBoxSide(int32_t direction, const FrameLine& line) const;

    // ---- helpers of the erasure code (add below) ----
    // Number of lines the last EraseDetectedLines cleared (stretches handed to
    // EraseLinePiece, or lines erased whole; 0 when it refused), read by reports.
    int32_t erasedLines = 0;

private:
    // Which lines vote in a skew estimate.
    enum class SkewVote { kEveryLine, kLongClean, kClean };
    // Shared body of the estimators. Sets `skewFromVoters` to whether any line voted.
    double EstimateSkewWith(SkewVote vote);
    bool skewFromVoters = false;
    // One direction of the cleanup over `own`, with `other` as the crossing lines.
    void CleanDirection(CDirLine& own, const CDirLine& other, int32_t joinLength);
};
