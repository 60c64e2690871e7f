// Handwriting-like pen strokes for the quality corpus: connected cursive words
// along a baseline, block capitals and digits in boxes, and the straight strokes
// of handprint that cross rules.
#pragma once

#include <cstdint>

#include "corpus_page.h"

namespace quality {

// Small deterministic generator shared by the corpus drawing.
struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed * 2654435761u + 40503u) {}
    uint32_t Next() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    int32_t Range(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(Next() % static_cast<uint32_t>(hi - lo + 1)); }
    double Unit() { return static_cast<double>(Next() % 1000000u) / 1000000.0; }
    double Between(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    bool Chance(double p) { return Unit() < p; }
};

// A cursive word of `letters` letters from `x` on `baseline`, x-height `xh`
// pixels; loops of g, j, p, y reach below the baseline by about 0.8 xh and
// those of b, d, h, k, l above it by 1 xh. Returns the x after the word.
double CursiveWord(CPageBuilder& b, Rng& rng, double x, double baseline, double xh, int32_t letters, double pen);

// A handprinted capital or digit filling the box (x0, y0)-(x1, y1); `spill`
// makes it larger than the box by that share of its size, so its strokes cross
// the box sides.
void BlockChar(CPageBuilder& b, Rng& rng, double x0, double y0, double x1, double y1, double pen, double spill);

}  // namespace quality
