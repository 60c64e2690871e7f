// Messages about page files for the tool.
#include "tool_io.h"

#include <cstdio>
#include <cstring>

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
