// Image file codec on Leptonica, used for file input and output only; binary PNM
// and JPEG are decoded by the codec's own readers (pnm_reader, jpeg_reader) into
// the same Pix the general decoder gives. Files are read whole into memory and
// decoded there, and encoded into memory before one write, so a failure never
// leaves a half-loaded image or a half-written file.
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
#include <limits>
#include <mutex>
#include <vector>

#include "image/bmp_rle.h"
#include "image/image_data.h"
#include "image/image_header.h"
#include "image/jpeg_reader.h"
#include "image/pix_bridge.h"
#include "image/pnm_reader.h"
#include "image/tiff_pages.h"
#include "platform/atomic_file.h"
#include "platform/input_file.h"
#include "platform/try_alloc.h"

namespace {

void DiscardMessage(const char*) {}

// Leptonica reports failures on stderr; the codec reports them through its results.
// Its message settings are process-wide: the first codec call in progress turns
// them off and the last one to end puts them back, so codecs on several threads
// never turn messages back on under each other.
class QuietLeptonica {
public:
    QuietLeptonica() {
        std::lock_guard<std::mutex> lock(Mutex());
        if (Users()++ == 0) {
            Previous() = setMsgSeverity(L_SEVERITY_NONE);
            leptSetStderrHandler(DiscardMessage);
        }
    }
    ~QuietLeptonica() {
        std::lock_guard<std::mutex> lock(Mutex());
        if (--Users() == 0) {
            leptSetStderrHandler(nullptr);  // back to Leptonica's default
            setMsgSeverity(Previous());
        }
    }
    QuietLeptonica(const QuietLeptonica&) = delete;
    QuietLeptonica& operator=(const QuietLeptonica&) = delete;

private:
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    static int32_t& Users() {
        static int32_t n = 0;
        return n;
    }
    static l_int32& Previous() {
        static l_int32 p = 0;
        return p;
    }
};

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

// The limits a page is checked against from its header, before decoding.
struct PageLimits {
    int64_t maxPixels = 0;  // 0 or less: no limit
    int64_t maxMemory = 0;  // bytes; 0 or less: no limit
};

// True when the header's size fits the pixel limit (0 or less: no limit). The
// product is never formed, so sides of up to 2^32 cannot overflow.
bool WithinPixelLimit(int64_t width, int64_t height, int64_t maxPixels) {
    return maxPixels <= 0 || (width > 0 && height > 0 && width <= maxPixels / height);
}

std::string TooLargeReason(int64_t width, int64_t height, int64_t maxPixels) {
    return "page of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is above the limit of " +
           std::to_string(maxPixels) + " pixels";
}

// About the bytes decoding a page takes: the decoder's copy and the image's,
// by the bits a pixel has in the file (1: black and white; up to 16: gray;
// more, or a palette: colour), and the file's bytes held meanwhile.
double DecodeMemoryEstimate(int64_t width, int64_t height, int32_t bitsPerPixel, bool palette, int64_t fileBytes) {
    const double pixels = static_cast<double>(width) * static_cast<double>(height);
    const double perPixel = bitsPerPixel <= 1 && !palette ? 0.25 : bitsPerPixel <= 16 && !palette ? 3.0 : 7.0;
    return pixels * perPixel + static_cast<double>(std::max<int64_t>(fileBytes, 0));
}

// Checks a page's header against the limits. Returns 1, or
// CImagePages::kPageAboveLimit with a reason.
int32_t CheckPageLimits(int64_t width, int64_t height, int32_t bitsPerPixel, bool palette, int64_t fileBytes,
                        const PageLimits& limits, std::string& reason) {
    if (!WithinPixelLimit(width, height, limits.maxPixels)) {
        reason = TooLargeReason(width, height, limits.maxPixels);
        return CImagePages::kPageAboveLimit;
    }
    const double need = DecodeMemoryEstimate(width, height, bitsPerPixel, palette, fileBytes);
    if (limits.maxMemory > 0 && need > static_cast<double>(limits.maxMemory)) {
        constexpr double kMiB = 1024.0 * 1024.0;
        reason = "page of " + std::to_string(width) + "x" + std::to_string(height) + " pixels needs about " +
                 std::to_string(static_cast<int64_t>(need / kMiB + 0.5)) + " MiB to decode, above the memory limit of " +
                 std::to_string(static_cast<int64_t>(static_cast<double>(limits.maxMemory) / kMiB + 0.5)) + " MiB";
        return CImagePages::kPageAboveLimit;
    }
    return 1;
}

// The Leptonica format of a file from its first bytes, or IFF_UNKNOWN.
l_int32 FormatOfPrefix(const std::vector<uint8_t>& prefix) {
    // A binary PNM of a few pixels can be shorter than the other formats' signatures.
    if (IsBinaryPnm(prefix.data(), prefix.size())) return IFF_PNM;
    l_int32 format = IFF_UNKNOWN;
    if (prefix.size() < 12 || findFileFormatBuffer(prefix.data(), &format) != 0) return IFF_UNKNOWN;
    return format;
}

bool IsTiffFormat(l_int32 format) {
    return format == IFF_TIFF || format == IFF_TIFF_G4 || format == IFF_TIFF_G3 || format == IFF_TIFF_LZW ||
           format == IFF_TIFF_ZIP || format == IFF_TIFF_PACKBITS || format == IFF_TIFF_RLE ||
           format == IFF_TIFF_JPEG;
}

// Checks that the whole bytes of a one-page file look whole. Returns its
// format, or IFF_UNKNOWN with a reason.
l_int32 CheckImageBytes(const std::vector<uint8_t>& data, l_int32 format, std::string& reason) {
    if (format == IFF_PNG && !PngIsWhole(data)) {
        reason = "damaged or unsupported image file";
        return IFF_UNKNOWN;
    }
    // The JPEG decoder prints warnings on stderr for a stream cut short; such a
    // stream (no end marker) is refused here instead of loading half gray.
    if (format == IFF_JFIF_JPEG && !JpegIsWhole(data)) {
        reason = "damaged or unsupported image file";
        return IFF_UNKNOWN;
    }
    return format;
}

// Checks the size the file's header gives against the limit, before anything is
// decoded. Returns 1; 0 with a reason for a header that cannot be read;
// CImagePages::kPageAboveLimit with a reason for a page above the limit.
int32_t CheckHeaderSize(const std::vector<uint8_t>& data, const PageLimits& limits, std::string& reason) {
    l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
    if (pixReadHeaderMem(data.data(), data.size(), &format, &w, &h, &bps, &spp, &cmap) != 0) {
        reason = "damaged or unsupported image file";
        return 0;
    }
    return CheckPageLimits(w, h, bps * spp, cmap != 0, static_cast<int64_t>(data.size()), limits, reason);
}

// Checks the page size a one-page file's first bytes give against the limits.
// Returns 1 (also when these bytes do not give it: the whole file's header is
// checked before decoding) or CImagePages::kPageAboveLimit with a reason.
int32_t CheckPrefixLimits(const std::vector<uint8_t>& prefix, l_int32 format, int64_t fileBytes,
                          const PageLimits& limits, std::string& reason) {
    HeaderSize size;
    if (!PrefixPageSize(prefix.data(), prefix.size(), format, size)) return 1;
    return CheckPageLimits(size.width, size.height, size.bitsPerPixel, size.palette, fileBytes, limits, reason);
}

PixPtr NormalisedOrReason(PixPtr pix, std::string& reason) {
    if (!pix) {
        reason = "damaged or unsupported image file";
        return nullptr;
    }
    PixPtr normal = Normalised(std::move(pix));
    if (!normal) reason = "unsupported pixel format or not enough memory";
    return normal;
}

// A BMP stores its resolution in pixels per metre; the decoder refuses a file
// whose value is negative or above this, so such a value is read as unknown.
constexpr int32_t kMaxBmpPixelsPerMetre = 10000000;
constexpr size_t kBmpXPixelsPerMetre = 38;  // file header 14 bytes, then the info header's field at 24

int32_t LittleEndian32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Sets both resolution fields of a BMP to 0 (unknown) when either is out of range.
void ClearAbsurdBmpResolution(std::vector<uint8_t>& data) {
    if (data.size() < kBmpXPixelsPerMetre + 8) return;
    const int32_t x = LittleEndian32(&data[kBmpXPixelsPerMetre]);
    const int32_t y = LittleEndian32(&data[kBmpXPixelsPerMetre + 4]);
    if (x >= 0 && x <= kMaxBmpPixelsPerMetre && y >= 0 && y <= kMaxBmpPixelsPerMetre) return;
    std::fill(data.begin() + kBmpXPixelsPerMetre, data.begin() + kBmpXPixelsPerMetre + 8, uint8_t{0});
}

// A binary PNM through the codec's own reader: its header, then the limit, then the raster.
int32_t DecodeBinaryPnm(const std::vector<uint8_t>& data, const PageLimits& limits, PixPtr& pix, std::string& reason) {
    PnmHeader header;
    if (!ReadPnmHeader(data.data(), data.size(), header) || !IsDecodablePnm(header)) {
        reason = "damaged or unsupported image file";
        return 0;
    }
    if (const int32_t r = CheckPageLimits(header.width, header.height, PnmBitsPerPixel(header), false,
                                          static_cast<int64_t>(data.size()), limits, reason);
        r != 1)
        return r;
    pix = DecodePnmRaster(data.data(), data.size(), header, reason);
    return pix ? 1 : 0;
}

// A JPEG through the codec's own quiet decoder: its header, then the limit, then the pixels.
int32_t DecodeQuietJpeg(const std::vector<uint8_t>& data, const PageLimits& limits, PixPtr& pix, std::string& reason) {
    int64_t width = 0, height = 0;
    if (!ReadJpegSize(data.data(), data.size(), width, height)) {
        reason = "damaged or unsupported image file";
        return 0;
    }
    if (const int32_t r = CheckPageLimits(width, height, kJpegBitsPerPixel, false, static_cast<int64_t>(data.size()),
                                          limits, reason);
        r != 1)
        return r;
    pix = DecodeJpeg(data.data(), data.size(), reason);
    return pix ? 1 : 0;
}

// Decodes the first page of a file into a normalised Pix, its size checked
// against the limit first. Returns 1; 0 with a reason;
// CImagePages::kPageAboveLimit with a reason for a page above the limit.
int32_t DecodeFirstPage(std::vector<uint8_t>& data, l_int32 format, const PageLimits& limits, PixPtr& pix,
                         std::string& reason) {
    PixPtr decoded;
    if (format == IFF_PNM && IsBinaryPnm(data.data(), data.size())) {
        if (const int32_t r = DecodeBinaryPnm(data, limits, decoded, reason); r != 1) return r;
    } else if (format == IFF_JFIF_JPEG) {
        if (const int32_t r = DecodeQuietJpeg(data, limits, decoded, reason); r != 1) return r;
    } else if (format == IFF_BMP && IsRleBmp(data.data(), data.size())) {
        if (const int32_t r = CheckPrefixLimits(data, format, static_cast<int64_t>(data.size()), limits, reason); r != 1)
            return r;
        decoded = DecodeRleBmp(data.data(), data.size(), reason);
        if (!decoded) return 0;
    } else {
        // Before the header is read: the header reader refuses what the decoder refuses.
        if (format == IFF_BMP) ClearAbsurdBmpResolution(data);
        if (const int32_t size = CheckHeaderSize(data, limits, reason); size != 1) return size;
        decoded.reset(pixReadMem(data.data(), data.size()));
    }
    pix = NormalisedOrReason(std::move(decoded), reason);
    return pix ? 1 : 0;
}

// The largest resolution each format holds and reads back: BMP and PNG store
// pixels per metre (the BMP decoder refuses more than 10^7, PNG's field has 31
// bits) and JPEG 16-bit dots per inch. TIFF is left as it is: its writer puts its
// default in place of an unknown resolution, and its decoder reads an absurd one
// as unknown. PNM stores none.
int32_t MaxResolutionOf(l_int32 format) {
    switch (format) {
        case IFF_BMP: return 254000;
        case IFF_PNG: return 54546000;
        case IFF_JFIF_JPEG: return 65535;
        default: return std::numeric_limits<int32_t>::max();
    }
}

// A resolution the format cannot hold is written as unknown (0), both axes together.
void DropResolutionTheFormatCannotHold(Pix* pix, l_int32 format) {
    l_int32 xres = 0, yres = 0;
    pixGetResolution(pix, &xres, &yres);
    const int32_t most = MaxResolutionOf(format);
    if (xres >= 0 && yres >= 0 && xres <= most && yres <= most) return;
    pixSetXRes(pix, 0);  // pixSetResolution leaves a field alone when given 0
    pixSetYRes(pix, 0);
}

}  // namespace

int32_t CImageCodecBase::LoadThumbnail(CImageData&, const std::string&, int32_t, int32_t) { return 0; }

std::unique_ptr<CImageCodec> CImageCodec::CreateNothrow() {
    return TryMakeUnique<CImageCodec>();
}

bool CImageCodec::IsKnownExtension(const std::string& path) { return KindOf(path) != FileKind::kNone; }

bool CImageCodec::IsTiffPath(const std::string& path) { return KindOf(path) == FileKind::kTiff; }

namespace {

// The widest and tallest page a format writes and reads back: a JPEG frame's
// limit, and the BMP decoder's and libpng's default limits when reading.
int64_t MaxSideOf(FileKind kind) {
    switch (kind) {
        case FileKind::kJpeg: return 65500;
        case FileKind::kBmp:
        case FileKind::kPng: return 1000000;
        default: return std::numeric_limits<int32_t>::max();
    }
}

// The BMP decoder also refuses more pixels than this.
constexpr int64_t kMaxBmpPixels = 400000000;

}  // namespace

bool CImageCodec::PageFitsFormat(int64_t width, int64_t height, const std::string& path) {
    const FileKind kind = KindOf(path);
    const int64_t side = MaxSideOf(kind);
    return width <= side && height <= side && (kind != FileKind::kBmp || width * height <= kMaxBmpPixels);
}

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

namespace {

// Copies a decoded page into `image` with its resolution. Returns 1, or 0 with
// `reason` when the page's pixels cannot be allocated (image unchanged).
int32_t AdoptDecoded(Pix* pix, CImageData& image, std::string& reason) {
    CImageData loaded;
    if (!PixToImage(pix, loaded)) {
        reason = "image too large for memory";
        return 0;
    }
    l_int32 xres = 0, yres = 0;
    pixGetResolution(pix, &xres, &yres);
    if (xres < 0 || yres < 0) xres = yres = 0;  // no decoder should give one; unknown if it does
    CImageCodec::Adopt(image, loaded);
    image.xResolution = xres;
    image.yResolution = yres;
    image.resolutionKnown = (xres != 0 || yres != 0) ? 1 : 0;
    return 1;
}

}  // namespace

int32_t CImageCodec::Load(CImageData& image, const std::string& path) {
    std::string reason;
    return LoadFile(image, path, reason);
}

int64_t DefaultMaxMemory() {
    static const int64_t half = PhysicalMemoryBytes() / 2;
    return half;
}

namespace {

// The first page of a file as a normalised Pix, read within the codec's limits.
PixPtr DecodeFile(const CImageCodec& codec, const std::string& path, std::string& reason) {
    CImagePages pages;
    pages.maxPixels = codec.maxPixels;
    pages.maxFileSize = codec.maxFileSize;
    pages.maxMemory = codec.maxMemory;
    PixPtr pix;
    if (pages.Open(path, reason) == 0 || pages.LoadPix(0, pix, reason) != 1) return nullptr;
    return pix;
}

}  // namespace

int32_t CImageCodec::LoadFile(CImageData& image, const std::string& path, std::string& reason) {
    QuietLeptonica quiet;
    PixPtr pix = DecodeFile(*this, path, reason);
    if (!pix) return 0;
    return AdoptDecoded(pix.get(), image, reason);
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
    if (!PageFitsFormat(image.width, image.height, path)) {
        reason = "a page of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                 " pixels is too large for a ." + LowerExtension(path) + " file";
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
    DropResolutionTheFormatCannotHold(pix.get(), format);
    l_uint8* raw = nullptr;
    size_t size = 0;
    const l_int32 failed = pixWriteMem(&raw, &size, pix.get(), format);
    std::unique_ptr<l_uint8, LeptFree> encoded(raw);
    if (failed != 0 || !encoded || size == 0) {
        reason = "cannot encode the image";
        return 0;
    }
    return WriteFileAtomically(path, encoded.get(), size, reason) ? 1 : 0;
}

int32_t CImageCodec::LoadThumbnail(CImageData& image, const std::string& path, int32_t maxWidth,
                                   int32_t maxHeight) {
    if (maxWidth <= 0 || maxHeight <= 0) return 0;
    QuietLeptonica quiet;
    std::string reason;
    PixPtr pix = DecodeFile(*this, path, reason);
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

// The open file of a CImagePages: a TIFF stays open and is read page by page
// through one handle; another format's bytes are read whole once its header
// passed the limits (or a refusal from its header is kept for LoadPage).
struct CImagePages::Source {
    CInputFile file;
    std::string path;
    std::vector<uint8_t> data;
    CTiffReader tiff;
    // The decoder reads a TIFF page from the file's bytes, their chain started at
    // that page: a private mapping (or, where mapping fails, the bytes read whole).
    // A file cut short by another process while it is mapped can end the process
    // (SIGBUS); files are inputs, not written during a run.
    CMappedFile mapped;
    std::vector<uint64_t> directories;
    int32_t refusal = 1;  // kPageAboveLimit: the header refused the page
    std::string refusalReason;
};

CImagePages::CImagePages() = default;
CImagePages::~CImagePages() = default;

namespace {

// The bytes read first: every header the codec checks before reading on fits.
constexpr size_t kHeaderBytes = 65536;

}  // namespace

int32_t CImagePages::Open(const std::string& path, std::string& reason) {
    QuietLeptonica quiet;
    Close();
    auto opened = TryMakeUnique<Source>();
    if (!opened) {
        reason = "not enough memory";
        return 0;
    }
    Source& src = *opened;
    std::vector<uint8_t> prefix;
    if (!src.file.Open(path, maxFileSize, reason) || !src.file.ReadPrefix(kHeaderBytes, prefix, reason)) return 0;
    const l_int32 kind = FormatOfPrefix(prefix);
    if (kind == IFF_UNKNOWN) {
        reason = "not an image file";
        return 0;
    }
    src.path = path;
    if (IsTiffFormat(kind)) {
        if (!WalkTiffDirectories(src.file, src.directories, reason) || !src.tiff.Open(src.file, reason)) return 0;
        // A file system that cannot map files gets the file read whole instead.
        std::string unmapped;
        if (!src.mapped.Map(src.file, unmapped) && !src.file.ReadAll(src.data, reason)) return 0;
        format = IFF_TIFF;
        pageCount = static_cast<int32_t>(std::min<size_t>(src.directories.size(), INT32_MAX));
        source = std::move(opened);
        return 1;
    }
    // One page: its header is checked from the first bytes before the rest is read.
    const PageLimits limits{maxPixels, maxMemory};
    src.refusal = CheckPrefixLimits(prefix, kind, src.file.Size(), limits, src.refusalReason);
    if (src.refusal == 1) {
        if (static_cast<int64_t>(prefix.size()) == src.file.Size()) {
            src.data.swap(prefix);
        } else if (!src.file.ReadAll(src.data, reason)) {
            return 0;
        }
        if (CheckImageBytes(src.data, kind, reason) == IFF_UNKNOWN) return 0;
    }
    src.file.Close();
    format = kind;
    pageCount = 1;
    source = std::move(opened);
    return 1;
}

void CImagePages::Close() {
    source.reset();
    pageCount = 0;
}

int32_t CImagePages::LoadPix(int32_t index, PixPtr& pix, std::string& reason) {
    QuietLeptonica quiet;
    if (!source || index < 0 || index >= pageCount) {
        reason = "no such page";
        return 0;
    }
    Source& src = *source;
    const PageLimits limits{maxPixels, maxMemory};
    if (format != IFF_TIFF) {
        if (src.refusal != 1) {
            reason = src.refusalReason;
            return src.refusal;
        }
        return DecodeFirstPage(src.data, format, limits, pix, reason);
    }
    TiffPageInfo info;
    uint64_t offset = src.directories[static_cast<size_t>(index)];
    if (!src.tiff.ReadPageInfo(index, offset, info, reason)) return 0;
    // The file's bytes are read page by page, so none count against the limit here.
    if (const int32_t r = CheckPageLimits(info.width, info.height, info.bitsPerSample * info.samplesPerPixel,
                                          info.palette, 0, limits, reason);
        r != 1)
        return r;
    if (info.width > INT32_MAX || info.height > INT32_MAX) {
        reason = "page of " + std::to_string(info.width) + "x" + std::to_string(info.height) +
                 " pixels is too large to decode";
        return CImagePages::kPageAboveLimit;
    }
    PixPtr decoded;
    if (info.tiled) {
        decoded = src.tiff.DecodeTiledPage(info, reason);
        if (!decoded) return 0;
    } else {
        uint8_t* bytes = src.mapped.Data() != nullptr ? src.mapped.Data() : src.data.data();
        const size_t count = src.mapped.Data() != nullptr ? src.mapped.Size() : src.data.size();
        if (StartChainAt(bytes, count, offset)) decoded.reset(pixReadMemTiff(bytes, count, 0));
    }
    pix = NormalisedOrReason(std::move(decoded), reason);
    return pix ? 1 : 0;
}

int32_t CImagePages::LoadPage(int32_t index, CImageData& image, std::string& reason) {
    QuietLeptonica quiet;
    PixPtr pix;
    if (const int32_t r = LoadPix(index, pix, reason); r != 1) return r;
    return AdoptDecoded(pix.get(), image, reason);
}

CTiffPageWriter::CTiffPageWriter() = default;
CTiffPageWriter::~CTiffPageWriter() = default;

int32_t CTiffPageWriter::Open(const std::string& path, std::string& reason) {
    pages = 0;
    encoder.reset();
    file.Discard();
    if (!CImageCodec::IsTiffPath(path)) {
        reason = "several pages need a .tif or .tiff file";
        return 0;
    }
    if (!file.Open(path, reason)) return 0;
    encoder = TryMakeUnique<CTiffStreamWriter>();
    if (!encoder) {
        reason = "not enough memory";
        file.Discard();
        return 0;
    }
    if (!encoder->Open(file, reason)) {
        encoder.reset();
        file.Discard();
        return 0;
    }
    return 1;
}

int32_t CTiffPageWriter::Append(const CImageData& image, std::string& reason) {
    if (!file.IsOpen() || !encoder) {
        reason = "no open file";
        return 0;
    }
    if (!image.HasPixels() || (image.bitCount != 1 && image.bitCount != 8 && image.bitCount != 24) ||
        image.width <= 0 || image.height <= 0) {
        reason = "no image to write";
        return 0;
    }
    if (!encoder->Append(image, reason)) {
        encoder.reset();
        file.Discard();
        return 0;
    }
    ++pages;
    return 1;
}

int32_t CTiffPageWriter::Commit(std::string& reason) {
    if (!file.IsOpen() || !encoder) {
        reason = "no open file";
        return 0;
    }
    if (pages == 0) {
        reason = "no page to write";
        encoder.reset();
        file.Discard();
        return 0;
    }
    const bool finished = encoder->Finish(pages, reason);
    encoder.reset();
    if (!finished) {
        file.Discard();
        return 0;
    }
    return file.Commit(reason) ? 1 : 0;
}
