// Image file codec on Leptonica, used for file input and output only. Files are
// read whole into memory and decoded there, and encoded into memory before one
// write, so a failure never leaves a half-loaded image or a half-written file.
// Leptonica's Pix keeps pixels in 32-bit words, leftmost pixel in the most
// significant bits, 1 bit set = black; the copies below assemble the words from the
// image's bytes explicitly, so they do not depend on the machine's byte order.
#include "image/image_codec.h"

#include <leptonica/allheaders.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/image_data.h"
#include "platform/try_alloc.h"

namespace {

void DiscardMessage(const char*) {}

// Leptonica reports failures on stderr; the codec reports them through its results.
class QuietLeptonica {
public:
    QuietLeptonica() : previous(setMsgSeverity(L_SEVERITY_NONE)) { leptSetStderrHandler(DiscardMessage); }
    ~QuietLeptonica() {
        leptSetStderrHandler(nullptr);  // back to Leptonica's default
        setMsgSeverity(previous);
    }
    QuietLeptonica(const QuietLeptonica&) = delete;
    QuietLeptonica& operator=(const QuietLeptonica&) = delete;

private:
    l_int32 previous;
};

struct PixDeleter {
    void operator()(PIX* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

struct LeptFree {
    void operator()(l_uint8* p) const { lept_free(p); }
};

enum class FileKind { kNone, kBmp, kTiff, kJpeg, kPng, kPbm, kPgm, kPpm, kPnm };

std::string LowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

FileKind KindOf(const std::string& path) {
    const std::string e = LowerExtension(path);
    if (e == "bmp") return FileKind::kBmp;
    if (e == "tif" || e == "tiff") return FileKind::kTiff;
    if (e == "jpg" || e == "jpeg") return FileKind::kJpeg;
    if (e == "png") return FileKind::kPng;
    if (e == "pbm") return FileKind::kPbm;
    if (e == "pgm") return FileKind::kPgm;
    if (e == "ppm") return FileKind::kPpm;
    if (e == "pnm") return FileKind::kPnm;
    return FileKind::kNone;
}

std::string ErrnoReason(int err) {
    switch (err) {
        case ENOENT: return "no such file";
        case EACCES: return "permission denied";
        case EISDIR: return "is a directory";
        case ENOTDIR: return "no such directory";
        case ENOSPC: return "no space left on device";
        case EROFS: return "read-only file system";
        default: return std::strerror(err);
    }
}

// Reads the whole file. Returns false with a reason when it cannot.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data, std::string& reason) {
    struct stat st {};
    if (path.empty()) {
        reason = "no such file";
        return false;
    }
    if (stat(path.c_str(), &st) != 0) {
        reason = ErrnoReason(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        reason = "is a directory";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        reason = ErrnoReason(errno);
        return false;
    }
    data.clear();
    uint8_t block[65536];
    bool ok = TryReserve(data, static_cast<size_t>(std::max<off_t>(st.st_size, 0)));
    if (!ok) reason = "not enough memory to read it";
    while (ok) {
        const size_t got = std::fread(block, 1, sizeof block, f);
        if (got > 0) {
            // The file's size was reserved; a file that grows meanwhile doubles it.
            if (data.size() + got > data.capacity() && !TryReserve(data, 2 * (data.size() + got))) {
                ok = false;
                reason = "not enough memory to read it";
                break;
            }
            data.insert(data.end(), block, block + got);
        }
        if (got < sizeof block) {
            if (std::ferror(f)) {
                ok = false;
                reason = ErrnoReason(errno);
            }
            break;
        }
    }
    std::fclose(f);
    if (ok && data.empty()) {
        reason = "empty file";
        ok = false;
    }
    return ok;
}

// Pix words from image bytes and back: byte 4k + i of a row is bits 31 - 8i .. 24 - 8i
// of word k. For 1 and 8 bits per pixel the image's stride is exactly wpl * 4 bytes.
void BytesToWords(const uint8_t* bytes, l_uint32* words, int32_t wpl) {
    for (int32_t k = 0; k < wpl; ++k, bytes += 4)
        words[k] = static_cast<l_uint32>(bytes[0]) << 24 | static_cast<l_uint32>(bytes[1]) << 16 |
                   static_cast<l_uint32>(bytes[2]) << 8 | static_cast<l_uint32>(bytes[3]);
}

void WordsToBytes(const l_uint32* words, uint8_t* bytes, int32_t wpl) {
    for (int32_t k = 0; k < wpl; ++k, bytes += 4) {
        const l_uint32 w = words[k];
        bytes[0] = static_cast<uint8_t>(w >> 24);
        bytes[1] = static_cast<uint8_t>(w >> 16);
        bytes[2] = static_cast<uint8_t>(w >> 8);
        bytes[3] = static_cast<uint8_t>(w);
    }
}

// Palette index of pixel x of a colormapped line of depth d (1, 2, 4 or 8).
inline int32_t IndexAt(const l_uint32* line, int32_t x, int32_t d) {
    switch (d) {
        case 1: return static_cast<int32_t>(GET_DATA_BIT(line, x));
        case 2: return static_cast<int32_t>(GET_DATA_DIBIT(line, x));
        case 4: return static_cast<int32_t>(GET_DATA_QBIT(line, x));
        default: return static_cast<int32_t>(GET_DATA_BYTE(line, x));
    }
}

// A colormapped Pix through its palette: black and white 1-bit palettes stay 1 bit
// (set = the black entry), other gray palettes become 8-bit gray, colour palettes
// 32-bit colour.
PixPtr ThroughPalette(PIX* pix) {
    PIXCMAP* cmap = pixGetColormap(pix);
    l_int32 w = 0, h = 0, d = 0;
    pixGetDimensions(pix, &w, &h, &d);
    if (d != 1 && d != 2 && d != 4 && d != 8) return nullptr;
    const int32_t count = pixcmapGetCount(cmap);
    const int32_t entries = 1 << d;
    std::vector<l_int32> red(static_cast<size_t>(entries), 0), green(red), blue(red);
    bool gray = true;
    for (int32_t i = 0; i < entries; ++i) {
        // Indices beyond the palette read as black, as most decoders do.
        if (i < count) pixcmapGetColor(cmap, i, &red[i], &green[i], &blue[i]);
        if (red[i] != green[i] || green[i] != blue[i]) gray = false;
    }
    const l_int32 wplIn = pixGetWpl(pix);
    const l_uint32* in = pixGetData(pix);
    if (d == 1 && gray && count == 2 && ((red[0] == 0 && red[1] == 255) || (red[0] == 255 && red[1] == 0))) {
        PixPtr out(pixCreate(w, h, 1));
        if (!out) return nullptr;
        const l_int32 wpl = pixGetWpl(out.get());
        l_uint32* o = pixGetData(out.get());
        const l_uint32 flip = red[1] == 255 ? 0xffffffffu : 0u;  // index 0 is black: invert
        for (int32_t y = 0; y < h; ++y)
            for (int32_t k = 0; k < wpl; ++k) o[y * wpl + k] = in[y * wplIn + k] ^ flip;
        pixSetPadBits(out.get(), 0);
        return out;
    }
    PixPtr out(pixCreate(w, h, gray ? 8 : 32));
    if (!out) return nullptr;
    const l_int32 wpl = pixGetWpl(out.get());
    l_uint32* o = pixGetData(out.get());
    for (int32_t y = 0; y < h; ++y) {
        const l_uint32* line = in + static_cast<size_t>(y) * wplIn;
        l_uint32* oline = o + static_cast<size_t>(y) * wpl;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t i = IndexAt(line, x, d);
            if (gray) {
                SET_DATA_BYTE(oline, x, red[i]);
            } else {
                oline[x] = static_cast<l_uint32>(red[i]) << L_RED_SHIFT |
                           static_cast<l_uint32>(green[i]) << L_GREEN_SHIFT |
                           static_cast<l_uint32>(blue[i]) << L_BLUE_SHIFT;
            }
        }
    }
    if (!gray) pixSetSpp(out.get(), 3);
    return out;
}

// Brings a decoded Pix to one of the three layouts the image has: 1 bit without
// palette (set = black), 8-bit gray without palette, 32-bit colour. The result
// keeps the resolution of the decoded Pix.
PixPtr Normalised(PixPtr pix) {
    if (!pix) return nullptr;
    PixPtr result;
    const l_int32 d = pixGetDepth(pix.get());
    if (pixGetColormap(pix.get()) != nullptr) {
        result = ThroughPalette(pix.get());
    } else if (d == 1 || d == 8) {
        return pix;
    } else if (d == 2 || d == 4 || d == 16) {
        result.reset(pixConvertTo8(pix.get(), 0));
    } else if (d == 24) {
        result.reset(pixConvertTo32(pix.get()));
    } else if (d == 32) {
        if (pixGetSpp(pix.get()) != 4) return pix;
        // Transparent areas become paper.
        result.reset(pixAlphaBlendUniform(pix.get(), 0xffffff00));
    }
    if (result) pixCopyResolution(result.get(), pix.get());
    return result;
}

// Fills `image` from a normalised Pix. Returns false when the image cannot be made.
bool PixToImage(PIX* pix, CImageData& image) {
    l_int32 w = 0, h = 0, d = 0;
    pixGetDimensions(pix, &w, &h, &d);
    const int32_t bits = d == 32 ? 24 : d;
    if (image.Create(w, h, bits, 0) == 0) return false;
    const l_int32 wpl = pixGetWpl(pix);
    const l_uint32* data = pixGetData(pix);
    for (int32_t y = 0; y < h; ++y) {
        const l_uint32* line = data + static_cast<size_t>(y) * wpl;
        uint8_t* row = image.rows[y];
        if (bits == 24) {
            for (int32_t x = 0; x < w; ++x) {
                const l_uint32 p = line[x];
                row[3 * x] = static_cast<uint8_t>(p >> L_BLUE_SHIFT);
                row[3 * x + 1] = static_cast<uint8_t>(p >> L_GREEN_SHIFT);
                row[3 * x + 2] = static_cast<uint8_t>(p >> L_RED_SHIFT);
            }
        } else {
            WordsToBytes(line, row, std::min<int32_t>(wpl, image.stride / 4));
        }
    }
    if (bits == 1) {
        // Bits after the last pixel of a row belong to no pixel: keep them clear.
        const int32_t tail = w & 7;
        if (tail != 0)
            for (int32_t y = 0; y < h; ++y) image.rows[y][w >> 3] &= static_cast<uint8_t>(0xff00u >> tail);
    }
    return true;
}

PixPtr ImageToPix(const CImageData& image) {
    const int32_t depth = image.bitCount == 24 ? 32 : image.bitCount;
    PixPtr pix(pixCreate(image.width, image.height, depth));
    if (!pix) return nullptr;
    const l_int32 wpl = pixGetWpl(pix.get());
    l_uint32* data = pixGetData(pix.get());
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.rows[y];
        l_uint32* line = data + static_cast<size_t>(y) * wpl;
        if (depth == 32) {
            for (int32_t x = 0; x < image.width; ++x)
                line[x] = static_cast<l_uint32>(row[3 * x + 2]) << L_RED_SHIFT |
                          static_cast<l_uint32>(row[3 * x + 1]) << L_GREEN_SHIFT |
                          static_cast<l_uint32>(row[3 * x]) << L_BLUE_SHIFT;
        } else {
            BytesToWords(row, line, std::min<int32_t>(wpl, image.stride / 4));
        }
    }
    if (depth == 32) pixSetSpp(pix.get(), 3);
    if (depth == 1) pixSetPadBits(pix.get(), 0);
    pixSetResolution(pix.get(), std::max(image.xResolution, 0), std::max(image.yResolution, 0));
    return pix;
}

uint32_t Crc32(const uint8_t* p, size_t n) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int32_t k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline uint32_t BigEndian32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

// True when a PNG file's chunks are all present with good checksums up to IEND.
// The PNG decoder prints its own errors on stderr, so damaged files are turned
// away before they reach it.
bool PngIsWhole(const std::vector<uint8_t>& data) {
    size_t at = 8;  // after the signature
    while (at + 12 <= data.size()) {
        const uint32_t length = BigEndian32(&data[at]);
        if (length > data.size() - at - 12) return false;
        const uint8_t* type = &data[at + 4];
        if (Crc32(type, static_cast<size_t>(length) + 4) != BigEndian32(type + 4 + length)) return false;
        if (std::memcmp(type, "IEND", 4) == 0) return true;
        at += static_cast<size_t>(length) + 12;
    }
    return false;
}

// True when a JPEG stream starts with its start marker and has an end marker near
// its end (a little trailing padding is allowed).
bool JpegIsWhole(const std::vector<uint8_t>& data) {
    if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    constexpr size_t kTrailing = 4096;
    const size_t from = data.size() > kTrailing ? data.size() - kTrailing : 2;
    for (size_t i = data.size() - 1; i > from; --i)
        if (data[i - 1] == 0xFF && data[i] == 0xD9) return true;
    return false;
}

// Decodes the file's first page into a normalised Pix, with a reason on failure.
PixPtr DecodeFile(const std::string& path, std::string& reason) {
    std::vector<uint8_t> data;
    if (!ReadWholeFile(path, data, reason)) return nullptr;
    l_int32 format = IFF_UNKNOWN;
    if (data.size() < 12 || findFileFormatBuffer(data.data(), &format) != 0 || format == IFF_UNKNOWN) {
        reason = "not an image file";
        return nullptr;
    }
    if (format == IFF_PNG && !PngIsWhole(data)) {
        reason = "damaged or unsupported image file";
        return nullptr;
    }
    // The JPEG decoder prints warnings on stderr for a stream cut short; such a
    // stream (no end marker) is refused here instead of loading half gray.
    if (format == IFF_JFIF_JPEG && !JpegIsWhole(data)) {
        reason = "damaged or unsupported image file";
        return nullptr;
    }
    PixPtr pix(pixReadMem(data.data(), data.size()));
    if (!pix) {
        reason = "damaged or unsupported image file";
        return nullptr;
    }
    PixPtr normal = Normalised(std::move(pix));
    if (!normal) reason = "unsupported pixel format or not enough memory";
    return normal;
}

bool WriteWholeFile(const std::string& path, const l_uint8* data, size_t size, std::string& reason) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        reason = ErrnoReason(errno);
        return false;
    }
    bool ok = std::fwrite(data, 1, size, f) == size;
    int err = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        reason = ErrnoReason(err);
        std::remove(path.c_str());
    }
    return ok;
}

}  // namespace

int32_t CImageCodecBase::LoadThumbnail(CImageData&, const std::string&, int32_t, int32_t) { return 0; }

std::unique_ptr<CImageCodec> CImageCodec::CreateNothrow() {
    return TryMakeUnique<CImageCodec>();
}

bool CImageCodec::IsKnownExtension(const std::string& path) { return KindOf(path) != FileKind::kNone; }

bool CImageCodec::IsTiffPath(const std::string& path) { return KindOf(path) == FileKind::kTiff; }

void CImageCodec::Adopt(CImageData& image, CImageData& loaded) {
    image.FreeBits();
    image.pixelStore.swap(loaded.pixelStore);
    image.rowStore.swap(loaded.rowStore);
    // The row pointers point into the moved buffer, which keeps its address.
    image.bits = image.pixelStore.data();
    image.rows = image.rowStore.data();
    image.width = loaded.width;
    image.height = loaded.height;
    image.bitCount = loaded.bitCount;
    image.stride = loaded.stride;
    loaded.bits = nullptr;
    loaded.rows = nullptr;
}

int32_t CImageCodec::Load(CImageData& image, const std::string& path) {
    std::string reason;
    return LoadFile(image, path, reason);
}

int32_t CImageCodec::LoadFile(CImageData& image, const std::string& path, std::string& reason) {
    QuietLeptonica quiet;
    PixPtr pix = DecodeFile(path, reason);
    if (!pix) return 0;
    CImageData loaded;
    if (!PixToImage(pix.get(), loaded)) {
        reason = "image too large for memory";
        return 0;
    }
    l_int32 xres = 0, yres = 0;
    pixGetResolution(pix.get(), &xres, &yres);
    Adopt(image, loaded);
    image.xResolution = xres;
    image.yResolution = yres;
    image.resolutionKnown = (xres != 0 || yres != 0) ? 1 : 0;
    return 1;
}

int32_t CImageCodec::Save(const CImageData& image, const std::string& path, int32_t option) {
    std::string reason;
    return SaveFile(image, path, option, reason);
}

int32_t CImageCodec::SaveFile(const CImageData& image, const std::string& path, int32_t option,
                              std::string& reason) {
    QuietLeptonica quiet;
    if (!image.HasPixels() || (image.bitCount != 1 && image.bitCount != 8 && image.bitCount != 24) ||
        image.width <= 0 || image.height <= 0) {
        reason = "no image to write";
        return 0;
    }
    const FileKind kind = KindOf(path);
    if (kind == FileKind::kNone) {
        reason = "unknown image file extension";
        return 0;
    }
    PixPtr pix = ImageToPix(image);
    if (!pix) {
        reason = "not enough memory";
        return 0;
    }
    l_int32 format = IFF_UNKNOWN;
    PixPtr widened;
    switch (kind) {
        case FileKind::kBmp:
            format = IFF_BMP;
            // 256 grays, entry i = level i: the writer then keeps the resolution.
            if (image.bitCount == 8) pixSetColormap(pix.get(), pixcmapCreateLinear(8, 256));
            break;
        case FileKind::kTiff: format = image.bitCount == 1 && option == 3 ? IFF_TIFF_G4 : IFF_TIFF_LZW; break;
        case FileKind::kPng: format = IFF_PNG; break;
        case FileKind::kJpeg:
            format = IFF_JFIF_JPEG;
            if (image.bitCount == 1) widened.reset(pixConvert1To8(nullptr, pix.get(), 255, 0));
            break;
        case FileKind::kPnm: format = IFF_PNM; break;
        case FileKind::kPbm:
            format = IFF_PNM;
            if (image.bitCount != 1) {
                reason = std::string(image.bitCount == 8 ? "an 8-bit gray" : "a 24-bit colour") +
                         " image does not fit a .pbm file";
                return 0;
            }
            break;
        case FileKind::kPgm:
            format = IFF_PNM;
            if (image.bitCount == 24) {
                reason = "a 24-bit image does not fit a .pgm file";
                return 0;
            }
            if (image.bitCount == 1) widened.reset(pixConvert1To8(nullptr, pix.get(), 255, 0));
            break;
        case FileKind::kPpm:
            format = IFF_PNM;
            if (image.bitCount != 24) widened.reset(pixConvertTo32(pix.get()));
            break;
        case FileKind::kNone: break;
    }
    if (widened) {
        pixCopyResolution(widened.get(), pix.get());
        pix = std::move(widened);
    } else if (format == IFF_JFIF_JPEG && image.bitCount == 1) {
        reason = "not enough memory";
        return 0;
    }
    if (pixGetDepth(pix.get()) == 32) pixSetSpp(pix.get(), 3);
    l_uint8* raw = nullptr;
    size_t size = 0;
    const l_int32 failed = pixWriteMem(&raw, &size, pix.get(), format);
    std::unique_ptr<l_uint8, LeptFree> encoded(raw);
    if (failed != 0 || !encoded || size == 0) {
        reason = "cannot encode the image";
        return 0;
    }
    return WriteWholeFile(path, encoded.get(), size, reason) ? 1 : 0;
}

int32_t CImageCodec::LoadThumbnail(CImageData& image, const std::string& path, int32_t maxWidth,
                                   int32_t maxHeight) {
    if (maxWidth <= 0 || maxHeight <= 0) return 0;
    QuietLeptonica quiet;
    std::string reason;
    PixPtr pix = DecodeFile(path, reason);
    if (!pix) return 0;
    const int64_t w0 = pixGetWidth(pix.get());
    const int64_t h0 = pixGetHeight(pix.get());
    if (w0 <= 0 || h0 <= 0) return 0;
    int64_t w = 0, h = 0;
    if (static_cast<double>(maxWidth) / static_cast<double>(w0) >=
        static_cast<double>(maxHeight) / static_cast<double>(h0)) {
        w = w0 * maxHeight / h0;
        h = maxHeight;
    } else {
        w = maxWidth;
        h = h0 * maxWidth / w0;
    }
    // A very long, thin page still gives a thumbnail of at least one pixel.
    w = std::max<int64_t>(w, 1);
    h = std::max<int64_t>(h, 1);
    PixPtr scaled(pixScaleToSize(pix.get(), static_cast<l_int32>(w), static_cast<l_int32>(h)));
    if (!scaled) return 0;
    if (pixGetDepth(scaled.get()) == 32) pixSetSpp(scaled.get(), 3);
    PixPtr normal = Normalised(std::move(scaled));
    if (!normal || pixGetWidth(normal.get()) != w || pixGetHeight(normal.get()) != h) return 0;
    CImageData thumb;
    if (!PixToImage(normal.get(), thumb)) return 0;
    const int32_t xres = image.xResolution, yres = image.yResolution;
    Adopt(image, thumb);
    image.xResolution = xres;
    image.yResolution = yres;
    return 1;
}
