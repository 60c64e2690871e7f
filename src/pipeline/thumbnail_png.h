// Thumbnails as small PNG files: a picture of few colours is written with a
// palette of as few bits per pixel as its colours need, which keeps a report of many pages small.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quillet/pipeline.hpp"

namespace quillet {

// The PNG bytes of a 1-, 8- or 24-bit picture: with a palette of its own colours
// when it has at most 256 (1, 2, 4 or 8 bits per pixel as they need), else 24-bit colour.
// Returns false with a reason for an empty picture or when memory runs out.
bool EncodeThumbnailPng(const PageImage& picture, std::vector<uint8_t>& png, std::string& reason);

}  // namespace quillet
