// TIFF reading and writing on libtiff's client interface: the handle reads and
// writes through the project's file layers (pread on the input, checked writes on
// the atomic file), and libtiff's messages are kept per handle, never printed.
#include "image/tiff_pages.h"

#include <leptonica/allheaders.h>
#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "image/image_data.h"
#include "platform/atomic_file.h"
#include "platform/input_file.h"

namespace {

uint64_t Word(const uint8_t* p, int bytes, bool little) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        const uint64_t b = p[little ? i : bytes - 1 - i];
        v |= b << (8 * i);
    }
    return v;
}

// Handlers that keep libtiff's messages to the handle: an error becomes the
// writer's failure when it has none yet; warnings are dropped.
int KeepError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    if (user != nullptr) {
        auto* failure = static_cast<std::string*>(user);
        if (failure->empty()) {
            char text[256];
            std::vsnprintf(text, sizeof text, fmt, ap);
            *failure = std::string("cannot encode the page (") + text + ")";
        }
    }
    return 1;
}

int DropMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Options for a handle: quiet, errors into `failure` when given.
struct OpenOptions {
    explicit OpenOptions(std::string* failure) : options(TIFFOpenOptionsAlloc()) {
        if (options == nullptr) return;
        TIFFOpenOptionsSetErrorHandlerExtR(options, failure != nullptr ? KeepError : DropMessage, failure);
        TIFFOpenOptionsSetWarningHandlerExtR(options, DropMessage, nullptr);
    }
    ~OpenOptions() {
        if (options != nullptr) TIFFOpenOptionsFree(options);
    }
    OpenOptions(const OpenOptions&) = delete;
    OpenOptions& operator=(const OpenOptions&) = delete;
    TIFFOpenOptions* options;
};

toff_t NewPosition(uint64_t position, uint64_t size, toff_t offset, int whence) {
    switch (whence) {
        case SEEK_CUR: return position + offset;
        case SEEK_END: return size + offset;
        default: return offset;
    }
}

int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}
int NoClose(thandle_t) { return 0; }

}  // namespace

bool WalkTiffDirectories(const TiffByteReader& read, uint64_t size, std::vector<uint64_t>& offsets,
                         std::string& reason) {
    offsets.clear();
    uint8_t head[16] = {};
    if (read(0, head, sizeof head) < 8 || !((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M'))) {
        reason = "not an image file";
        return false;
    }
    const bool little = head[0] == 'I';
    const uint64_t magic = Word(head + 2, 2, little);
    const bool big = magic == 43;
    if (magic != 42 && !big) {
        reason = "not an image file";
        return false;
    }
    const int offsetBytes = big ? 8 : 4;
    const int countBytes = big ? 8 : 2;
    const uint64_t entryBytes = big ? 20 : 12;
    uint64_t at = Word(head + (big ? 8 : 4), offsetBytes, little);
    std::unordered_set<uint64_t> seen;
    while (at != 0 && seen.insert(at).second) {
        offsets.push_back(at);
        uint8_t count[8] = {};
        if (at > size || size - at < static_cast<uint64_t>(countBytes) ||
            read(at, count, static_cast<size_t>(countBytes)) != countBytes)
            break;
        const uint64_t entries = Word(count, countBytes, little);
        if (entries > (size - at) / entryBytes) break;
        const uint64_t next = at + static_cast<uint64_t>(countBytes) + entries * entryBytes;
        uint8_t link[8] = {};
        if (next > size || size - next < static_cast<uint64_t>(offsetBytes) ||
            read(next, link, static_cast<size_t>(offsetBytes)) != offsetBytes)
            break;
        at = Word(link, offsetBytes, little);
    }
    if (offsets.empty()) {
        reason = "damaged or unsupported image file";
        return false;
    }
    return true;
}

bool WalkTiffDirectories(const CInputFile& file, std::vector<uint64_t>& offsets, std::string& reason) {
    const TiffByteReader read = [&file](uint64_t offset, void* data, std::size_t count) {
        return file.ReadAt(offset, data, count);
    };
    return WalkTiffDirectories(read, static_cast<uint64_t>(file.Size()), offsets, reason);
}

bool StartChainAt(uint8_t* data, std::size_t size, uint64_t offset) {
    if (size < 16 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'))) return false;
    const bool little = data[0] == 'I';
    const uint64_t magic = Word(data + 2, 2, little);
    if (magic != 42 && magic != 43) return false;
    const int bytes = magic == 43 ? 8 : 4;
    uint8_t* at = data + (magic == 43 ? 8 : 4);
    for (int i = 0; i < bytes; ++i) at[little ? i : bytes - 1 - i] = static_cast<uint8_t>(offset >> (8 * i));
    return true;
}

// The reader's client procedures: reads go to pread on the input file.
struct TiffReaderCallbacks {
    static CTiffReader& Of(thandle_t h) { return *static_cast<CTiffReader*>(h); }
    static tmsize_t Read(thandle_t h, void* data, tmsize_t size) {
        CTiffReader& r = Of(h);
        const int64_t got = r.input->ReadAt(r.position, data, static_cast<size_t>(size));
        if (got < 0) return -1;
        r.position += static_cast<uint64_t>(got);
        return static_cast<tmsize_t>(got);
    }
    static tmsize_t Write(thandle_t, void*, tmsize_t) { return -1; }
    static toff_t Seek(thandle_t h, toff_t offset, int whence) {
        CTiffReader& r = Of(h);
        r.position = NewPosition(r.position, static_cast<uint64_t>(r.input->Size()), offset, whence);
        return r.position;
    }
    static toff_t Size(thandle_t h) { return static_cast<toff_t>(Of(h).input->Size()); }
};

CTiffReader::~CTiffReader() {
    if (handle != nullptr) TIFFClose(handle);
}

bool CTiffReader::Open(const CInputFile& file, std::string& reason) {
    if (handle != nullptr) TIFFClose(handle);
    handle = nullptr;
    input = &file;
    position = 0;
    current = -1;
    OpenOptions options(nullptr);
    // 'h': read only the header here; directories are read by offset.
    handle = TIFFClientOpenExt("input", "rh", this, TiffReaderCallbacks::Read, TiffReaderCallbacks::Write,
                               TiffReaderCallbacks::Seek, NoClose, TiffReaderCallbacks::Size, NoMap, NoUnmap,
                               options.options);
    if (handle == nullptr) {
        reason = "damaged or unsupported image file";
        return false;
    }
    return true;
}

bool CTiffReader::ReadPageInfo(int64_t index, uint64_t offset, TiffPageInfo& info, std::string& reason) {
    info = TiffPageInfo();
    uint32_t w = 0, h = 0;
    uint16_t bps = 1, spp = 1, photometric = 0;
    if (handle == nullptr) {
        reason = "no open file";
        return false;
    }
    if (index != current) {
        // The next one on from the current directory, else sought by its offset.
        const bool next = index == current + 1 && TIFFReadDirectory(handle) != 0 &&
                          TIFFCurrentDirOffset(handle) == offset;
        current = -1;
        if (!next && TIFFSetSubDirectory(handle, offset) == 0) {
            reason = "damaged or unsupported image file";
            return false;
        }
        current = index;
    }
    if (TIFFGetField(handle, TIFFTAG_IMAGEWIDTH, &w) == 0 || TIFFGetField(handle, TIFFTAG_IMAGELENGTH, &h) == 0) {
        reason = "damaged or unsupported image file";
        return false;
    }
    TIFFGetFieldDefaulted(handle, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(handle, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(handle, TIFFTAG_PHOTOMETRIC, &photometric);
    info.width = w;
    info.height = h;
    info.bitsPerSample = bps;
    info.samplesPerPixel = spp;
    info.photometric = photometric;
    info.tiled = TIFFIsTiled(handle) != 0;
    info.palette = photometric == PHOTOMETRIC_PALETTE;
    return true;
}

namespace {

// The palette of the current directory as a Leptonica colormap of `depth` bits.
PIXCMAP* TiffPalette(TIFF* tif, int32_t depth) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) == 0) return nullptr;
    PIXCMAP* cmap = pixcmapCreate(depth);
    if (cmap == nullptr) return nullptr;
    for (int32_t i = 0; i < (1 << depth); ++i) pixcmapAddColor(cmap, red[i] >> 8, green[i] >> 8, blue[i] >> 8);
    return cmap;
}

// Copies one decoded tile into the page at (x0, y0), clipped to the page.
void CopyTile(const uint8_t* tile, uint32_t tileWidth, uint32_t tileHeight, uint32_t x0, uint32_t y0,
              const TiffPageInfo& info, Pix* pix) {
    const uint32_t w = static_cast<uint32_t>(info.width), h = static_cast<uint32_t>(info.height);
    const l_int32 wpl = pixGetWpl(pix);
    l_uint32* data = pixGetData(pix);
    const int32_t bits = info.bitsPerSample * info.samplesPerPixel;
    const size_t rowBytes = (static_cast<size_t>(tileWidth) * static_cast<size_t>(bits) + 7) / 8;
    const bool invert = (info.photometric == PHOTOMETRIC_MINISBLACK && bits == 1) ||
                        (info.photometric == PHOTOMETRIC_MINISWHITE && bits == 8);
    for (uint32_t ty = 0; ty < tileHeight && y0 + ty < h; ++ty) {
        const uint8_t* row = tile + ty * rowBytes;
        l_uint32* line = data + static_cast<size_t>(y0 + ty) * static_cast<size_t>(wpl);
        for (uint32_t tx = 0; tx < tileWidth && x0 + tx < w; ++tx) {
            const uint32_t x = x0 + tx;
            if (bits == 1) {
                const bool set = ((row[tx >> 3] >> (7 - (tx & 7))) & 1) != 0;
                if (set != invert) SET_DATA_BIT(line, x);
            } else if (bits == 8) {
                SET_DATA_BYTE(line, x, invert ? 255 - row[tx] : row[tx]);
            } else {
                const uint8_t* p = row + 3 * static_cast<size_t>(tx);
                l_uint32 pixel = 0;
                composeRGBPixel(p[0], p[1], p[2], &pixel);
                line[x] = pixel;
            }
        }
    }
}

}  // namespace

PixPtr CTiffReader::DecodeTiledPage(const TiffPageInfo& info, std::string& reason) {
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(handle, TIFFTAG_PLANARCONFIG, &planar);
    const bool gray = info.samplesPerPixel == 1 && (info.bitsPerSample == 1 || info.bitsPerSample == 8) &&
                      (info.photometric == PHOTOMETRIC_MINISWHITE || info.photometric == PHOTOMETRIC_MINISBLACK ||
                       (info.palette && info.bitsPerSample == 8));
    const bool rgb = info.samplesPerPixel == 3 && info.bitsPerSample == 8 && info.photometric == PHOTOMETRIC_RGB;
    if (handle == nullptr || planar != PLANARCONFIG_CONTIG || (!gray && !rgb)) {
        reason = "tiled TIFF of " + std::to_string(info.samplesPerPixel) + "x" + std::to_string(info.bitsPerSample) +
                 " bits per pixel is not supported (tiled pages of 1-bit, 8-bit gray or palette, or RGB are)";
        return nullptr;
    }
    uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(handle, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(handle, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t tileBytes = TIFFTileSize(handle);
    const size_t rowBytes = (static_cast<size_t>(tileWidth) * static_cast<size_t>(info.bitsPerSample) *
                                 static_cast<size_t>(info.samplesPerPixel) + 7) / 8;
    if (tileWidth == 0 || tileHeight == 0 || tileBytes <= 0 ||
        static_cast<uint64_t>(tileBytes) < static_cast<uint64_t>(rowBytes) * tileHeight) {
        reason = "damaged or unsupported image file";
        return nullptr;
    }
    const int32_t depth = rgb ? 32 : info.bitsPerSample;
    PixPtr pix(pixCreate(static_cast<l_int32>(info.width), static_cast<l_int32>(info.height), depth));
    if (!pix) {
        reason = "image too large for memory";
        return nullptr;
    }
    if (rgb) pixSetSpp(pix.get(), 3);
    if (info.palette) {
        PIXCMAP* cmap = TiffPalette(handle, depth);
        if (cmap == nullptr || pixSetColormap(pix.get(), cmap) != 0) {
            reason = "damaged or unsupported image file";
            return nullptr;
        }
    }
    std::vector<uint8_t> tile;
    try {
        tile.resize(static_cast<size_t>(tileBytes));
    } catch (...) {
        reason = "image too large for memory";
        return nullptr;
    }
    for (uint32_t y = 0; y < info.height; y += tileHeight) {
        for (uint32_t x = 0; x < info.width; x += tileWidth) {
            const uint32_t index = TIFFComputeTile(handle, x, y, 0, 0);
            if (TIFFReadEncodedTile(handle, index, tile.data(), tileBytes) < 0) {
                reason = "damaged or unsupported image file";
                return nullptr;
            }
            CopyTile(tile.data(), tileWidth, tileHeight, x, y, info, pix.get());
        }
    }
    float xres = 0, yres = 0;
    uint16_t unit = RESUNIT_INCH;
    if (TIFFGetField(handle, TIFFTAG_XRESOLUTION, &xres) != 0 && TIFFGetField(handle, TIFFTAG_YRESOLUTION, &yres) != 0) {
        TIFFGetFieldDefaulted(handle, TIFFTAG_RESOLUTIONUNIT, &unit);
        const float scale = unit == RESUNIT_CENTIMETER ? 2.54f : 1.0f;
        if (xres > 0 && yres > 0 && xres * scale < 1e7f && yres * scale < 1e7f)
            pixSetResolution(pix.get(), static_cast<l_int32>(xres * scale + 0.5f), static_cast<l_int32>(yres * scale + 0.5f));
    }
    return pix;
}

// The writer's client procedures: writes go through the atomic file's checked writes.
struct TiffWriterCallbacks {
    static CAtomicFile& Of(thandle_t h) { return *static_cast<CTiffStreamWriter*>(h)->file; }
    static tmsize_t Read(thandle_t h, void* data, tmsize_t size) {
        CAtomicFile& f = Of(h);
        const int64_t got = f.ReadAt(f.Position(), data, static_cast<size_t>(size));
        if (got < 0) return -1;
        f.Seek(f.Position() + static_cast<uint64_t>(got));
        return static_cast<tmsize_t>(got);
    }
    static tmsize_t Write(thandle_t h, void* data, tmsize_t size) {
        std::string reason;
        if (size < 0 || !Of(h).Write(data, static_cast<size_t>(size), reason)) return -1;
        return size;
    }
    static toff_t Seek(thandle_t h, toff_t offset, int whence) {
        CAtomicFile& f = Of(h);
        f.Seek(NewPosition(f.Position(), f.Size(), offset, whence));
        return f.Position();
    }
    static toff_t Size(thandle_t h) { return Of(h).Size(); }
};

CTiffStreamWriter::~CTiffStreamWriter() {
    if (handle != nullptr) TIFFClose(handle);  // the atomic file is discarded by its owner
}

bool CTiffStreamWriter::Open(CAtomicFile& target, std::string& reason) {
    if (handle != nullptr) TIFFClose(handle);
    file = &target;
    failure.clear();
    OpenOptions options(&failure);
    handle = TIFFClientOpenExt("output", "w", this, TiffWriterCallbacks::Read, TiffWriterCallbacks::Write,
                               TiffWriterCallbacks::Seek, NoClose, TiffWriterCallbacks::Size, NoMap, NoUnmap,
                               options.options);
    if (handle == nullptr) {
        reason = target.Failed() ? target.Failure() : failure.empty() ? "cannot start the TIFF file" : failure;
        return false;
    }
    return true;
}

namespace {

// The default resolution of a page that has none, as the general writer uses.
constexpr float kDefaultTiffDpi = 300.0f;

bool SetPageFields(TIFF* tif, const CImageData& image) {
    const bool bilevel = image.bitCount == 1;
    const bool colour = image.bitCount == 24;
    const float xres = image.xResolution > 0 ? static_cast<float>(image.xResolution) : kDefaultTiffDpi;
    const float yres = image.yResolution > 0 ? static_cast<float>(image.yResolution) : kDefaultTiffDpi;
    return TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width)) != 0 &&
           TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height)) != 0 &&
           TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bilevel ? 1 : 8)) != 0 &&
           TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(colour ? 3 : 1)) != 0 &&
           TIFFSetField(tif, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_CONTIG)) != 0 &&
           TIFFSetField(tif, TIFFTAG_COMPRESSION,
                        static_cast<uint16_t>(bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW)) != 0 &&
           TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                        static_cast<uint16_t>(bilevel   ? PHOTOMETRIC_MINISWHITE
                                              : colour ? PHOTOMETRIC_RGB
                                                       : PHOTOMETRIC_MINISBLACK)) != 0 &&
           TIFFSetField(tif, TIFFTAG_FILLORDER, static_cast<uint16_t>(FILLORDER_MSB2LSB)) != 0 &&
           TIFFSetField(tif, TIFFTAG_ORIENTATION, static_cast<uint16_t>(ORIENTATION_TOPLEFT)) != 0 &&
           TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(image.height)) != 0 &&
           TIFFSetField(tif, TIFFTAG_XRESOLUTION, xres) != 0 && TIFFSetField(tif, TIFFTAG_YRESOLUTION, yres) != 0 &&
           TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, static_cast<uint16_t>(RESUNIT_INCH)) != 0;
}

}  // namespace

bool CTiffStreamWriter::Append(const CImageData& image, std::string& reason) {
    if (handle == nullptr) {
        reason = "no open file";
        return false;
    }
    const auto fail = [&](const char* what) {
        reason = file->Failed() ? file->Failure() : !failure.empty() ? failure : std::string(what);
        return false;
    };
    if (!SetPageFields(handle, image)) return fail("cannot encode the page");
    std::vector<uint8_t> row;
    if (image.bitCount == 24) row.resize(static_cast<size_t>(image.width) * 3);
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* line = image.rows[y];
        if (image.bitCount == 24) {
            // The image keeps blue, green, red; TIFF wants red, green, blue.
            for (int32_t x = 0; x < image.width; ++x) {
                row[3 * x] = line[3 * x + 2];
                row[3 * x + 1] = line[3 * x + 1];
                row[3 * x + 2] = line[3 * x];
            }
            line = row.data();
        }
        if (TIFFWriteScanline(handle, line, static_cast<uint32_t>(y), 0) < 0) return fail("cannot encode the page");
    }
    if (TIFFWriteDirectory(handle) == 0 || file->Failed() || !failure.empty()) return fail("cannot write the page");
    return true;
}

bool CTiffStreamWriter::Finish(int32_t pages, std::string& reason) {
    if (handle == nullptr) {
        reason = "no open file";
        return false;
    }
    TIFFClose(handle);
    handle = nullptr;
    if (file->Failed() || !failure.empty()) {
        reason = file->Failed() ? file->Failure() : failure;
        return false;
    }
    // What was written is read back: the chain must hold every page.
    std::vector<uint64_t> offsets;
    const CAtomicFile& out = *file;
    const TiffByteReader read = [&out](uint64_t offset, void* data, std::size_t count) {
        return out.ReadAt(offset, data, count);
    };
    if (!WalkTiffDirectories(read, out.Size(), offsets, reason) || offsets.size() != static_cast<size_t>(pages)) {
        reason = "the written file does not hold every page";
        return false;
    }
    return true;
}
