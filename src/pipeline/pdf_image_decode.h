// One image of a PDF page to page pixels, at the image's own size: CCITT fax,
// JBIG2 and JPEG streams through their decoders, and plain samples (after the
// general filters such as Flate) copied, 1-bit, gray or RGB. The image's Decode
// array and the fax stream's BlackIs1 are applied, so a set bit of a 1-bit page
// is a pixel that the page shows black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/pdf_ccitt.h"
#include "quillet/pipeline.hpp"

namespace quillet {

enum class PdfImageCoding { kSamples, kCcitt, kJbig2, kDct };

// What the image dictionary says about its pixels.
struct PdfImageInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerComponent = 8;  // 1 or 8
    int32_t components = 1;        // 1 (gray, or a stencil mask) or 3 (RGB)
    bool invert = false;           // the Decode array maps samples high to low
    PdfImageCoding coding = PdfImageCoding::kSamples;
    CcittParams ccitt;
    std::vector<uint8_t> jbig2Globals;
};

// Decodes the image's bytes (the samples for kSamples, the coded stream for the
// others) into `page` (1, 8 or 24 bits; no resolution). Returns false with a
// reason for bytes that do not decode to the image's size and kind.
bool DecodePdfImage(const PdfImageInfo& info, const uint8_t* data, size_t size, PageImage& page,
                    std::string& reason);

}  // namespace quillet
