// Gray conversion and binarization of a page on its own, by the image layer's
// converters: the same code the pipeline runs on its way to detection.
#pragma once

#include <cstdint>
#include <string>

#include "quillet/pipeline.hpp"

namespace quillet_python {

// A 24-bit page to 8-bit gray by conversion `type` (0..12). Returns an empty
// string, or why it could not (then `gray` is empty).
std::string ConvertToGray(const quillet::PageImage& colour, int32_t type, quillet::PageImage& gray);

// An 8-bit page to 1 bit by binarization `method` (0, 1, 2, 3, 5, 6, 7). Returns
// an empty string, or why it could not (then `bw` is empty).
std::string BinarizeGray(const quillet::PageImage& gray, int32_t method, quillet::PageImage& bw);

}  // namespace quillet_python
