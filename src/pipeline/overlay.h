// A picture of what the detector found: the black-and-white page in gray with the
// horizontal lines drawn in red and the vertical lines in blue.
#pragma once

#include <vector>

#include "quillet/pipeline.hpp"

namespace quillet {

// A 24-bit copy of the 1-bit `page` with the lines drawn three pixels thick.
// Returns false when the page is not 1-bit or memory runs out.
bool DrawOverlay(const PageImage& page, const std::vector<Line>& horizontal, const std::vector<Line>& vertical,
                 PageImage& out);

// Draws the lines over a 24-bit `picture` of the page made `scaleX` and `scaleY`
// times the page's size, `thickness` pixels across (1 or 3).
void DrawLines(PageImage& picture, const std::vector<Line>& horizontal, const std::vector<Line>& vertical,
               double scaleX, double scaleY, int32_t thickness);

}  // namespace quillet
