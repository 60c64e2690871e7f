// Form designs for the identification bench: blank forms drawn at 300 dpi of six
// kinds (ruled tables, separate field boxes, combs of character cells, check-box
// grids, columns that stop short of their rules, forms of underlines without any
// full corner), each with its reference points (field corners), and their fills:
// printed text in the fields and pen strokes over them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/page_drawing.h"

namespace identify {

constexpr int32_t kPageWidth = 2480;  // A4 at 300 dpi
constexpr int32_t kPageHeight = 3508;
constexpr int32_t kKindCount = 6;

// A rectangle where text goes (inclusive, 300-dpi pixels).
struct Field {
    int32_t left, top, right, bottom;
};

struct Design {
    int32_t kind = 0;
    std::string name;
    fixtures::Page blank;
    std::vector<Field> fields;
    std::vector<std::pair<double, double>> references;  // field corners on the blank
};

// Design `seed` of kind `kind` (0..kKindCount-1); every seed gives another layout.
Design MakeDesign(int32_t kind, uint32_t seed);
const char* KindName(int32_t kind);

// The blank with fill `fill` on it: text of the DejaVu fonts in most fields and
// pen strokes, some crossing the rules. `fontPaths` are TrueType files. `typed`,
// when given, receives per field of the design the text typed into it when it
// lies inside the field and no pen stroke is drawn over it ("" otherwise).
fixtures::Page FillDesign(const Design& design, uint32_t fill, const std::vector<std::string>& fontPaths,
                          std::vector<std::string>* typed = nullptr);

}  // namespace identify
