// Read access to a file by path in fixed-size blocks. The path is the host's
// string as given (bytes, UTF-8 on Linux; ANSI code page on Windows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// Results of CFileReader::ReadBlock.
constexpr int32_t kBlockRead = 1;   // a whole block was read
constexpr int32_t kBlockEnd = 0;    // end of file: no whole block was left
constexpr int32_t kBlockError = -1; // the file could not be read

class CFileReader {
public:
    CFileReader() = default;
    ~CFileReader() = default;
    CFileReader(const CFileReader&) = delete;
    CFileReader& operator=(const CFileReader&) = delete;
    CFileReader(CFileReader&&) noexcept = default;
    CFileReader& operator=(CFileReader&&) noexcept = default;

    // Opens `path` for reading, closing what was open. Returns false, with
    // nothing open, for a null or empty path or a file that cannot be opened.
    bool Open(const char* path);
    bool Open(const std::string& path) { return Open(path.c_str()); }
    bool IsOpen() const { return file != nullptr; }
    // Reads the next `size` bytes into `block`. Returns kBlockRead; kBlockEnd when
    // fewer than `size` bytes were left (`*got`, when given, says how many were
    // copied); kBlockError when reading failed or nothing is open.
    int32_t ReadBlock(void* block, std::size_t size, std::size_t* got = nullptr);
    // Reads the rest of the file into `out`. Returns false on a read error or
    // when memory runs out; `out` then holds what was read.
    bool ReadAll(std::string& out);
    void Close();

private:
    struct Closer {
        void operator()(std::FILE* f) const noexcept { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file;
};
