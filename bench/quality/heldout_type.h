// Printed text of the held-out family: outlines of the URW, Liberation and
// FreeFont faces turned by FreeType with the page's skew and rendered with
// anti-aliased coverage straight onto a sheet layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "heldout_sheet.h"

namespace quality {

// Faces by use; each page picks one of each kind.
enum class Face : int32_t { kSans = 0, kSansBold = 1, kSerif = 2, kMono = 3, kNarrow = 4 };
constexpr int32_t kFaceKinds = 5;

// The font files of one kind (fonts-urw-base35, fonts-liberation, fonts-freefont-ttf).
const std::vector<std::string>& FaceFiles(Face kind);

// One open face; not shared between threads.
class CTypeFace {
public:
    explicit CTypeFace(const std::string& path);
    ~CTypeFace();
    CTypeFace(const CTypeFace&) = delete;
    CTypeFace& operator=(const CTypeFace&) = delete;
    bool Ok() const { return face != nullptr; }

    // Advance of `text` at an em of `pixelSize`, in sheet pixels.
    double Measure(const std::string& text, int32_t pixelSize);
    // White space before the first glyph's ink and after the last glyph's ink.
    double LeadingSpace(const std::string& text, int32_t pixelSize);
    double TrailingSpace(const std::string& text, int32_t pixelSize);
    // Draws `text` from sheet x `x` on the baseline `baseline` into the layer
    // `ink`. With `ocrLine` the line is recorded for the OCR score. Returns the
    // sheet x after the text.
    double Draw(CHeldoutSheet& sheet, Ink ink, const std::string& text, double x, double baseline, int32_t pixelSize,
                bool ocrLine);

private:
    void* library = nullptr;  // FT_Library
    void* face = nullptr;     // FT_Face
};

}  // namespace quality
