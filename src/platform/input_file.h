// Input files read within bounds: the kind and size of a file are checked from
// stat() before it is opened (a FIFO, a device or a directory is never opened,
// a file above the size limit never read), and the bytes are read on demand, so
// a header can be checked from the first bytes before the rest is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Input files larger than this are refused unless told otherwise (2 GiB).
inline constexpr int64_t kDefaultMaxFileSize = int64_t{2} << 30;

class CInputFile {
public:
    CInputFile() = default;
    ~CInputFile();
    CInputFile(const CInputFile&) = delete;
    CInputFile& operator=(const CInputFile&) = delete;

    // Opens a regular file of at most `maxFileSize` bytes (0 or less: no limit).
    // Returns false with a reason ("no such file", "not a regular file (a FIFO)",
    // "file of N bytes is above the size limit of M bytes", "empty file").
    [[nodiscard]] bool Open(const std::string& path, int64_t maxFileSize, std::string& reason);
    bool IsOpen() const { return fd >= 0; }
    int64_t Size() const { return size; }
    // Reads up to `count` bytes at `offset`. Returns the bytes read, or -1.
    int64_t ReadAt(uint64_t offset, void* data, std::size_t count) const;
    // Reads the first `count` bytes (fewer for a shorter file). Returns false with a reason.
    [[nodiscard]] bool ReadPrefix(std::size_t count, std::vector<uint8_t>& out, std::string& reason) const;
    // Reads the whole file. Returns false with a reason (read error, memory).
    [[nodiscard]] bool ReadAll(std::vector<uint8_t>& out, std::string& reason) const;
    void Close();

private:
    friend class CMappedFile;
    int fd = -1;
    int64_t size = 0;
};

// A private, writable copy-on-write mapping of an open input file: its pages
// are read from the file when touched, and changes stay in this process.
class CMappedFile {
public:
    CMappedFile() = default;
    ~CMappedFile();
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    // Maps the whole of `file`. Returns false with a reason.
    [[nodiscard]] bool Map(const CInputFile& file, std::string& reason);
    uint8_t* Data() const { return data; }
    std::size_t Size() const { return size; }
    void Unmap();

private:
    friend class CInputFile;
    uint8_t* data = nullptr;
    std::size_t size = 0;
};

// The reason stat() gives for a path that is not a regular file, or "" for one that is.
std::string NotRegularFileReason(unsigned int mode);

// Bytes of physical memory of the machine, or 0 when the system does not say.
int64_t PhysicalMemoryBytes();
