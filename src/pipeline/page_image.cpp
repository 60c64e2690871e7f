// The public page image, status names and the copies to and from the raster image.
#include <cstdlib>
#include <cstring>
#include <string>

#include "detect/presets.h"
#include "pipeline/page_convert.h"
#include "platform/try_alloc.h"

namespace quillet {

// 0 stands for failure, either a depth other than 1, 8 or 24 or a stride beyond int32_t. Allocate
// and PageProblem both test for it.
int32_t PageImage::StrideFor(int32_t width, int32_t bitsPerPixel) {
    if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24) return 0;
    const int64_t stride = CImageData::StrideFor(width, bitsPerPixel);
    return stride > INT32_MAX ? 0 : static_cast<int32_t>(stride);
}

bool PageImage::Allocate(int32_t newWidth, int32_t newHeight, int32_t newBitsPerPixel, int32_t newDpi) {
    pixels.clear();
    // The fields are cleared before the checks and set again only once the pixels exist, so a
    // failed call leaves an empty page and not the old geometry over a missing buffer.
    width = height = bitsPerPixel = stride = dpi = 0;
    const int32_t rowBytes = StrideFor(newWidth, newBitsPerPixel);
    if (newWidth <= 0 || newHeight <= 0 || rowBytes == 0) return false;
    // Both factors are positive and fit 31 bits, so the 64-bit product cannot overflow. The limit
    // below also keeps the cast to size_t exact where size_t has 32 bits.
    const uint64_t total = static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(newHeight);
    if (total > SIZE_MAX / 2) return false;
    // White paper: clear bits for 1 bit, 255 for gray and colour.
    const uint8_t white = newBitsPerPixel == 1 ? 0 : 255;
    try {
        pixels.assign(static_cast<size_t>(total), white);
    } catch (...) {
        return false;
    }
    width = newWidth;
    height = newHeight;
    bitsPerPixel = newBitsPerPixel;
    stride = rowBytes;
    dpi = newDpi;
    return true;
}

const char* StatusName(Status status) {
    switch (status) {
        case Status::kOk: return "ok";
        case Status::kNothingFound: return "nothing found";
        case Status::kNoMatch: return "no_match";
        case Status::kBadOptions: return "bad options";
        case Status::kFileError: return "file error";
        case Status::kPageTooLarge: return "page too large";
        case Status::kBadPage: return "bad page";
        case Status::kOutOfMemory: return "out of memory";
    }
    return "unknown";
}

const char* DpiSourceName(DpiSource source) {
    switch (source) {
        case DpiSource::kFile: return "file";
        case DpiSource::kOption: return "option";
        case DpiSource::kAssumed: return "assumed";
        case DpiSource::kEstimate: return "estimate";
    }
    return "unknown";
}

bool IsKnownPreset(const std::string& name) {
    return name.empty() || name == kNoPreset || FindPreset(name) != nullptr;
}

std::vector<std::string> PresetNames() {
    std::vector<std::string> names{kNoPreset};
    for (std::string& n : ::PresetNames()) names.push_back(std::move(n));
    return names;
}

std::string ProfileFromEnvironment() {
    const char* path = std::getenv("QUILLET_PROFILE");
    return path == nullptr ? std::string() : std::string(path);
}

std::vector<std::string> ProfileKeyNames() { return ::ProfileKeyNames(); }

bool IsProfileKey(const std::string& name) { return FindProfileKey(name) != nullptr; }

// The order of the checks matters: once the stride is known to be at least a positive `need`, the
// division by it further down cannot be by zero.
const char* PageProblem(const PageImage& page) {
    if (page.bitsPerPixel != 1 && page.bitsPerPixel != 8 && page.bitsPerPixel != 24)
        return "the page must have 1, 8 or 24 bits per pixel";
    if (page.width <= 0 || page.height <= 0) return "the page has no pixels";
    const int32_t need = PageImage::StrideFor(page.width, page.bitsPerPixel);
    if (need == 0 || page.stride < need || page.stride % 4 != 0)
        return "the row stride does not fit the width (rows are padded to 4 bytes)";
    // Dividing avoids an overflow in height x stride. With stride 8 and height 10, 79 bytes give 9
    // rows and fail, while 80 give 10 and pass.
    if (page.pixels.size() / static_cast<size_t>(page.stride) < static_cast<size_t>(page.height))
        return "the pixel buffer is smaller than height x stride";
    return "";
}

// The pointers lead into the page's own buffer, so they hold only while `page` lives and its
// pixels are not reallocated.
std::vector<uint8_t*> RowTable(const PageImage& page) {
    std::vector<uint8_t*> rows(static_cast<size_t>(page.height));
    // The engine copies the host's rows and never writes through them here.
    uint8_t* base = const_cast<uint8_t*>(page.pixels.data());
    // The row number is widened before multiplying: row 40000 at stride 60000 lies at
    // 2,400,000,000, beyond int32_t.
    for (int32_t y = 0; y < page.height; ++y) rows[static_cast<size_t>(y)] = base + static_cast<size_t>(y) * page.stride;
    return rows;
}

bool CopyToRaster(const PageImage& from, CRasterImage& to, int32_t resolution) {
    if (to.Create(from.width, from.height, from.bitsPerPixel, resolution) == 0) return false;
    // Copies the raster's stride from each row; PageProblem allows longer page rows, and their
    // extra bytes are left behind.
    for (int32_t y = 0; y < from.height; ++y) std::memcpy(to.rows[y], from.Row(y), static_cast<size_t>(to.stride));
    return true;
}

bool CopyFromRaster(const CImageData& from, PageImage& to, int32_t dpi) {
    // Allocate also turns down raster depths other than 1, 8 and 24, so those end here too.
    if (!from.HasPixels() || !to.Allocate(from.width, from.height, from.bitCount, dpi)) {
        to = PageImage();
        return false;
    }
    for (int32_t y = 0; y < from.height; ++y) std::memcpy(to.Row(y), from.rows[y], static_cast<size_t>(to.stride));
    return true;
}

}  // namespace quillet
