// JBIG2 page images of PDF files (JBIG2Decode streams, with their global
// segments), decoded with jbig2dec under a memory bound, so that a stream that
// claims a huge page or symbol dictionary fails instead of exhausting memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "quillet/pipeline.hpp"

namespace quillet {

// Decodes the embedded stream (and the global segments, when `globalsSize` > 0)
// into a 1-bit page of width x height whose set bits are JBIG2's black pixels.
// Returns false with a reason for a stream that does not decode to that size.
bool DecodeJbig2(const uint8_t* data, size_t size, const uint8_t* globals, size_t globalsSize, int32_t width,
                 int32_t height, PageImage& page, std::string& reason);

}  // namespace quillet
