// Reporting of detected lines: JSON records and an overlay picture.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "dirline/dir_line.h"
#include "image/image_data.h"

// The lines of one extractor as a JSON array of {x1,y1,x2,y2,angle,width,quality}.
nlohmann::json LinesToJson(const CDirLine& extractor);

// A 24-bit copy of a 1-bit page with the horizontal lines drawn in red and the
// vertical lines in blue. Returns false when the copy cannot be made.
bool DrawOverlay(const CImageData& page, const CDirLine& horizontal, const CDirLine& vertical, CRasterImage& out);
