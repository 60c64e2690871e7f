// The library reports a fatal error by calling error_exit, which here jumps back
// to the decoding function; warnings are only counted and no message is ever
// formatted or printed. The decoder's settings are the library's defaults at full
// size, the stream is read through a memory file in the library's stdio source
// (its Huffman decoder takes another path when the whole stream is at hand, and
// damaged streams then decode differently), and the rows are copied as the
// general decoder copies them, so a page loads with the same pixels either way.
#include "image/jpeg_reader.h"

#include <leptonica/allheaders.h>

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <vector>

#include <jpeglib.h>

#include "platform/try_alloc.h"

namespace {

struct QuietError {
    jpeg_error_mgr manager;  // first member: the library hands back its address
    std::jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<QuietError*>(info->err)->jump, 1);
}

void PrintNothing(j_common_ptr) {}

void CountWarnings(j_common_ptr info, int level) {
    if (level < 0) ++info->err->num_warnings;
}

// Everything a decode touches after its jump point lives here, in memory the
// library also sees, so a jump back finds it as it was last written and the
// destructor frees it.
struct Decompressor {
    jpeg_decompress_struct info{};
    QuietError error{};
    Pix* pix = nullptr;
    std::vector<JSAMPLE> row;
    std::FILE* stream = nullptr;

    Decompressor() {
        info.err = jpeg_std_error(&error.manager);
        error.manager.error_exit = JumpBack;
        error.manager.output_message = PrintNothing;
        error.manager.emit_message = CountWarnings;
    }
    ~Decompressor() {
        jpeg_destroy_decompress(&info);  // also safe before creation: the memory manager is null
        pixDestroy(&pix);
        if (stream != nullptr) std::fclose(stream);
    }
    // Creates the decompressor on the bytes. Returns false when no memory file can be opened.
    bool Start(const uint8_t* data, size_t size) {
        jpeg_create_decompress(&info);
        stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        if (stream == nullptr) return false;
        jpeg_stdio_src(&info, stream);
        return true;
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

// CMYK to RGB without colour profiles; files with the Adobe marker store the
// inks inverted.
l_uint32 InkToColour(const JSAMPLE* ink, bool adobe) {
    const int32_t black = ink[3];
    int32_t rgb[3];
    for (int32_t c = 0; c < 3; ++c) {
        const int32_t v = adobe ? black * ink[c] / 255 : black * (255 - ink[c]) / 255;
        rgb[c] = v < 0 ? 0 : v > 255 ? 255 : v;
    }
    l_uint32 pixel = 0;
    composeRGBPixel(rgb[0], rgb[1], rgb[2], &pixel);
    return pixel;
}

void CopyRow(const JSAMPLE* in, int32_t width, int32_t components, bool adobe, l_uint32* line) {
    if (components == 1) {
        for (int32_t x = 0; x < width; ++x) SET_DATA_BYTE(line, x, in[x]);
    } else if (components == 3) {
        for (int32_t x = 0; x < width; ++x, in += 3) composeRGBPixel(in[0], in[1], in[2], &line[x]);
    } else {
        for (int32_t x = 0; x < width; ++x, in += 4) line[x] = InkToColour(in, adobe);
    }
}

}  // namespace

bool ReadJpegSize(const uint8_t* data, size_t size, int64_t& width, int64_t& height) {
    Decompressor d;
    if (setjmp(d.error.jump) != 0 || !d.Start(data, size)) return false;
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return false;
    width = d.info.image_width;
    height = d.info.image_height;
    return true;
}

PixPtr DecodeJpeg(const uint8_t* data, size_t size, std::string& reason) {
    Decompressor d;
    if (setjmp(d.error.jump) != 0) {
        reason = "damaged or unsupported image file";
        return nullptr;
    }
    if (!d.Start(data, size)) {
        reason = "not enough memory";
        return nullptr;
    }
    jpeg_read_header(&d.info, TRUE);
    jpeg_calc_output_dimensions(&d.info);
    const int32_t components = d.info.out_color_components;
    const bool inks = components == 4 && (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK);
    if (components != 1 && components != 3 && !inks) {
        reason = "damaged or unsupported image file";
        return nullptr;
    }
    const auto width = static_cast<int32_t>(d.info.output_width);
    const auto height = static_cast<int32_t>(d.info.output_height);
    d.pix = pixCreate(width, height, components == 1 ? 8 : 32);
    if (d.pix == nullptr || !TryResize(d.row, static_cast<size_t>(components) * static_cast<size_t>(width))) {
        reason = "image too large for memory";
        return nullptr;
    }
    if (components != 1) d.info.quantize_colors = FALSE;
    jpeg_start_decompress(&d.info);
    const l_int32 wpl = pixGetWpl(d.pix);
    l_uint32* pixels = pixGetData(d.pix);
    JSAMPROW rowPointer = d.row.data();
    for (int32_t y = 0; y < height; ++y) {
        // A stream the library has warned about is damaged and refused at once
        // (the general decoder's default), though rows would still come out.
        if (jpeg_read_scanlines(&d.info, &rowPointer, 1) == 0 || d.info.err->num_warnings > 0) {
            reason = "damaged or unsupported image file";
            return nullptr;
        }
        CopyRow(rowPointer, width, components, d.info.saw_Adobe_marker != 0,
                pixels + static_cast<size_t>(y) * static_cast<size_t>(wpl));
    }
    // Other density units (0: aspect ratio only) give no resolution.
    if (d.info.density_unit == 1) {
        pixSetXRes(d.pix, d.info.X_density);
        pixSetYRes(d.pix, d.info.Y_density);
    } else if (d.info.density_unit == 2) {  // per centimetre
        pixSetXRes(d.pix, static_cast<l_int32>(static_cast<l_float32>(d.info.X_density) * 2.54 + 0.5));
        pixSetYRes(d.pix, static_cast<l_int32>(static_cast<l_float32>(d.info.Y_density) * 2.54 + 0.5));
    }
    jpeg_finish_decompress(&d.info);
    Pix* done = d.pix;
    d.pix = nullptr;
    return PixPtr(done);
}
