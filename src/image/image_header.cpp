// Fixed header fields of PNG (IHDR) and BMP (the info header), the JPEG frame
// and the PNM header, read from a file's first bytes.
#include "image/image_header.h"

#include <leptonica/allheaders.h>

#include <cstring>

#include "image/jpeg_reader.h"

namespace {

uint32_t Big32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}

uint32_t Little32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// IHDR is the first chunk: width and height (31 bits each), depth, colour type.
bool PngSize(const uint8_t* data, size_t size, HeaderSize& out) {
    if (size < 26 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    out.width = Big32(data + 16);
    out.height = Big32(data + 20);
    const int32_t depth = data[24];
    const int32_t type = data[25];
    const int32_t channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
    out.bitsPerPixel = depth * channels;
    out.palette = type == 3;
    return true;
}

// The info header follows the 14-byte file header: the old 12-byte core header
// has 16-bit sides, the others signed 32-bit ones (a negative height: top-down).
bool BmpSize(const uint8_t* data, size_t size, HeaderSize& out) {
    if (size < 26 || data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t infoSize = Little32(data + 14);
    if (infoSize == 12) {
        out.width = Little16(data + 18);
        out.height = Little16(data + 20);
        out.bitsPerPixel = Little16(data + 24);
    } else {
        if (size < 30) return false;
        out.width = static_cast<int32_t>(Little32(data + 18));
        const int64_t h = static_cast<int32_t>(Little32(data + 22));
        out.height = h < 0 ? -h : h;
        out.bitsPerPixel = Little16(data + 28);
    }
    out.palette = out.bitsPerPixel <= 8;
    return true;
}

}  // namespace

int32_t PnmBitsPerPixel(const PnmHeader& header) {
    switch (header.kind) {
        case 1:
        case 4: return 1;
        case 2:
        case 5: return header.maxval > 255 ? 16 : 8;
        default: return 24;
    }
}

bool PrefixPageSize(const uint8_t* data, size_t size, int32_t format, HeaderSize& out) {
    out = HeaderSize();
    switch (format) {
        case IFF_PNG: return PngSize(data, size, out);
        case IFF_BMP: return BmpSize(data, size, out);
        case IFF_JFIF_JPEG:
            out.bitsPerPixel = kJpegBitsPerPixel;
            return ReadJpegSize(data, size, out.width, out.height);
        case IFF_PNM: {
            PnmHeader header;
            if (!ReadPnmHeader(data, size, header)) return false;
            out.width = header.width;
            out.height = header.height;
            out.bitsPerPixel = PnmBitsPerPixel(header);
            return true;
        }
        default: return false;
    }
}
