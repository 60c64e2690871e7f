// Bounded input: stat() first, open without blocking, pread on demand.
#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/atomic_file.h"
#include "platform/try_alloc.h"

std::string NotRegularFileReason(unsigned int mode) {
    const mode_t m = static_cast<mode_t>(mode);
    if (S_ISREG(m)) return std::string();
    if (S_ISDIR(m)) return "is a directory";
    if (S_ISFIFO(m)) return "not a regular file (a FIFO)";
    if (S_ISCHR(m) || S_ISBLK(m)) return "not a regular file (a device)";
    if (S_ISSOCK(m)) return "not a regular file (a socket)";
    return "not a regular file";
}

int64_t PhysicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<int64_t>(pages) * static_cast<int64_t>(pageSize);
}

CInputFile::~CInputFile() { Close(); }

bool CInputFile::Open(const std::string& path, int64_t maxFileSize, std::string& reason) {
    Close();
    if (path.empty()) {
        reason = "no such file";
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        reason = ErrnoReason(errno);
        return false;
    }
    if (std::string why = NotRegularFileReason(st.st_mode); !why.empty()) {
        reason = why;
        return false;
    }
    if (maxFileSize > 0 && st.st_size > maxFileSize) {
        reason = "file of " + std::to_string(static_cast<long long>(st.st_size)) +
                 " bytes is above the size limit of " + std::to_string(static_cast<long long>(maxFileSize)) +
                 " bytes";
        return false;
    }
    if (st.st_size == 0) {
        reason = "empty file";
        return false;
    }
    // Non-blocking, so that a file swapped for a FIFO after stat() cannot hang the open.
    const int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) {
        reason = ErrnoReason(errno);
        return false;
    }
    struct stat now {};
    if (::fstat(opened, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino || !S_ISREG(now.st_mode)) {
        ::close(opened);
        reason = "the file changed while it was opened";
        return false;
    }
    fd = opened;
    size = static_cast<int64_t>(now.st_size);
    return true;
}

int64_t CInputFile::ReadAt(uint64_t offset, void* data, std::size_t count) const {
    if (fd < 0) return -1;
    std::size_t got = 0;
    auto* p = static_cast<uint8_t*>(data);
    while (got < count) {
        const ssize_t n = ::pread(fd, p + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<int64_t>(got);
}

bool CInputFile::ReadPrefix(std::size_t count, std::vector<uint8_t>& out, std::string& reason) const {
    const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(count), size));
    if (!TryResize(out, want)) {
        reason = "not enough memory to read it";
        return false;
    }
    const int64_t got = ReadAt(0, out.data(), want);
    if (got < 0) {
        reason = ErrnoReason(errno);
        return false;
    }
    out.resize(static_cast<std::size_t>(got));
    if (out.empty()) {
        reason = "empty file";
        return false;
    }
    return true;
}

bool CInputFile::ReadAll(std::vector<uint8_t>& out, std::string& reason) const {
    return ReadPrefix(static_cast<std::size_t>(size), out, reason);
}

void CInputFile::Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    size = 0;
}

CMappedFile::~CMappedFile() { Unmap(); }

bool CMappedFile::Map(const CInputFile& file, std::string& reason) {
    Unmap();
    if (file.fd < 0 || file.size <= 0) {
        reason = "no open file";
        return false;
    }
    void* p = ::mmap(nullptr, static_cast<size_t>(file.size), PROT_READ | PROT_WRITE, MAP_PRIVATE, file.fd, 0);
    if (p == MAP_FAILED) {
        reason = ErrnoReason(errno);
        return false;
    }
    data = static_cast<uint8_t*>(p);
    size = static_cast<size_t>(file.size);
    return true;
}

void CMappedFile::Unmap() {
    if (data != nullptr) ::munmap(data, size);
    data = nullptr;
    size = 0;
}
