// File reading by path in fixed-size blocks on the C library's streams. On
// Windows the host's ANSI path is widened first, so long and non-ASCII paths open.
#include "platform/file_access.h"

#include <new>

#ifdef _WIN32
#include <windows.h>

#include <vector>
#endif

namespace {

std::FILE* OpenForReading(const char* path) {
#ifdef _WIN32
    // A length of -1 makes the count include the terminating null: "a.txt" gives 6.
    const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (n <= 0) {
        return nullptr;
    }
    std::vector<wchar_t> wide(static_cast<std::size_t>(n));
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), n) != n) {
        return nullptr;
    }
    return _wfopen(wide.data(), L"rb");
#else
    return std::fopen(path, "rb");
#endif
}

}  // namespace

bool CFileReader::Open(const char* path) {
    // Closing first means that a failed Open leaves nothing open, not the previous file.
    Close();
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    file.reset(OpenForReading(path));
    return file != nullptr;
}

int32_t CFileReader::ReadBlock(void* block, std::size_t size, std::size_t* got) {
    if (got != nullptr) {
        *got = 0;
    }
    if (!file || (block == nullptr && size > 0)) {
        return kBlockError;
    }
    const std::size_t n = std::fread(block, 1, size, file.get());
    if (got != nullptr) {
        *got = n;
    }
    // Reading a 100-byte file in blocks of 64 gives kBlockRead, then kBlockEnd with 36 in `*got`.
    // A size of zero counts as a whole block.
    if (n == size) {
        return kBlockRead;
    }
    // A short count alone does not tell the end of the file from a failure; the stream's error
    // flag does.
    return std::ferror(file.get()) != 0 ? kBlockError : kBlockEnd;
}

bool CFileReader::ReadAll(std::string& out) {
    out.clear();
    if (!file) {
        return false;
    }
    constexpr std::size_t kChunk = 64 * 1024;
    char chunk[kChunk];
    for (;;) {
        std::size_t got = 0;
        const int32_t r = ReadBlock(chunk, kChunk, &got);
        try {
            // Appended before the result is tested, because the last block is usually short:
            // 150000 bytes arrive as 65536, 65536 and 18928.
            out.append(chunk, got);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (r != kBlockRead) {
            return r == kBlockEnd;
        }
    }
}

void CFileReader::Close() { file.reset(); }
