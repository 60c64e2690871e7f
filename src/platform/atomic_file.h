// Output files that appear whole or not at all: the bytes go to a temporary file
// in the target's directory, which is flushed to disk and renamed over the target
// only when everything was written. Every write is checked to its last byte (a
// short write or a full disk is a failure that sticks), and a failed or
// interrupted write leaves the old file (or none) in place, so writing over a
// file that is being read is safe.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Prefix of the temporary files, so that leftovers of a killed process are known.
inline constexpr const char* kTempFilePrefix = ".quillet-";

// The system calls the atomic file layer writes through. Tests put functions here
// that fail like a full disk or a failing device; null members use the system's.
struct FileWriteCalls {
    // As pwrite(2): writes at `offset`, returns the bytes written or -1 with errno.
    ssize_t (*write)(int fd, const void* data, size_t size, off_t offset) = nullptr;
    // As fsync(2) and close(2).
    int (*sync)(int fd) = nullptr;
    int (*close)(int fd) = nullptr;
};
// Sets the calls every CAtomicFile uses from now on; null: the system calls.
// For tests: the calls are process-wide.
void SetFileWriteCalls(const FileWriteCalls* calls);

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
    bool IsOpen() const { return fd >= 0; }
    // Writes `size` bytes at the current position and moves past them.
    [[nodiscard]] bool Write(const void* data, std::size_t size, std::string& reason);
    // Writes `size` bytes at `offset`, leaving the current position alone.
    [[nodiscard]] bool WriteAt(uint64_t offset, const void* data, std::size_t size, std::string& reason);
    // Reads back up to `size` bytes at `offset`; returns the bytes read or -1.
    int64_t ReadAt(uint64_t offset, void* data, std::size_t size) const;
    // The current position, and where writing goes next.
    uint64_t Position() const { return position; }
    void Seek(uint64_t to) { position = to; }
    // The end of the bytes written so far.
    uint64_t Size() const { return size; }
    // True once a write failed; Commit then fails with the first failure's reason.
    bool Failed() const { return !failure.empty(); }
    const std::string& Failure() const { return failure; }
    // Syncs and closes the temporary file, checks that it holds every byte written
    // and renames it to the target. Returns false with a reason, removing the
    // temporary file, when any step (or an earlier write) failed.
    [[nodiscard]] bool Commit(std::string& reason);
    // Closes and removes the temporary file.
    void Discard();

    const std::string& TargetPath() const { return target; }

private:
    bool Fail(const std::string& why, std::string& reason);

    int fd = -1;
    uint64_t position = 0;
    uint64_t size = 0;
    std::string failure;
    std::string target;
    std::string temp;
};

// Writes `size` bytes to `path` through a CAtomicFile. Returns false with a reason.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                                       std::string& reason);

// A short reason for an errno value ("no such file", "permission denied", ...).
std::string ErrnoReason(int err);
