// Output files that appear whole or not at all: the bytes go to a temporary file
// in the target's directory, which is flushed to disk and renamed over the target
// only when everything was written. An interrupted or failed write leaves the old
// file (or none) in place, and writing over a file that is being read is safe.
#pragma once

#include <cstdio>
#include <string>

// Prefix of the temporary files, so that leftovers of a killed process are known.
inline constexpr const char* kTempFilePrefix = ".quillet-";

class CAtomicFile {
public:
    CAtomicFile() = default;
    // Removes the temporary file when Commit was not reached.
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Creates the temporary file beside `path`. Returns false with a reason
    // ("no such directory", "permission denied", ...) when it cannot.
    [[nodiscard]] bool Open(const std::string& path, std::string& reason);
    // The open temporary file (read and write), or null.
    std::FILE* Stream() const { return file; }
    // Writes `size` bytes at the current position. Returns false with a reason.
    [[nodiscard]] bool Write(const void* data, std::size_t size, std::string& reason);
    // Flushes, syncs and closes the temporary file and renames it to the target.
    // Returns false with a reason, removing the temporary file, when any step fails.
    [[nodiscard]] bool Commit(std::string& reason);
    // Closes and removes the temporary file.
    void Discard();

    const std::string& TargetPath() const { return target; }

private:
    std::FILE* file = nullptr;
    std::string target;
    std::string temp;
};

// Writes `size` bytes to `path` through a CAtomicFile. Returns false with a reason.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                                       std::string& reason);

// A short reason for an errno value ("no such file", "permission denied", ...).
std::string ErrnoReason(int err);
