// The frame detector: reads the detection parameters, runs one line extractor per
// direction over the page rectangle, estimates the skew from the found lines,
// drops lines far off it, joins split lines against the other direction, runs
// the form passes (src/forms) around that cleanup, and holds the state of line
// erasure.
#pragma once

#include <cstdint>
#include <vector>

#include "detect/detect_params.h"
#include "detect/form_hooks.h"
#include "detect/line_geometry.h"
#include "detect/line_piece.h"
#include "detect/ocr_detect_params.h"
#include "dirline/dir_line.h"
#include "dirline/dir_line_params.h"
#include "dirline/frame_line.h"
#include "image/image_data.h"
#include "platform/object_base.h"
#include "platform/result_code.h"

class CTaskPool;

// The answers of CFrameDetector::Detect, under the names its callers know them by.
constexpr ResultCode kDetectDone = ResultCode::kOk;
constexpr ResultCode kDetectNoPixels = ResultCode::kNoPixels;
constexpr ResultCode kDetectExtractionFailed = ResultCode::kExtractionFailed;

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
    [[nodiscard]] ResultCode Detect(CRasterImage& page, int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Reads the profile into `params` and hands the block to both extractors.
    void PrepareExtractors();
    // Runs both extractors over `area` of `image`, the horizontal one first, and
    // clears the form tags, whose candidates the extraction renumbers. With
    // `stopOnFailure` a failed horizontal extraction leaves the vertical one unrun.
    // Returns kOk when both extractions succeeded, else the horizontal failure or
    // then the vertical one.
    ResultCode ExtractLines(bool stopOnFailure);
    // ExtractLines with both directions at once on `pool`, to the same lines.
    ResultCode ExtractLinesAtOnce(bool stopOnFailure);
    // Reads the settings record once from the profile named by `profileSource`
    // (or takes the record it carries) and fills `params` from it.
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

    // With several threads the two directions and the strips of each are
    // extracted on it. Not owned; null: one thread, as the exports run.
    CTaskPool* pool = nullptr;

    // Where ReadParameters looks; the default is the profile file found by ProfilePath().
    ProfileSource profileSource;
    // Every key as ReadParameters last read it, once per detection: detection,
    // the form passes, erasure, matching and the engine read it here.
    ProfileSettings settings = DefaultSettings();

    // ---- detection beyond the defaults (detect/ocr_detect_params.h) ----
    // Hands the keys to both extractors: the scaled parameter block and the
    // extraction options. With the keys off the block is handed over unchanged.
    void ApplyOcrDetectParams();

    // ---- form passes (src/forms) ----
    // What the passes found the lines to be (check-box sides, comb ticks, box-row
    // sides), for the passes after them and for erasure.
    LineTags formTags;
    // Runs the form passes of `stage` in their listed order, each when its key is
    // on. Defined by the pass list (src/forms/form_passes.cpp).
    void RunFormPasses(FormStage stage);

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
