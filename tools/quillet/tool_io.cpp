// Page files for the tool, through the image codec.
#include "tool_io.h"

#include <sys/stat.h>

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
    // A path without a slash lies in the current directory, so no folder is checked.
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) {
        // For "/a.png" the part before the slash is empty, so the root is named outright;
        // "out/a.png" checks "out".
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
    // Repeated here so that a caller who did not ask beforehand gets the same reasons.
    if (!CanSaveImageFile(path, reason)) return false;
    CImageCodec codec;
    // Group 4 needs both a 1-bit image and a TIFF path; any other combination passes option 0.
    const int32_t option = image.bitCount == 1 && CImageCodec::IsTiffPath(path) ? kGroup4Option : 0;
    return codec.SaveFile(image, path, option, reason) != 0;
}
