// Page files for the tool, through the image codec.
#include "tool_io.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "image/image_codec.h"

namespace {
// CCITT group 4, for 1-bit pages written as TIFF.
constexpr int32_t kGroup4Option = 3;
}  // namespace

bool LoadImageFile(const std::string& path, CImageData& image, std::string& reason) {
    CImageCodec codec;
    if (codec.LoadFile(image, path, reason) == 0) return false;
    return true;
}

bool CanSaveImageFile(const std::string& path, std::string& reason) {
    if (!CImageCodec::IsKnownExtension(path)) {
        reason = "unknown image file extension (use .tif, .tiff, .png, .bmp, .jpg, .jpeg, .pbm, .pgm, .ppm or .pnm)";
        return false;
    }
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) {
        const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
        struct stat st {};
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            reason = "no such directory";
            return false;
        }
    }
    return true;
}

bool SaveImageFile(const std::string& path, const CImageData& image, std::string& reason) {
    if (!CanSaveImageFile(path, reason)) return false;
    CImageCodec codec;
    const int32_t option = image.bitCount == 1 && CImageCodec::IsTiffPath(path) ? kGroup4Option : 0;
    return codec.SaveFile(image, path, option, reason) != 0;
}

namespace {

bool LooksLikePdf(const std::string& path) {
    char head[5] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return got == sizeof head && std::memcmp(head, "%PDF-", sizeof head) == 0;
}

}  // namespace

std::string ReadFailureReason(const std::string& path, const std::string& reason) {
    // Only the codec's own refusals: the page reader takes PDF and gives reasons of its own,
    // so a PDF reaches here only where the codec alone reads (convert).
    if (reason != "not an image file" && reason != "damaged or unsupported image file") return reason;
    if (!LooksLikePdf(path)) return reason;
    return "a PDF file, which convert does not read (erase, detect, match and template read its pages)";
}
