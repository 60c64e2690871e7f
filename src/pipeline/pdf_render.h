// Pages of a PDF that are not one scanned image (vector forms, several images,
// text), rendered with poppler at a chosen resolution, colour as 24 bits and
// pages without colour as 8-bit gray. Poppler's messages are kept off stderr.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "quillet/pipeline.hpp"

namespace quillet {

class PdfRenderer {
public:
    PdfRenderer();
    ~PdfRenderer();
    PdfRenderer(const PdfRenderer&) = delete;
    PdfRenderer& operator=(const PdfRenderer&) = delete;

    // Renders page `index` (0 = first) of the file's bytes, which must stay alive
    // while the renderer is used; the document is parsed on the first call.
    // Returns kOk; kPageTooLarge when the page at `dpi` has more than maxPixels
    // (checked before rendering, 0 or less: no limit); kFileError otherwise. Each
    // failure with a reason.
    Status Render(const std::string& bytes, int32_t index, int32_t dpi, int64_t maxPixels, PageImage& page,
                  std::string& reason);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace quillet
