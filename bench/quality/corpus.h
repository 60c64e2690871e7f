// The quality corpus: form pages drawn in code at 150, 200 and 300 dpi, at 1, 8
// and 24 bits, turned by up to 3 degrees, with ruled tables, character boxes,
// comb fields, underlines, dashed and dotted rules, check boxes, printed text on
// and across rules, handwriting in and across boxes, and noise.
#pragma once

#include <cstdint>
#include <string>

#include "corpus_page.h"

namespace quality {

// Layouts of corpus pages.
enum class Layout : int32_t { kTable = 0, kHandprint = 1, kFields = 2, kStatement = 3, kSmallBoxes = 4 };
// The layouts that the first 36 pages cycle through; the small-box pages follow them.
constexpr int32_t kLayoutCount = 4;

struct PageRecipe {
    Layout layout = Layout::kTable;
    int32_t dpi = 300;
    int32_t bits = 8;
    double skewDegrees = 0.0;
    uint32_t seed = 1;
    // Size in 300-dpi pixels; the full pages are half an A4 sheet, landscape.
    int32_t width300 = 2480;
    int32_t height300 = 1754;
};

// Changes whenever the drawing changes, so that tables of different corpora are
// never compared; printed in the bench's header.
constexpr int32_t kCorpusVersion = 4;

// Number of pages of the full corpus.
int32_t CorpusSize();
// The recipe of page `index` (0 <= index < CorpusSize()).
PageRecipe CorpusRecipe(int32_t index);
// Draws the page of a recipe; its name tells layout, resolution, depth and skew.
CorpusPage DrawPage(const PageRecipe& recipe);
std::string LayoutName(Layout layout);

}  // namespace quality
