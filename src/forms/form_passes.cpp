// The pass list: every form pass, in the order the detector runs them, each with
// the stage of the detection flow it belongs to and the key that turns it on. A
// new pass is a file of its own in src/forms and one entry here.
#include <algorithm>
#include <cstdint>

#include "detect/frame_detector.h"
#include "forms/box_groups.h"
#include "forms/box_row_pitch.h"
#include "forms/broken_rule_extend.h"
#include "forms/check_boxes.h"
#include "forms/comb_ticks.h"
#include "forms/form_page.h"
#include "forms/glyph_stack_lines.h"
#include "forms/ratio_side_rows.h"
#include "forms/short_line_anchor.h"

namespace {

void RunCheckBoxes(FormPage& f) {
    const OcrDetectParams& ocr = f.ocr;
    const int32_t minSide = ocr.Scaled(kCheckBoxMinSide);
    const int32_t maxSide = ocr.Scaled(ocr.checkBoxSide);
    const int32_t maxWidth = std::min(f.params.maxLineWidth, ocr.Scaled(kCheckBoxMaxWidth));
    const bool marked = ocr.markedCheckBoxes != 0;
    // Binarization thickens thin sides by the same pixels at every resolution:
    // at low ones, larger boxes may have sides up to the floor's width.
    const int32_t thickWidth = std::max(maxWidth, std::min(f.params.maxLineWidth, ocr.checkBoxWidthFloor));
    AddCheckBoxSides(f, minSide, maxSide, maxWidth, marked, thickWidth);
}

// Cells of groups of boxes take the limits of check boxes.
void RunBoxGroups(FormPage& f) {
    const OcrDetectParams& ocr = f.ocr;
    const int32_t maxWidth = std::min(f.params.maxLineWidth, ocr.Scaled(kCheckBoxMaxWidth));
    const int32_t thickWidth = std::max(maxWidth, std::min(f.params.maxLineWidth, ocr.checkBoxWidthFloor));
    AddBoxGroupSides(f, ocr.boxGroupCells, ocr.Scaled(kCheckBoxMinSide), ocr.Scaled(ocr.checkBoxSide), thickWidth);
}

// The ends of framed fields: frames at least a check box's least side tall, sides
// within the check-box width limits.
void RunFrameSides(FormPage& f) {
    const OcrDetectParams& ocr = f.ocr;
    const int32_t maxWidth = std::min(f.params.maxLineWidth, ocr.Scaled(kCheckBoxMaxWidth));
    const int32_t thickWidth = std::max(maxWidth, std::min(f.params.maxLineWidth, ocr.checkBoxWidthFloor));
    AddFrameSides(f, ocr.Scaled(kCheckBoxMinSide), ocr.Scaled(ocr.frameSideHeight), thickWidth);
}

struct FormPass {
    FormStage stage;
    bool (*on)(const OcrDetectParams& ocr);
    void (*run)(FormPage& f);
};

// Later passes read what earlier ones left: KeepRatioLinesOnBoxRows the box-row
// tags of DropOffPitchBoxStrokes; check boxes come last, after the lines that the
// anchors drop are gone.
const FormPass kFormPasses[] = {
    {FormStage::kBeforeCleanup,  //
     [](const OcrDetectParams& o) { return o.shortLineWidthRatio > 0; }, [](FormPage& f) { DropFreeRatioLines(f); }},
    {FormStage::kAfterCleanup,  //
     [](const OcrDetectParams& o) { return o.glyphStackLines != 0; }, DropGlyphStackLines},
    {FormStage::kAfterCleanup,  //
     [](const OcrDetectParams& o) { return o.anchorVerLinesBelow > 0; },
     [](FormPage& f) { KeepAnchoredShortVerticals(f, f.ocr.Scaled(f.ocr.anchorVerLinesBelow)); }},
    {FormStage::kAfterCleanup,  //
     [](const OcrDetectParams& o) { return o.boxPitchBelow > 0; },
     [](FormPage& f) { DropOffPitchBoxStrokes(f, f.ocr.Scaled(f.ocr.boxPitchBelow)); }},
    {FormStage::kAfterCleanup,  //
     [](const OcrDetectParams& o) { return o.shortLineWidthRatio > 0; },
     [](FormPage& f) { KeepRatioLinesOnBoxRows(f); }},
    {FormStage::kAfterCleanup,  //
     [](const OcrDetectParams& o) { return o.combTickLength > 0; },
     [](FormPage& f) { AddCombTicks(f, f.ocr.Scaled(f.ocr.combTickLength), f.ocr.combPitchCover != 0); }},
    {FormStage::kAfterCleanup,  //
     [](const OcrDetectParams& o) { return o.brokenRuleSpan > 0; },
     [](FormPage& f) { ExtendBrokenRules(f, f.ocr.Scaled(f.ocr.brokenRuleSpan), f.ocr.Scaled(kBrokenRuleMaxWidth)); }},
    {FormStage::kAfterCleanup,  //
     [](const OcrDetectParams& o) { return o.anchorHorLinesBelow > 0; },
     [](FormPage& f) { KeepAnchoredShortHorizontals(f, f.ocr.Scaled(f.ocr.anchorHorLinesBelow)); }},
    {FormStage::kAfterCleanup,  //
     [](const OcrDetectParams& o) { return o.checkBoxSide > 0; }, RunCheckBoxes},
    {FormStage::kAfterCleanup,  //
     [](const OcrDetectParams& o) { return o.checkBoxSide > 0 && o.boxGroupCells >= 2; }, RunBoxGroups},
    {FormStage::kAfterCleanup,  //
     [](const OcrDetectParams& o) { return o.frameSideHeight > 0; }, RunFrameSides},
};

}  // namespace

void CFrameDetector::RunFormPasses(FormStage stage) {
    FormPage f{horizontal, vertical, image, formTags, settings, params};
    for (const FormPass& pass : kFormPasses)
        if (pass.stage == stage && pass.on(settings)) pass.run(f);
}
