// Each glyph is loaded unhinted with the turn set as FreeType's transform and the
// fraction of its turned origin as the transform's shift, so the glyph lands on
// the page where the upright pen position maps to; the pen advances upright.
#include "heldout_type.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

namespace quality {

const std::vector<std::string>& FaceFiles(Face kind) {
    static const std::string urw = "/usr/share/fonts/opentype/urw-base35/";
    static const std::string lib = "/usr/share/fonts/truetype/liberation/";
    static const std::string ff = "/usr/share/fonts/truetype/freefont/";
    static const std::vector<std::string> files[kFaceKinds] = {
        {urw + "NimbusSans-Regular.otf", lib + "LiberationSans-Regular.ttf", ff + "FreeSans.ttf", urw + "URWGothic-Book.otf"},
        {urw + "NimbusSans-Bold.otf", lib + "LiberationSans-Bold.ttf", ff + "FreeSansBold.ttf"},
        {urw + "NimbusRoman-Regular.otf", lib + "LiberationSerif-Regular.ttf", ff + "FreeSerif.ttf", urw + "C059-Roman.otf",
         urw + "P052-Roman.otf", urw + "URWBookman-Light.otf"},
        {urw + "NimbusMonoPS-Regular.otf", lib + "LiberationMono-Regular.ttf", ff + "FreeMono.ttf"},
        {urw + "NimbusSansNarrow-Regular.otf", lib + "LiberationSansNarrow-Regular.ttf"},
    };
    return files[static_cast<int32_t>(kind)];
}

CTypeFace::CTypeFace(const std::string& path) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return;
    library = lib;
    FT_Face f = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &f) == 0) face = f;
}

CTypeFace::~CTypeFace() {
    if (face) FT_Done_Face(static_cast<FT_Face>(face));
    if (library) FT_Done_FreeType(static_cast<FT_Library>(library));
}

double CTypeFace::Measure(const std::string& text, int32_t pixelSize) {
    if (!face) return 0;
    FT_Face f = static_cast<FT_Face>(face);
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize));
    FT_Set_Transform(f, nullptr, nullptr);
    double x = 0;
    for (unsigned char c : text) {
        if (FT_Load_Char(f, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
        x += f->glyph->metrics.horiAdvance / 64.0;
    }
    return x;
}

double CTypeFace::LeadingSpace(const std::string& text, int32_t pixelSize) {
    if (!face || text.empty()) return 0;
    FT_Face f = static_cast<FT_Face>(face);
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize));
    FT_Set_Transform(f, nullptr, nullptr);
    if (FT_Load_Char(f, static_cast<unsigned char>(text.front()), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return 0;
    return f->glyph->metrics.horiBearingX / 64.0;
}

double CTypeFace::TrailingSpace(const std::string& text, int32_t pixelSize) {
    if (!face || text.empty()) return 0;
    FT_Face f = static_cast<FT_Face>(face);
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize));
    FT_Set_Transform(f, nullptr, nullptr);
    if (FT_Load_Char(f, static_cast<unsigned char>(text.back()), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return 0;
    const FT_Glyph_Metrics& m = f->glyph->metrics;
    return (m.horiAdvance - m.horiBearingX - m.width) / 64.0;
}

double CTypeFace::Draw(CHeldoutSheet& sheet, Ink ink, const std::string& text, double x, double baseline, int32_t pixelSize,
                       bool ocrLine) {
    if (!face) return x;
    FT_Face f = static_cast<FT_Face>(face);
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize));
    // The page turn in FreeType's upward y: (x, y) -> (c x - s y, s x + c y).
    const double c = std::cos(sheet.SkewRadians()), s = std::sin(sheet.SkewRadians());
    FT_Matrix m;
    m.xx = static_cast<FT_Fixed>(std::lround(c * 65536.0));
    m.xy = static_cast<FT_Fixed>(std::lround(-s * 65536.0));
    m.yx = static_cast<FT_Fixed>(std::lround(s * 65536.0));
    m.yy = m.xx;
    std::vector<std::pair<int32_t, int32_t>> pixels;
    for (unsigned char ch : text) {
        // The origin on the page in sheet-style coordinates (pixel k spans [k, k + 1)).
        const SheetPoint o = sheet.ToPage({x, baseline});
        const double ox = o.x + 0.5, oy = o.y + 0.5;
        const double fx = std::floor(ox), fy = std::floor(oy);
        FT_Vector delta;
        delta.x = static_cast<FT_Pos>(std::lround((ox - fx) * 64.0));
        delta.y = static_cast<FT_Pos>(std::lround(-(oy - fy) * 64.0));
        FT_Set_Transform(f, &m, &delta);
        if (FT_Load_Char(f, ch, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = f->glyph;
        const FT_Bitmap& bm = g->bitmap;
        const int32_t left = static_cast<int32_t>(fx) + g->bitmap_left, top = static_cast<int32_t>(fy) - g->bitmap_top;
        for (unsigned int r = 0; r < bm.rows; ++r) {
            const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
            for (unsigned int k = 0; k < bm.width; ++k) {
                if (row[k] == 0) continue;
                const int32_t px = left + static_cast<int32_t>(k), py = top + static_cast<int32_t>(r);
                sheet.Cover(ink, px, py, row[k] / 255.0);
                if (ocrLine && row[k] >= kMaskLevel && px >= 0 && py >= 0 && px < sheet.Width() && py < sheet.Height())
                    pixels.emplace_back(px, py);
            }
        }
        x += g->metrics.horiAdvance / 64.0;
    }
    if (ocrLine) sheet.AddTextLine(text, pixelSize, pixels);
    return x;
}

}  // namespace quality
