// Glyph rendering through FreeType: each glyph is rendered as an 8-bit coverage
// bitmap and its pixels of at least half coverage are inked; kerning is applied
// when the face has it.
#include "glyph_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace quality {

namespace {

// Coverage from which a rendered pixel counts as ink.
constexpr int32_t kInkCoverage = 128;

}  // namespace

// Both handles stay null until their FreeType call succeeds, so a failure is not thrown but shows
// up later through Ok().
CGlyphFont::CGlyphFont(const std::string& path) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return;
    library = lib;
    FT_Face f = nullptr;
    // Index 0 opens the first face in the file. The member is set only on success, so a non-null
    // face can be used without another check.
    if (FT_New_Face(lib, path.c_str(), 0, &f) == 0) face = f;
}

CGlyphFont::~CGlyphFont() {
    // The face goes before its library, because closing the library also destroys the faces opened
    // from it and the face handle would then dangle.
    if (face != nullptr) FT_Done_Face(static_cast<FT_Face>(face));
    if (library != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library));
}

int32_t CGlyphFont::Draw(const std::string& text, int32_t x, int32_t baseline, int32_t pixelSize,
                         const PlotPixel& plot) {
    return Render(text, x, baseline, pixelSize, &plot);
}

// With the pen starting at 0, the position Render returns is the width itself. It is 0 when no
// font is open.
int32_t CGlyphFont::Measure(const std::string& text, int32_t pixelSize) {
    return Render(text, 0, 0, pixelSize, nullptr);
}

int32_t CGlyphFont::Render(const std::string& text, int32_t x, int32_t baseline, int32_t pixelSize,
                           const PlotPixel* plot) {
    if (face == nullptr || pixelSize <= 0) return x;
    FT_Face f = static_cast<FT_Face>(face);
    if (FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize)) != 0) return x;
    // The pen counts in 64ths of a pixel, the unit of FreeType's advances and kerning. For x = 10
    // it starts at 640; an advance of 448 takes it to 1088, which is pixel 17.
    int64_t pen = static_cast<int64_t>(x) * 64;
    FT_UInt previous = 0;
    for (unsigned char c : text) {
        const FT_UInt glyph = FT_Get_Char_Index(f, c);
        // Glyph index 0 means the face has no such character, so no kerning is looked up next to
        // it. The kerning moves the pen before this glyph is placed.
        if (previous != 0 && glyph != 0 && FT_HAS_KERNING(f)) {
            FT_Vector kern;
            if (FT_Get_Kerning(f, previous, glyph, FT_KERNING_DEFAULT, &kern) == 0) pen += kern.x;
        }
        // Measuring needs just the advance, so the bitmap is rendered only for drawing. A glyph
        // that fails to load adds no advance and does not become `previous`.
        if (FT_Load_Glyph(f, glyph, plot != nullptr ? FT_LOAD_RENDER : FT_LOAD_DEFAULT) != 0) continue;
        const FT_GlyphSlot slot = f->glyph;
        if (plot != nullptr) {
            const FT_Bitmap& bm = slot->bitmap;
            const int32_t ox = static_cast<int32_t>(pen / 64) + slot->bitmap_left;
            // bitmap_top counts upwards from the baseline while page rows count downwards:
            // baseline 100 and top 12 put the first bitmap row on row 88.
            const int32_t oy = baseline - slot->bitmap_top;
            for (uint32_t r = 0; r < bm.rows; ++r) {
                const unsigned char* row = bm.buffer + static_cast<int64_t>(r) * bm.pitch;
                for (uint32_t col = 0; col < bm.width; ++col) {
                    if (row[col] >= kInkCoverage) (*plot)(ox + static_cast<int32_t>(col), oy + static_cast<int32_t>(r));
                }
            }
        }
        pen += slot->advance.x;
        previous = glyph;
    }
    return static_cast<int32_t>(pen / 64);
}

std::string FontPath(int32_t which) {
    static const char* const kNames[kFontCount] = {"DejaVuSans.ttf",     "DejaVuSerif.ttf",
                                                   "DejaVuSansMono.ttf", "DejaVuSans-Bold.ttf",
                                                   "DejaVuSerif-Bold.ttf", "DejaVuSansMono-Bold.ttf"};
    // An index out of range falls back to entry 0.
    const int32_t i = which < 0 || which >= kFontCount ? 0 : which;
    return std::string("/usr/share/fonts/truetype/dejavu/") + kNames[i];
}

}  // namespace quality
