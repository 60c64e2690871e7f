// Image file bytes through the codec: the file is loaded whole, page by page (every
// page of a many-page TIFF) and as a thumbnail; a page that loads is written back
// in every format and read again, and must come back with its size and depth
// and, but for JPEG, its pixels.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "image/image_codec.h"
#include "image/image_data.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "codec fuzz: %s %s\n", what, detail.c_str());
    std::abort();
}

// Pages larger than this are not written back: encoding them would only slow the run.
constexpr int64_t kMaxRoundTripPixels = 1 << 20;

// True when the pixels of two pages of one size and depth are equal (row padding aside).
bool SamePixels(const CImageData& a, const CImageData& b) {
    const int64_t rowBits = int64_t{a.width} * a.bitCount;
    const size_t whole = static_cast<size_t>(rowBits / 8);
    const int32_t tail = static_cast<int32_t>(rowBits % 8);
    const uint8_t mask = static_cast<uint8_t>(0xFF00u >> tail);
    for (int32_t y = 0; y < a.height; ++y) {
        if (std::memcmp(a.rows[y], b.rows[y], whole) != 0) return false;
        if (tail != 0 && ((a.rows[y][whole] ^ b.rows[y][whole]) & mask) != 0) return false;
    }
    return true;
}

void RoundTrip(const CImageData& image, CImageCodec& codec) {
    static const char* const kNames[] = {"out.tif", "out.png", "out.bmp", "out.pnm", "out.jpg"};
    for (const char* name : kNames) {
        const std::string path = fuzz::ScratchPath(name);
        std::string reason;
        const int32_t option = 3;  // group 4 for 1-bit TIFF
        if (!CImageCodec::PageFitsFormat(image.width, image.height, path)) {
            // Too large for the format: refused with a reason, nothing written.
            if (codec.SaveFile(image, path, option, reason) != 0 || reason.find("too large") == std::string::npos)
                Fail("a page too large for its format was not refused:", name);
            continue;
        }
        if (codec.SaveFile(image, path, option, reason) != 1) Fail("a loaded page could not be written:", std::string(name) + ": " + reason);
        CImageData back;
        if (codec.LoadFile(back, path, reason) != 1) Fail("a written page could not be read:", std::string(name) + ": " + reason);
        if (back.width != image.width || back.height != image.height) Fail("a written page changed its size");
        const bool jpeg = std::string(name) == "out.jpg";
        if (!jpeg && back.bitCount != image.bitCount) Fail("a written page changed its depth");
        if (!jpeg && !SamePixels(image, back)) Fail("a written page changed its pixels:", name);
        std::remove(path.c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratch("in.img", std::string(reinterpret_cast<const char*>(data), size));
    CImageCodec codec;
    CImageData image;
    std::string reason;
    const int32_t r = codec.LoadFile(image, path, reason);
    if (r == 1) {
        if (!image.HasPixels() || image.width <= 0 || image.height <= 0) Fail("a loaded page has no pixels");
        if (image.bitCount != 1 && image.bitCount != 8 && image.bitCount != 24) Fail("a loaded page of odd depth");
        if (int64_t{image.width} * image.height <= kMaxRoundTripPixels) RoundTrip(image, codec);
    } else if (reason.empty()) {
        Fail("a refused file without a reason");
    }
    // Every page of a many-page file, in order, each small enough to decode fast.
    CImagePages pages;
    pages.maxPixels = kMaxRoundTripPixels;
    if (pages.Open(path, reason) == 1) {
        for (int32_t i = 0; i < pages.PageCount() && i < 5000; ++i) {
            CImageData page;
            reason.clear();
            const int32_t loaded = pages.LoadPage(i, page, reason);
            if (loaded != 1 && reason.empty()) Fail("a page refused without a reason");
            if (loaded == 1 && (!page.HasPixels() || page.width <= 0 || page.height <= 0)) Fail("a page without pixels");
        }
    } else if (reason.empty()) {
        Fail("a file refused without a reason");
    }
    CImageData thumb;
    const int32_t side = size > 0 ? 1 + data[0] % 64 : 16;
    if (codec.LoadThumbnail(thumb, path, side, side) == 1) {
        if (thumb.width > side || thumb.height > side || thumb.width < 1 || thumb.height < 1)
            Fail("a thumbnail beyond its box");
    }
    return 0;
}
