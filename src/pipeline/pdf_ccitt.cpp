// A TIFF in memory: client procedures over a byte vector, and per-file message
// handlers that keep libtiff's first error as the reason.
#include "pipeline/pdf_ccitt.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace quillet {
namespace {

struct MemoryFile {
    std::vector<uint8_t> bytes;
    uint64_t pos = 0;
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    if (size <= 0 || f->pos >= f->bytes.size()) return 0;
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(size), f->bytes.size() - f->pos);
    std::memcpy(buf, f->bytes.data() + f->pos, n);
    f->pos += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    if (size <= 0) return 0;
    try {
        const uint64_t end = f->pos + static_cast<uint64_t>(size);
        if (end > f->bytes.size()) f->bytes.resize(end);
        std::memcpy(f->bytes.data() + f->pos, buf, static_cast<size_t>(size));
        f->pos = end;
        return size;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

toff_t SeekProc(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    uint64_t base = 0;
    if (whence == SEEK_CUR) base = f->pos;
    if (whence == SEEK_END) base = f->bytes.size();
    f->pos = base + off;
    return f->pos;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Keeps the first message as the reason. The fax codec warns of data that ends
// early or rows of the wrong length, so its warnings count as errors too.
int KeepMessage(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    auto* reason = static_cast<std::string*>(user);
    if (reason->empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, fmt, ap);
        *reason = text;
    }
    return 1;
}

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};
struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Opens `file` ("r" or "w") with the messages going to `libError`.
TiffPtr OpenMemory(MemoryFile& file, const char* mode, std::string& libError) {
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> opts(TIFFOpenOptionsAlloc());
    if (!opts) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), KeepMessage, &libError);
    TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), KeepMessage, &libError);
    file.pos = 0;
    return TiffPtr(TIFFClientOpenExt("memory", mode, &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                     MapProc, UnmapProc, opts.get()));
}

// Sets the tags of a one-strip 1-bit page.
void SetBilevelTags(TIFF* t, int32_t width, int32_t height, uint16_t compression) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    // White is 0, so the black runs decode as set bits.
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
}

std::string Why(const char* what, const std::string& libError) {
    return libError.empty() ? std::string(what) : std::string(what) + " (" + libError + ")";
}

}  // namespace

bool DecodeCcitt(const uint8_t* data, size_t size, const CcittParams& params, int32_t width, int32_t height,
                 PageImage& page, std::string& reason) {
    if (params.columns != width || (params.rows > 0 && params.rows != height)) {
        reason = "damaged page image: its fax parameters do not match its size";
        return false;
    }
    if (size == 0) {
        reason = "damaged page image: no fax data";
        return false;
    }
    uint16_t compression = COMPRESSION_CCITTFAX4;
    uint32_t t4options = 0;
    if (params.k > 0) t4options |= GROUP3OPT_2DENCODING;
    if (params.k >= 0) compression = COMPRESSION_CCITTFAX3;
    // One-dimensional rows without end-of-line codes, each starting on a byte.
    if (params.k == 0 && !params.endOfLine && params.encodedByteAlign) compression = COMPRESSION_CCITTRLE;
    MemoryFile file;
    std::string libError;
    {
        TiffPtr w = OpenMemory(file, "w", libError);
        if (!w) {
            reason = Why("cannot wrap the fax data", libError);
            return false;
        }
        SetBilevelTags(w.get(), width, height, compression);
        if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(w.get(), TIFFTAG_GROUP3OPTIONS, t4options);
        if (TIFFWriteRawStrip(w.get(), 0, const_cast<uint8_t*>(data), static_cast<tmsize_t>(size)) < 0 ||
            TIFFWriteDirectory(w.get()) == 0) {
            reason = Why("cannot wrap the fax data", libError);
            return false;
        }
    }
    TiffPtr r = OpenMemory(file, "r", libError);
    if (!r) {
        reason = Why("cannot wrap the fax data", libError);
        return false;
    }
    // PDF fax data need not end in a return-to-control code nor code an end of line.
    int mode = FAXMODE_NORTC;
    if (params.encodedByteAlign) mode |= FAXMODE_BYTEALIGN;
    TIFFSetField(r.get(), TIFFTAG_FAXMODE, mode);
    const int32_t rowBytes = (width + 7) / 8;
    std::vector<uint8_t> packed;
    try {
        packed.resize(static_cast<size_t>(rowBytes) * static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        reason = "not enough memory for the page";
        return false;
    }
    libError.clear();
    const tmsize_t got = TIFFReadEncodedStrip(r.get(), 0, packed.data(), static_cast<tmsize_t>(packed.size()));
    if (got < 0 || !libError.empty()) {
        reason = Why("damaged page image: the fax data does not decode", libError);
        return false;
    }
    if (!page.Allocate(width, height, 1, 0)) {
        reason = "not enough memory for the page";
        return false;
    }
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(page.Row(y), packed.data() + static_cast<size_t>(y) * static_cast<size_t>(rowBytes),
                    static_cast<size_t>(rowBytes));
    return true;
}

bool EncodeG4(const PageImage& page, std::vector<uint8_t>& out, std::string& reason) {
    if (page.bitsPerPixel != 1 || page.width <= 0 || page.height <= 0) {
        reason = "not a 1-bit page";
        return false;
    }
    MemoryFile file;
    std::string libError;
    const int32_t rowBytes = (page.width + 7) / 8;
    try {
        std::vector<uint8_t> packed(static_cast<size_t>(rowBytes) * static_cast<size_t>(page.height));
        for (int32_t y = 0; y < page.height; ++y)
            std::memcpy(packed.data() + static_cast<size_t>(y) * static_cast<size_t>(rowBytes), page.Row(y),
                        static_cast<size_t>(rowBytes));
        TiffPtr w = OpenMemory(file, "w", libError);
        if (!w) {
            reason = Why("cannot encode the page", libError);
            return false;
        }
        SetBilevelTags(w.get(), page.width, page.height, COMPRESSION_CCITTFAX4);
        if (TIFFWriteEncodedStrip(w.get(), 0, packed.data(), static_cast<tmsize_t>(packed.size())) < 0 ||
            TIFFWriteDirectory(w.get()) == 0) {
            reason = Why("cannot encode the page", libError);
            return false;
        }
    } catch (const std::bad_alloc&) {
        reason = "not enough memory";
        return false;
    }
    TiffPtr r = OpenMemory(file, "r", libError);
    uint64_t* counts = nullptr;
    if (!r || TIFFNumberOfStrips(r.get()) != 1 || TIFFGetField(r.get(), TIFFTAG_STRIPBYTECOUNTS, &counts) != 1) {
        reason = Why("cannot encode the page", libError);
        return false;
    }
    try {
        out.assign(static_cast<size_t>(counts[0]), 0);
    } catch (const std::bad_alloc&) {
        reason = "not enough memory";
        return false;
    }
    if (TIFFReadRawStrip(r.get(), 0, out.data(), static_cast<tmsize_t>(out.size())) < 0) {
        reason = Why("cannot encode the page", libError);
        return false;
    }
    return true;
}

}  // namespace quillet
