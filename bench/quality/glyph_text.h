// Printed text for the quality corpus: real glyphs rendered with FreeType from a
// TrueType font, thresholded at half coverage, so OCR can read what was drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quality {

// Called for every inked pixel of a rendered string.
using PlotPixel = std::function<void(int32_t x, int32_t y)>;

// One font face at one pixel size at a time. Not shared between threads.
class CGlyphFont {
public:
    explicit CGlyphFont(const std::string& path);
    ~CGlyphFont();
    CGlyphFont(const CGlyphFont&) = delete;
    CGlyphFont& operator=(const CGlyphFont&) = delete;

    // True when the font file was opened.
    bool Ok() const { return face != nullptr; }
    // Draws `text` (ASCII) with its baseline on row `baseline` from column `x`, at an
    // em size of `pixelSize`. Returns the pen position after the last glyph, or x
    // when the font is not open.
    int32_t Draw(const std::string& text, int32_t x, int32_t baseline, int32_t pixelSize, const PlotPixel& plot);
    // Advance width of `text` at `pixelSize`, without drawing.
    int32_t Measure(const std::string& text, int32_t pixelSize);

private:
    int32_t Render(const std::string& text, int32_t x, int32_t baseline, int32_t pixelSize, const PlotPixel* plot);
    void* library = nullptr;  // FT_Library
    void* face = nullptr;     // FT_Face
};

// Path of a font of the DejaVu family shipped by fonts-dejavu-core: 0 sans,
// 1 serif, 2 mono, 3 sans bold, 4 serif bold, 5 mono bold.
std::string FontPath(int32_t which);
constexpr int32_t kFontCount = 6;

}  // namespace quality
