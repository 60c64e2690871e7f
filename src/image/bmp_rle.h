// BMP files with run-length coded pixels (8-bit RLE8 and 4-bit RLE4 with a
// palette), which the general decoder refuses: decoded here into a palette Pix
// as the general decoder gives uncompressed palette files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/pix_bridge.h"

// True when the bytes are a BMP whose info header names RLE8 or RLE4.
bool IsRleBmp(const uint8_t* data, size_t size);

// Decodes an RLE8 or RLE4 BMP (bottom-up, as the format requires) into an 8-bit
// Pix with the file's palette and resolution. Pixels the runs skip (by a jump or
// an early end) are palette entry 0. Returns null with a reason for a damaged
// file or when memory runs out.
PixPtr DecodeRleBmp(const uint8_t* data, size_t size, std::string& reason);
