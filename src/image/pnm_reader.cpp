// Header fields are read as libnetpbm reads them: white space and comments
// ('#' through the end of its line) before each field, then decimal digits; the
// byte after the last field's digits is the one delimiter (a comment there ends
// with its line end, which is the delimiter). Rasters are copied row by row into
// Pix words; the raster's size is checked against the bytes there before any
// pixel memory is allocated.
#include "image/pnm_reader.h"

#include <leptonica/allheaders.h>

#include <limits>

namespace {

// Netpbm's white space: blank, tab, line feed, vertical tab, form feed, carriage return.
inline bool IsPnmSpace(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool IsLineEnd(uint8_t c) { return c == '\n' || c == '\r'; }

// A field other than the last ends at white space or a comment.
inline bool EndsField(uint8_t c) { return IsPnmSpace(c) || c == '#'; }

// Moves `at` past a comment that starts there, through its line end. Returns
// false when the bytes end inside the comment.
bool SkipComment(const uint8_t* data, size_t size, size_t& at) {
    while (at < size && !IsLineEnd(data[at])) ++at;
    if (at == size) return false;
    ++at;
    return true;
}

// Reads one header field at `at`: white space and comments, then digits, up to
// and not including the byte after them. Returns false for no digits, a value
// above 2^31 - 1 or bytes that end before the field does.
bool ReadField(const uint8_t* data, size_t size, size_t& at, int64_t& value) {
    while (at < size && EndsField(data[at])) {
        if (data[at] == '#') {
            if (!SkipComment(data, size, at)) return false;
        } else {
            ++at;
        }
    }
    if (at == size || data[at] < '0' || data[at] > '9') return false;
    value = 0;
    while (at < size && data[at] >= '0' && data[at] <= '9') {
        value = value * 10 + (data[at] - '0');
        if (value > std::numeric_limits<int32_t>::max()) return false;
        ++at;
    }
    // The bytes must go on past the digits: the delimiter follows.
    return at < size;
}

// Moves `at` past the single delimiter after the last field. Returns false when
// the byte there is neither white space nor a comment.
bool SkipDelimiter(const uint8_t* data, size_t size, size_t& at) {
    if (data[at] == '#') return SkipComment(data, size, at);
    if (!IsPnmSpace(data[at])) return false;
    ++at;
    return true;
}

// Levels 0..maxval of P5 with maxval 3 or 15 as 0..255; the general decoder
// keeps only the sample's low bits, so the table covers every byte.
uint8_t SpreadLevel(uint8_t sample, int32_t maxval) {
    const int32_t level = sample & maxval;
    return static_cast<uint8_t>(level * 255 / maxval);
}

void DecodeBitRows(const uint8_t* raster, int64_t width, int64_t height, Pix* pix) {
    const size_t bytesPerRow = static_cast<size_t>((width + 7) / 8);
    const l_int32 wpl = pixGetWpl(pix);
    l_uint32* data = pixGetData(pix);
    for (int64_t y = 0; y < height; ++y) {
        l_uint32* line = data + static_cast<size_t>(y) * wpl;
        const uint8_t* in = raster + static_cast<size_t>(y) * bytesPerRow;
        for (size_t j = 0; j < bytesPerRow; ++j) SET_DATA_BYTE(line, j, in[j]);
    }
}

void DecodeGrayRows(const uint8_t* raster, int64_t width, int64_t height, int32_t maxval, Pix* pix) {
    const size_t sampleBytes = maxval > 255 ? 2 : 1;
    const size_t bytesPerRow = static_cast<size_t>(width) * sampleBytes;
    uint8_t lut[256];
    for (int32_t v = 0; v < 256; ++v)
        lut[v] = maxval == 3 || maxval == 15 ? SpreadLevel(static_cast<uint8_t>(v), maxval) : static_cast<uint8_t>(v);
    const l_int32 wpl = pixGetWpl(pix);
    l_uint32* data = pixGetData(pix);
    for (int64_t y = 0; y < height; ++y) {
        l_uint32* line = data + static_cast<size_t>(y) * wpl;
        // Of a 16-bit sample the first byte, its most significant (samples are
        // stored high byte first).
        const uint8_t* in = raster + static_cast<size_t>(y) * bytesPerRow;
        for (int64_t x = 0; x < width; ++x) SET_DATA_BYTE(line, x, lut[in[x * sampleBytes]]);
    }
}

void DecodeColourRows(const uint8_t* raster, int64_t width, int64_t height, int32_t maxval, Pix* pix) {
    // Of a 16-bit sample the first byte, its most significant.
    const size_t sampleBytes = maxval > 255 ? 2 : 1;
    const size_t pixelBytes = 3 * sampleBytes;
    const size_t bytesPerRow = static_cast<size_t>(width) * pixelBytes;
    const l_int32 wpl = pixGetWpl(pix);
    l_uint32* data = pixGetData(pix);
    for (int64_t y = 0; y < height; ++y) {
        l_uint32* line = data + static_cast<size_t>(y) * wpl;
        const uint8_t* in = raster + static_cast<size_t>(y) * bytesPerRow;
        for (int64_t x = 0; x < width; ++x, in += pixelBytes)
            line[x] = static_cast<l_uint32>(in[0]) << L_RED_SHIFT |
                      static_cast<l_uint32>(in[sampleBytes]) << L_GREEN_SHIFT |
                      static_cast<l_uint32>(in[2 * sampleBytes]) << L_BLUE_SHIFT;
    }
}

}  // namespace

bool IsBinaryPnm(const uint8_t* data, size_t size) {
    return size >= 2 && data[0] == 'P' && data[1] >= '4' && data[1] <= '6';
}

bool ReadPnmHeader(const uint8_t* data, size_t size, PnmHeader& header) {
    if (size < 2 || data[0] != 'P' || data[1] < '1' || data[1] > '6') return false;
    PnmHeader h;
    h.kind = data[1] - '0';
    size_t at = 2;
    if (!ReadField(data, size, at, h.width) || !EndsField(data[at])) return false;
    if (!ReadField(data, size, at, h.height)) return false;
    const bool hasMaxval = h.kind != 1 && h.kind != 4;
    if (hasMaxval) {
        if (!EndsField(data[at])) return false;
        int64_t maxval = 0;
        if (!ReadField(data, size, at, maxval) || maxval < 1 || maxval > 65535) return false;
        h.maxval = static_cast<int32_t>(maxval);
    }
    if (h.width <= 0 || h.height <= 0 || !SkipDelimiter(data, size, at)) return false;
    h.rasterOffset = at;
    header = h;
    return true;
}

bool IsDecodablePnm(const PnmHeader& header) {
    switch (header.kind) {
        case 4: return true;
        case 5: return header.maxval == 3 || header.maxval == 15 || header.maxval == 255 || header.maxval == 65535;
        case 6: return header.maxval == 255 || header.maxval == 65535;
        default: return false;
    }
}

PixPtr DecodePnmRaster(const uint8_t* data, size_t size, const PnmHeader& header, std::string& reason) {
    if (!IsDecodablePnm(header) || header.width <= 0 || header.height <= 0 || header.rasterOffset > size) {
        reason = "damaged or unsupported image file";
        return nullptr;
    }
    const int64_t sampleBytes = header.maxval > 255 ? 2 : 1;
    const int64_t bytesPerRow = header.kind == 4   ? (header.width + 7) / 8
                                : header.kind == 5 ? header.width * sampleBytes
                                                   : header.width * 3 * sampleBytes;
    const uint64_t available = size - header.rasterOffset;
    if (static_cast<uint64_t>(bytesPerRow) > available / static_cast<uint64_t>(header.height)) {
        reason = "pixel data cut short";
        return nullptr;
    }
    const l_int32 depth = header.kind == 4 ? 1 : header.kind == 5 ? 8 : 32;
    PixPtr pix(pixCreate(static_cast<l_int32>(header.width), static_cast<l_int32>(header.height), depth));
    if (!pix) {
        reason = "image too large for memory";
        return nullptr;
    }
    const uint8_t* raster = data + header.rasterOffset;
    if (header.kind == 4) {
        DecodeBitRows(raster, header.width, header.height, pix.get());
    } else if (header.kind == 5) {
        DecodeGrayRows(raster, header.width, header.height, header.maxval, pix.get());
    } else {
        DecodeColourRows(raster, header.width, header.height, header.maxval, pix.get());
        pixSetSpp(pix.get(), 3);
    }
    return pix;
}
