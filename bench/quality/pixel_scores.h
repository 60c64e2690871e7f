// Pixel scores of a cleaned page against the drawing's masks. Each share counts
// only pixels that were black on the page the engine binarized, so it measures
// detection and erasure, not binarization:
//   rule pixels removed   rule ink with no text or pen ink on it, white after;
//   text pixels kept      text and pen ink off every rule, still black;
//   crossing kept         text and pen ink lying on a rule, still black.
#pragma once

#include <cstdint>

#include "corpus_page.h"
#include "image/image_data.h"

namespace quality {

struct PixelScore {
    int64_t ruleInk = 0, ruleGone = 0;
    int64_t roleInk[kRoleCount] = {}, roleGone[kRoleCount] = {};
    int64_t textInk = 0, textKept = 0;
    int64_t penInk = 0, penKept = 0;  // the handwritten part of the text counts
    int64_t crossInk = 0, crossKept = 0;
    // Black pixels outside every mask (noise) that the erasure cleared.
    int64_t otherInk = 0, otherGone = 0;
    // Pixels black on the cleaned page that were white on the binarized one.
    int64_t added = 0;

    void Add(const PixelScore& o);
};

// `before` is the binarized page, `after` the cleaned one (1 bit, page size).
PixelScore ScorePixels(const CorpusPage& page, const CImageData& before, const CImageData& after);

// The binarized page erased with the drawing's own masks: rule ink with no text
// or pen ink on it is cleared. Empty on allocation failure.
CRasterImage EraseWithMasks(const CorpusPage& page, const CImageData& before);

// 1 when pixel (x, y) of a 1-bit image is black.
inline int32_t Black(const CImageData& img, int32_t x, int32_t y) { return (img.rows[y][x >> 3] >> (7 - (x & 7))) & 1; }

}  // namespace quality
