// Temporary file beside the target, fsync, rename: the POSIX way to replace a
// file in one step. The temporary file gets the mode of the file it replaces,
// or the mode a new file would get.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Mode of a newly created file under the process's umask, read once.
mode_t NewFileMode() {
    // The mask can be read only by setting it, which changes it for the whole process for a
    // moment. Doing this once keeps concurrent calls from reading each other's temporary mask;
    // later changes of the mask are not followed.
    static std::once_flag once;
    static mode_t mode = 0644;
    std::call_once(once, [] {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        // A mask of 027 gives 0640.
        mode = static_cast<mode_t>(0666 & ~mask);
    });
    return mode;
}

// "out/a.txt" gives "out", "/a.txt" gives "/", and a bare "a.txt" gives ".".
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::atomic<const FileWriteCalls*>& Calls() {
    static std::atomic<const FileWriteCalls*> calls{nullptr};
    return calls;
}

ssize_t CallWrite(int fd, const void* data, size_t size, off_t offset) {
    const FileWriteCalls* c = Calls().load();
    return c != nullptr && c->write != nullptr ? c->write(fd, data, size, offset) : ::pwrite(fd, data, size, offset);
}

int CallSync(int fd) {
    const FileWriteCalls* c = Calls().load();
    return c != nullptr && c->sync != nullptr ? c->sync(fd) : ::fsync(fd);
}

int CallClose(int fd) {
    const FileWriteCalls* c = Calls().load();
    return c != nullptr && c->close != nullptr ? c->close(fd) : ::close(fd);
}

// Makes the rename itself durable. A failure here leaves the new file in place
// (the rename is done), so it is not reported.
void SyncDirectory(const std::string& dir) {
    const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return;
    (void)::fsync(d);
    ::close(d);
}

}  // namespace

void SetFileWriteCalls(const FileWriteCalls* calls) { Calls().store(calls); }

std::string ErrnoReason(int err) {
    switch (err) {
        case ENOENT: return "no such file";
        case EACCES: return "permission denied";
        case EISDIR: return "is a directory";
        case ENOTDIR: return "no such directory";
        case ENOSPC: return "no space left on device";
        case EDQUOT: return "disk quota exceeded";
        case EROFS: return "read-only file system";
        case EIO: return "input/output error";
        default: return std::strerror(err);
    }
}

CAtomicFile::~CAtomicFile() { Discard(); }

bool CAtomicFile::Open(const std::string& path, std::string& reason) {
    Discard();
    if (path.empty() || path.back() == '/') {
        reason = "no file name";
        return false;
    }
    const std::string dir = DirectoryOf(path);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        reason = ErrnoReason(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        reason = ErrnoReason(ENOTDIR);
        return false;
    }
    const bool replacing = ::stat(path.c_str(), &st) == 0;
    if (replacing && S_ISDIR(st.st_mode)) {
        reason = "is a directory";
        return false;
    }
    // A file that is replaced keeps its permissions; a new one gets the umask's.
    const mode_t mode = replacing && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : NewFileMode();
    std::string pattern = dir + "/" + kTempFilePrefix + NameOf(path) + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int created = ::mkostemp(name.data(), O_CLOEXEC);
    if (created < 0) {
        reason = ErrnoReason(errno);
        return false;
    }
    (void)::fchmod(created, mode);
    fd = created;
    temp.assign(name.data());
    target = path;
    position = size = 0;
    failure.clear();
    return true;
}

bool CAtomicFile::Fail(const std::string& why, std::string& reason) {
    if (failure.empty()) failure = why;
    reason = failure;
    return false;
}

bool CAtomicFile::Write(const void* data, std::size_t count, std::string& reason) {
    if (!WriteAt(position, data, count, reason)) return false;
    position += count;
    return true;
}

bool CAtomicFile::WriteAt(uint64_t offset, const void* data, std::size_t count, std::string& reason) {
    if (fd < 0) {
        reason = "no open file";
        return false;
    }
    if (Failed()) return Fail(failure, reason);
    const auto* p = static_cast<const uint8_t*>(data);
    std::size_t left = count;
    uint64_t at = offset;
    while (left > 0) {
        const ssize_t n = CallWrite(fd, p, left, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(ErrnoReason(errno), reason);
        // A write that takes nothing is a device that is full.
        if (n == 0) return Fail(ErrnoReason(ENOSPC), reason);
        p += n;
        at += static_cast<uint64_t>(n);
        left -= static_cast<std::size_t>(n);
    }
    if (at > size) size = at;
    return true;
}

int64_t CAtomicFile::ReadAt(uint64_t offset, void* data, std::size_t count) const {
    if (fd < 0) return -1;
    std::size_t got = 0;
    auto* p = static_cast<uint8_t*>(data);
    while (got < count) {
        const ssize_t n = ::pread(fd, p + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<int64_t>(got);
}

bool CAtomicFile::Commit(std::string& reason) {
    if (fd < 0) {
        reason = "no open file";
        return false;
    }
    std::string why = failure;
    if (why.empty() && CallSync(fd) != 0) why = ErrnoReason(errno);
    struct stat st {};
    if (why.empty() && (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) != size))
        why = "the file holds fewer bytes than were written";
    const int closing = fd;
    fd = -1;
    if (CallClose(closing) != 0 && why.empty()) why = ErrnoReason(errno);
    if (why.empty() && ::rename(temp.c_str(), target.c_str()) != 0) why = ErrnoReason(errno);
    if (!why.empty()) {
        ::unlink(temp.c_str());
        temp.clear();
        reason = why;
        return false;
    }
    temp.clear();
    SyncDirectory(DirectoryOf(target));
    return true;
}

void CAtomicFile::Discard() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!temp.empty()) {
        ::unlink(temp.c_str());
        temp.clear();
    }
    position = size = 0;
    failure.clear();
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, std::string& reason) {
    // If a step fails, the later ones are skipped and the destructor removes the temporary file.
    CAtomicFile out;
    return out.Open(path, reason) && out.Write(data, size, reason) && out.Commit(reason);
}
