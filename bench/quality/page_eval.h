// Everything measured on one corpus page: for each variant the line, pixel, skew,
// time and OCR scores, and the OCR of the unerased and the mask-erased page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corpus_page.h"
#include "line_scores.h"
#include "ocr_scores.h"
#include "page_run.h"
#include "pixel_scores.h"

namespace quality {

struct VariantResult {
    LineScore lines;
    PixelScore pixels;
    OcrScore ocr;
    double skewError = 0.0;  // degrees, absolute
    double ms = 0.0;
    int32_t detected = 0;
};

struct PageResult {
    std::string name;
    int32_t dpi = 0, bits = 0;
    double skewDegrees = 0.0;
    std::vector<VariantResult> variants;
    OcrScore unerased, masked;  // references, the same for every variant
    bool ocrDone = false;
    std::string error;  // why the OCR part is missing, if it is
};

struct EvalOptions {
    std::string profilePath = "/dev/null";
    bool ocr = true;
    std::string scratch = "/tmp";  // where sheets for tesseract go
    std::string dumpDir;           // when set, images of the page and each variant's result
    // Engine runs per variant for the time; the least is kept. Runs after the first
    // go through the variants in turned order, so no variant always runs first.
    int32_t timingRuns = 3;
};

PageResult EvaluatePage(const CorpusPage& page, const std::vector<Variant>& variants, const EvalOptions& options);
// The same for a page whose image was made apart from RenderPage (the held-out family).
PageResult EvaluatePage(const CorpusPage& page, const CRasterImage& raster, const std::vector<Variant>& variants,
                        const EvalOptions& options);

// Writes a picture of a variant's result: black text kept, blue text lost,
// light gray rule ink removed, red rule ink left, orange crossing ink lost,
// purple ink the cleaned page has where the binarized page had none, green the
// found lines.
// `binarized` is the page before detection.
bool WriteResultPicture(const CorpusPage& page, const CImageData& binarized, const EngineRun& run, const std::string& path);

}  // namespace quality
