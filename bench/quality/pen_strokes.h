// Handwriting-like pen strokes for the quality corpus: connected cursive words
// along a baseline, block capitals and digits in boxes, and the straight strokes
// of handprint that cross rules.
#pragma once

#include <cstdint>

#include "corpus_page.h"

namespace quality {

// A cursive word of `letters` letters from `x` on `baseline`, x-height `xh`
// pixels; loops of g, j, p, y reach below the baseline by about 0.8 xh and
// those of b, d, h, k, l above it by 1 xh. Returns the x after the word.
double CursiveWord(CPageBuilder& b, Rng& rng, double x, double baseline, double xh, int32_t letters, double pen);

// A handprinted capital or digit filling the box (x0, y0)-(x1, y1); `spill`
// makes it larger than the box by that share of its size, so its strokes cross
// the box sides.
void BlockChar(CPageBuilder& b, Rng& rng, double x0, double y0, double x1, double y1, double pen, double spill);

}  // namespace quality
