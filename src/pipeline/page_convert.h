// Copies between the public page image and the library's raster image.
#pragma once

#include <cstdint>
#include <vector>

#include "image/image_data.h"
#include "quillet/pipeline.hpp"

namespace quillet {

// Copies the rows of `from` into `to` (same geometry, given resolution). Returns
// false when the raster cannot be made.
bool CopyToRaster(const PageImage& from, CRasterImage& to, int32_t resolution);
// Copies a raster of 1, 8 or 24 bits into `to`, resolution `dpi`. Returns false,
// leaving `to` empty, when the raster has no pixels or memory runs out.
bool CopyFromRaster(const CImageData& from, PageImage& to, int32_t dpi);
// Row pointers into a page, first row first, for calls that take a row table.
// The rows are only read through them where the page is const.
std::vector<uint8_t*> RowTable(const PageImage& page);

// The resolution a page is processed at: the option when set, else the page's own;
// unknown, or 72 dpi on a page larger than 1500 x 1500 pixels, counts as 300.
int32_t EffectiveDpi(int32_t optionDpi, const PageImage& page);
// Where EffectiveDpi takes its value from.
DpiSource EffectiveDpiSource(int32_t optionDpi, const PageImage& page);

// Empty when the page can be processed, else why not.
const char* PageProblem(const PageImage& page);

}  // namespace quillet
