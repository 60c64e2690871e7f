// Sample rows are copied as they are (1-bit rows inverted, since a PDF gray 0 is
// black); JPEG goes through the codec's own JPEG decoder, so a page read from a
// PDF has the pixels that the same JPEG read as a file has.
#include "pipeline/pdf_image_decode.h"

#include <cstring>

#include "image/image_data.h"
#include "image/jpeg_reader.h"
#include "pipeline/page_convert.h"
#include "pipeline/pdf_jbig2.h"

namespace quillet {
namespace {

// Inverts the pixels of a 1-bit page, leaving the bits after the last pixel clear.
void InvertBits(PageImage& page) {
    const int32_t full = page.width / 8;
    const int32_t tail = page.width & 7;
    for (int32_t y = 0; y < page.height; ++y) {
        uint8_t* row = page.Row(y);
        for (int32_t i = 0; i < full; ++i) row[i] = static_cast<uint8_t>(~row[i]);
        if (tail != 0) row[full] = static_cast<uint8_t>(~row[full] & (0xff00u >> tail));
    }
}

// Clears the bits after the last pixel of each row, which belong to no pixel.
void ClearTailBits(PageImage& page) {
    const int32_t tail = page.width & 7;
    if (tail == 0) return;
    for (int32_t y = 0; y < page.height; ++y) page.Row(y)[page.width / 8] &= static_cast<uint8_t>(0xff00u >> tail);
}

void InvertBytes(PageImage& page) {
    const int32_t rowBytes = page.width * (page.bitsPerPixel / 8);
    for (int32_t y = 0; y < page.height; ++y) {
        uint8_t* row = page.Row(y);
        for (int32_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(255 - row[i]);
    }
}

bool CopySamples(const PdfImageInfo& info, const uint8_t* data, size_t size, PageImage& page, std::string& reason) {
    const int64_t rowBytes = (static_cast<int64_t>(info.width) * info.components * info.bitsPerComponent + 7) / 8;
    if (static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(info.height) > size) {
        reason = "damaged page image: its data is shorter than its size";
        return false;
    }
    const int32_t bits = info.bitsPerComponent == 1 ? 1 : 8 * info.components;
    if (!page.Allocate(info.width, info.height, bits, 0)) {
        reason = "not enough memory for the page";
        return false;
    }
    for (int32_t y = 0; y < info.height; ++y) {
        const uint8_t* from = data + static_cast<size_t>(y) * static_cast<size_t>(rowBytes);
        uint8_t* to = page.Row(y);
        if (bits != 24) {
            std::memcpy(to, from, static_cast<size_t>(rowBytes));
            continue;
        }
        for (int32_t x = 0; x < info.width; ++x) {
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    // 1-bit samples: 0 is black unless the Decode array reverses them.
    if (bits == 1 && !info.invert) InvertBits(page);
    if (bits == 1 && info.invert) ClearTailBits(page);
    if (bits != 1 && info.invert) InvertBytes(page);
    return true;
}

bool DecodeDct(const PdfImageInfo& info, const uint8_t* data, size_t size, PageImage& page, std::string& reason) {
    int64_t w = 0, h = 0;
    if (!ReadJpegSize(data, size, w, h)) {
        reason = "damaged page image: the JPEG data does not decode";
        return false;
    }
    if (w != info.width || h != info.height) {
        reason = "damaged page image: its JPEG size does not match the image's";
        return false;
    }
    std::string why;
    PixPtr pix = DecodeJpeg(data, size, why);
    CRasterImage raster;
    if (!pix) {
        reason = "damaged page image: the JPEG data does not decode";
        return false;
    }
    const bool converted = PixToImage(pix.get(), raster);
    pix.reset();  // two copies of the page at most at any time
    if (!converted || !CopyFromRaster(raster, page, 0)) {
        reason = "not enough memory for the page";
        return false;
    }
    if (page.bitsPerPixel != 8 * info.components) {
        reason = "damaged page image: its JPEG colours do not match the image's";
        return false;
    }
    if (info.invert) InvertBytes(page);
    return true;
}

}  // namespace

bool DecodePdfImage(const PdfImageInfo& info, const uint8_t* data, size_t size, PageImage& page,
                    std::string& reason) {
    switch (info.coding) {
        case PdfImageCoding::kSamples:
            return CopySamples(info, data, size, page, reason);
        case PdfImageCoding::kDct:
            return DecodeDct(info, data, size, page, reason);
        case PdfImageCoding::kCcitt:
            if (!DecodeCcitt(data, size, info.ccitt, info.width, info.height, page, reason)) return false;
            // Set bits are the coded black runs; BlackIs1 and Decode each reverse what shows black.
            if (info.ccitt.blackIs1 != info.invert) InvertBits(page);
            ClearTailBits(page);
            return true;
        case PdfImageCoding::kJbig2: {
            const std::vector<uint8_t>& g = info.jbig2Globals;
            if (!DecodeJbig2(data, size, g.data(), g.size(), info.width, info.height, page, reason)) return false;
            if (info.invert) InvertBits(page);
            ClearTailBits(page);
            return true;
        }
    }
    reason = "unsupported page image";
    return false;
}

}  // namespace quillet
