// CCITT fax coding of 1-bit pages for PDF files, on libtiff working in memory:
// the PDF stream's bits are wrapped as the one strip of a TIFF and decoded by the
// TIFF fax codec; a page is encoded by writing a group 4 TIFF and taking its
// strip back. libtiff's messages stay in the reason, never on stderr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quillet/pipeline.hpp"

namespace quillet {

// The decoding parameters of a CCITTFaxDecode stream.
struct CcittParams {
    int32_t k = 0;               // < 0: group 4; 0: group 3 one-dimensional; > 0: group 3 mixed
    int32_t columns = 1728;
    int32_t rows = 0;            // 0: as many as the image's height
    bool endOfLine = false;       // rows start with end-of-line codes
    bool encodedByteAlign = false;
    bool blackIs1 = false;
};

// Decodes `size` bytes of CCITT data into a 1-bit page of width x height whose set
// bits are the coded black runs (the caller applies BlackIs1 and the image's Decode
// array). Returns false with a reason for data the codec cannot decode.
bool DecodeCcitt(const uint8_t* data, size_t size, const CcittParams& params, int32_t width, int32_t height,
                 PageImage& page, std::string& reason);

// Encodes a 1-bit page (set = black) in CCITT group 4, black runs coded black, no
// byte alignment. Returns false with a reason when the codec fails or memory runs out.
bool EncodeG4(const PageImage& page, std::vector<uint8_t>& out, std::string& reason);

}  // namespace quillet
