// Reading one field's cleaned crop as a single line of text, with Tesseract when
// the library was built with it.
#pragma once

#include <string>

#include "quillet/pipeline.hpp"

namespace quillet {

// True when built with Tesseract.
bool FieldOcrBuilt();

// Reads the 1-bit crop of a `dpi` page as one line; digits only when `digits`.
// Returns false with a reason when OCR is not built or cannot start (no English
// data); an empty field reads as "" with confidence 0.
bool ReadFieldLine(const PageImage& crop, int32_t dpi, bool digits, std::string& text, double& confidence,
                   std::string& reason);

}  // namespace quillet
