// JPEG decoding on libjpeg with an error manager that keeps every message to
// itself: a damaged stream fails, its warnings counted, never printed. The pixels come out as the general decoder gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/pix_bridge.h"

// Reads the frame size from the header. Returns false for a header the library refuses.
bool ReadJpegSize(const uint8_t* data, size_t size, int64_t& width, int64_t& height);

// Decodes the stream into a Pix with the file's resolution: gray as 8 bits,
// colour, CMYK and YCCK as 32-bit colour. Returns null with a reason for a stream
// the library refuses or warns about while decoding its rows, of another kind of
// colour, or when memory runs out.
PixPtr DecodeJpeg(const uint8_t* data, size_t size, std::string& reason);
