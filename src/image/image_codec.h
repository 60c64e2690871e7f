// Image file reading and writing for a raster image (BMP, TIFF, PNG, JPEG, PNM),
// with the image's pixel conventions on the memory side: 1 bit set = black, 8-bit
// gray 0 = black, 24-bit bytes blue, green, red.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/pix_bridge.h"
#include "platform/atomic_file.h"
#include "platform/input_file.h"

class CImageData;
class CTiffStreamWriter;

// Pages with more pixels than this are refused from their header, before decoding.
inline constexpr int64_t kDefaultMaxPixels = 300000000;

// The memory a page may take to decode unless told otherwise: half the
// machine's physical memory (0, no limit, when the system does not say).
int64_t DefaultMaxMemory();

class CImageCodecBase {
public:
    virtual ~CImageCodecBase() = default;
    // Loads the first page of a file. Returns 1, or 0 with the image unchanged.
    [[nodiscard]] virtual int32_t Load(CImageData& image, const std::string& path) = 0;
    // Writes the image in the format of the path's extension. Returns 1 when the
    // file was written, 0 otherwise. Option 3 asks for CCITT group 4 on 1-bit TIFF.
    [[nodiscard]] virtual int32_t Save(const CImageData& image, const std::string& path, int32_t option) = 0;
    // Loads a reduced copy that fits maxWidth x maxHeight. Returns 0 unless overridden.
    [[nodiscard]] virtual int32_t LoadThumbnail(CImageData& image, const std::string& path, int32_t maxWidth,
                                                int32_t maxHeight);
};

class CImageCodec : public CImageCodecBase {
public:
    ~CImageCodec() override = default;
    // Palette images load through their palette: a black-and-white 1-bit palette as
    // 1 bit, other gray palettes as 8-bit gray, colour palettes as 24 bits. Other
    // gray files load as 8 bits, colour files as 24 bits (transparency over white).
    // The resolution comes from the file; resolutionKnown is 1 when it is non-zero.
    // A resolution out of the format's range (a BMP's negative or above 10^7
    // pixels per metre) loads as unknown. Binary PNM rasters start right after the
    // one white-space byte that ends the header, whatever that first byte is.
    [[nodiscard]] int32_t Load(CImageData& image, const std::string& path) override;
    // Extensions, in any case: bmp, tif, tiff, jpg, jpeg, png, pbm, pgm, ppm, pnm.
    // TIFF is LZW-compressed, or CCITT group 4 for a 1-bit image with option 3.
    // JPEG stores 1-bit images as gray. pnm takes the image's own kind (P4, P5, P6);
    // pbm, pgm and ppm accept the kinds they can hold without loss (pgm 1 and 8
    // bits, ppm any) and refuse the others. Nothing is left on disk after a failure.
    // A resolution the format cannot hold is written as unknown: BMP above 254,000
    // dots per inch, PNG above 54,546,000, JPEG above 65,535.
    [[nodiscard]] int32_t Save(const CImageData& image, const std::string& path, int32_t option) override;
    // Loads the file as Load does and scales it to fit maxWidth x maxHeight keeping
    // its aspect (at least 1 x 1), keeping its depth. The resolution fields are left
    // as they were. Returns 1, or 0 with the image unchanged.
    [[nodiscard]] int32_t LoadThumbnail(CImageData& image, const std::string& path, int32_t maxWidth,
                                        int32_t maxHeight) override;

    // Files are written to a temporary file beside the target and renamed into
    // place, so a failed or interrupted write leaves the old file (or none).
    // Load and Save that also tell why they failed, in a few words for a message
    // ("no such file", "not an image file", ...).
    [[nodiscard]] int32_t LoadFile(CImageData& image, const std::string& path, std::string& reason);
    [[nodiscard]] int32_t SaveFile(const CImageData& image, const std::string& path, int32_t option,
                                   std::string& reason);

    // True when Save knows the path's extension.
    static bool IsKnownExtension(const std::string& path);
    // True when the extension is tif or tiff, in any case.
    static bool IsTiffPath(const std::string& path);
    // True when a page of this size fits the format of the path's extension, so
    // that Save writes it and Load reads it back: JPEG holds at most 65,500 pixels
    // a side; BMP and PNG are read back up to 1,000,000 a side, BMP up to 400
    // million pixels. Save refuses a page that does not fit, with a reason.
    static bool PageFitsFormat(int64_t width, int64_t height, const std::string& path);

    // A new codec, or null when it cannot be allocated.
    static std::unique_ptr<CImageCodec> CreateNothrow();

    // Load refuses a file whose header asks for more pixels than this ("above the
    // limit"), before decoding; 0 or less: no limit.
    int64_t maxPixels = kDefaultMaxPixels;
    // Load refuses a file larger than this from its size, before reading it, and a
    // page whose header asks for more memory than maxMemory bytes to decode;
    // 0 or less: no limit.
    int64_t maxFileSize = kDefaultMaxFileSize;
    int64_t maxMemory = DefaultMaxMemory();

    // Moves the pixels and geometry of `loaded` into `image`, whose codec stays.
    static void Adopt(CImageData& image, CImageData& loaded);
};

// Every page of one image file, read within bounds: the file's kind and size are
// checked from stat() (a FIFO, device or directory is never opened; a file above
// maxFileSize never read), its format from its first bytes. A TIFF stays open
// and is read a page at a time by the offsets of its directories, found in one
// walk over their chain; another format's single page is checked from its first
// bytes before the whole file is read. Each page is checked against maxPixels
// and maxMemory from its header before it is decoded. Tiled TIFF pages and
// run-length coded BMPs are read too.
class CImagePages {
public:
    static constexpr int32_t kPageAboveLimit = -1;

    CImagePages();
    ~CImagePages();
    CImagePages(const CImagePages&) = delete;
    CImagePages& operator=(const CImagePages&) = delete;

    // Opens and counts. Returns 1, or 0 with a reason ("not an image file", ...).
    [[nodiscard]] int32_t Open(const std::string& path, std::string& reason);
    int32_t PageCount() const { return pageCount; }
    // Closes the file and releases its bytes; no page can be loaded after it.
    void Close();
    // Decodes page `index` (0 = first) into `image` as CImageCodec::Load does.
    // Returns 1; kPageAboveLimit with a reason when its header asks for more than
    // maxPixels or maxMemory; 0 with a reason for other failures. The image is
    // unchanged on failure.
    [[nodiscard]] int32_t LoadPage(int32_t index, CImageData& image, std::string& reason);
    // The same into a normalised Pix (1 bit, 8-bit gray or 32-bit colour).
    [[nodiscard]] int32_t LoadPix(int32_t index, PixPtr& pix, std::string& reason);

    int64_t maxPixels = kDefaultMaxPixels;      // 0 or less: no limit
    int64_t maxFileSize = kDefaultMaxFileSize;  // bytes; 0 or less: no limit
    int64_t maxMemory = DefaultMaxMemory();     // bytes a page may take to decode; 0 or less: no limit

private:
    struct Source;
    std::unique_ptr<Source> source;
    int32_t format = 0;
    int32_t pageCount = 0;
};

// Writes pages in order into one TIFF file: 1-bit pages in CCITT group 4, others
// LZW-compressed, each with its resolution. The pages stream into a temporary file
// in the target's directory through checked writes; Commit reads the file's chain
// of directories back and renames it into place only when every page is there.
// After any failure (of the encoder, a write, the disk), or without Commit,
// nothing appears at the target and an old file there stays as it was.
class CTiffPageWriter {
public:
    CTiffPageWriter();
    ~CTiffPageWriter();
    CTiffPageWriter(const CTiffPageWriter&) = delete;
    CTiffPageWriter& operator=(const CTiffPageWriter&) = delete;

    [[nodiscard]] int32_t Open(const std::string& path, std::string& reason);
    [[nodiscard]] int32_t Append(const CImageData& image, std::string& reason);
    // Returns 1 when the file is in place, else 0 with a reason. At least one page is needed.
    [[nodiscard]] int32_t Commit(std::string& reason);
    int32_t PagesWritten() const { return pages; }

private:
    CAtomicFile file;
    std::unique_ptr<CTiffStreamWriter> encoder;  // declared before use, ended before the file
    int32_t pages = 0;
};
