// Temporary file beside the target, fsync, rename: the POSIX way to replace a
// file in one step. The temporary file gets the mode a new file would get.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

std::string ErrnoReason(int err) {
    switch (err) {
        case ENOENT: return "no such file";
        case EACCES: return "permission denied";
        case EISDIR: return "is a directory";
        case ENOTDIR: return "no such directory";
        case ENOSPC: return "no space left on device";
        case EROFS: return "read-only file system";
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
    // Renaming a file over a directory would fail only in Commit, after all the writing. A failing
    // stat is fine here, since the target need not exist yet.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        reason = "is a directory";
        return false;
    }
    // The same directory means the same file system, which rename needs. "out/a.txt" becomes
    // "out/.quillet-a.txt-XXXXXX"; mkstemp replaces the X's in place and so needs a writable copy.
    std::string pattern = dir + "/" + kTempFilePrefix + NameOf(path) + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        reason = ErrnoReason(errno);
        return false;
    }
    temp.assign(name.data());
    (void)::fchmod(fd, NewFileMode());
    // From here the stream owns the descriptor. If this fails, the descriptor is closed by hand,
    // after errno has been read, because the cleanup calls may change it.
    file = ::fdopen(fd, "w+b");
    if (file == nullptr) {
        reason = ErrnoReason(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        temp.clear();
        return false;
    }
    target = path;
    return true;
}

// Bytes may still sit in the stream's buffer on return, so a full disk may show only in Commit.
bool CAtomicFile::Write(const void* data, std::size_t size, std::string& reason) {
    if (file == nullptr) {
        reason = "no open file";
        return false;
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        reason = ErrnoReason(errno);
        return false;
    }
    return true;
}

bool CAtomicFile::Commit(std::string& reason) {
    if (file == nullptr) {
        reason = "no open file";
        return false;
    }
    // fflush hands the buffer to the system and fsync forces it to disk. Both must come before the
    // rename, or a crash could leave the target's name on incomplete data.
    bool ok = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    int err = ok ? 0 : errno;
    // Closes the stream even after a failed flush, but keeps the first error as the reason.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        err = errno;
    }
    file = nullptr;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        reason = ErrnoReason(err);
        ::unlink(temp.c_str());
    }
    // Cleared on success too, so that a later Discard has nothing to remove.
    temp.clear();
    return ok;
}

// Can be called repeatedly, and does nothing after Commit.
void CAtomicFile::Discard() {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    if (!temp.empty()) {
        ::unlink(temp.c_str());
        temp.clear();
    }
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, std::string& reason) {
    // If a step fails, the later ones are skipped and the destructor removes the temporary file.
    CAtomicFile out;
    return out.Open(path, reason) && out.Write(data, size, reason) && out.Commit(reason);
}
