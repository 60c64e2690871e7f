// Pages and template files shared by the pipeline tests.
#pragma once

#include <cstring>
#include <string>

#include "engine/line_engine.h"
#include "fixtures/page_drawing.h"
#include "match/line_template.h"
#include "match/template_builder.h"
#include "pipeline/page_convert.h"
#include "quillet/pipeline.hpp"

namespace pipeline_test {

inline quillet::PageImage ToPage(const CImageData& img, int32_t dpi = 300) {
    quillet::PageImage page;
    (void)quillet::CopyFromRaster(img, page, dpi);
    return page;
}

// A 24-bit page of a drawn form: ruling lines in `line` ink, other ink black.
inline quillet::PageImage ColourPage(const fixtures::Page& p, uint8_t r, uint8_t g, uint8_t b) {
    quillet::PageImage page;
    if (!page.Allocate(p.width, p.height, 24, 300)) return page;
    for (int32_t y = 0; y < p.height; ++y) {
        uint8_t* row = page.Row(y);
        for (int32_t x = 0; x < p.width; ++x) {
            const uint8_t label = p.At(x, y);
            if (label == fixtures::kLineInk) {
                row[3 * x] = b;
                row[3 * x + 1] = g;
                row[3 * x + 2] = r;
            } else if (label == fixtures::kTextInk) {
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 20;
            }
        }
    }
    return page;
}

// Appends a template record with identifier `id` made from the lines an engine
// finds on `img`. Returns false when nothing was found or written.
inline bool AppendTemplate(const CRasterImage& img, int32_t id, const std::string& path, bool append) {
    CLineEngine engine;
    if (engine.LoadLineTemplate("/dev/null") == 0) return false;
    if (engine.DetectFrame(img.rows, img.width, img.height, img.bitCount, 0, 0, img.width - 1, img.height - 1) == 0)
        return false;
    const DetectedPage p = engine.Detected();
    LineTemplate record{};
    if (BuildTemplateRecord(id, p.horizontal.lines, p.horizontal.count, p.vertical.lines, p.vertical.count, p.width,
                            p.height, p.skew, record, nullptr, nullptr) != kBuildDone)
        return false;
    return WriteTemplateRecord(path, record, append) == kTemplateWriteDone;
}

// The small form layout and another one: a 2 x 2 table in the top left corner.
inline fixtures::FormLayout OtherLayout() {
    fixtures::FormLayout f = fixtures::SmallFormLayout();
    f.seed = 99;
    f.right = 700;
    f.bottom = 400;
    f.rows = 2;
    f.cols = 2;
    return f;
}

}  // namespace pipeline_test
