// Netpbm headers (P1-P6) and binary rasters (P4, P5, P6), read from the file's
// bytes. The header's fields are numbers separated by white space and comments;
// exactly one white-space byte (or a comment through its line end) follows the
// last field, so a raster whose first byte looks like white space still starts
// where the header ends. The pixels come out as the general decoder gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/pix_bridge.h"

struct PnmHeader {
    int32_t kind = 0;         // 1 to 6, for P1 to P6
    int64_t width = 0;
    int64_t height = 0;
    int32_t maxval = 1;       // 1 for P1 and P4, which have none
    size_t rasterOffset = 0;  // first raster byte, after the header's last white space
};

// True when the bytes start with the magic number of P4, P5 or P6.
bool IsBinaryPnm(const uint8_t* data, size_t size);

// Reads the header of a P1-P6 file. Returns false for bytes that are no PNM
// header, a header cut short, a size of 0 or one above 2^31 - 1, or a maxval
// outside 1-65535.
bool ReadPnmHeader(const uint8_t* data, size_t size, PnmHeader& header);

// True when DecodePnmRaster decodes the header's kind and maxval: P4; P5 with
// maxval 3, 15, 255 or 65535; P6 with maxval 255 or 65535.
bool IsDecodablePnm(const PnmHeader& header);

// Decodes a raster IsDecodablePnm accepts into a Pix without resolution: P4 as
// 1 bit (set = black), P5 as 8-bit gray, P6 as 32-bit colour. Levels of maxval 3
// and 15 are spread over 0-255; of 16-bit samples, P5 keeps the second byte and
// P6 the first, as the general decoder does. Returns null with a reason when the
// raster is cut short or memory runs out.
PixPtr DecodePnmRaster(const uint8_t* data, size_t size, const PnmHeader& header, std::string& reason);
