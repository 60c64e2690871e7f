// Staging names are short (process id and a counter), so that a target whose
// name is near the file-system limit still gets a staging file beside it.
#include "pipeline/output_staging.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/atomic_file.h"

namespace quillet {
namespace {

std::string DirectoryPart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ExtensionOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return path.substr(dot);
}

}  // namespace

std::string StagingPathFor(const std::string& target) {
    static std::atomic<uint64_t> serial{0};
    const std::string dir = DirectoryPart(target);
    const std::string name = std::string(kTempFilePrefix) + "stage-" + std::to_string(::getpid()) + "-" +
                             std::to_string(serial++) + ExtensionOf(target);
    if (dir.empty()) return name;
    return dir == "/" ? "/" + name : dir + "/" + name;
}

bool PutInPlace(const std::string& staged, const std::string& target, std::string& reason) {
    if (::rename(staged.c_str(), target.c_str()) == 0) return true;
    reason = ErrnoReason(errno);
    ::unlink(staged.c_str());
    return false;
}

std::string PathLengthProblem(const std::string& path) {
    size_t part = 0;
    for (char c : path) {
        part = c == '/' ? 0 : part + 1;
        if (part > NAME_MAX) return "file name too long";
    }
    return path.size() >= PATH_MAX ? "file name too long" : std::string();
}

bool IsExistingDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectoriesFor(const std::string& path, std::string& reason) {
    const std::string dir = DirectoryPart(path);
    if (dir.empty() || IsExistingDirectory(dir)) return true;
    // Each prefix that ends before a slash, then the whole directory.
    for (size_t end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
        const std::string prefix = end == std::string::npos ? dir : dir.substr(0, end);
        if (!prefix.empty() && prefix.back() != '/' && ::mkdir(prefix.c_str(), 0777) != 0) {
            const int err = errno;
            struct stat st {};
            if (err == EEXIST && ::stat(prefix.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
                reason = "cannot make the directory '" + dir + "': '" + prefix + "' is a file";
                return false;
            }
            if (err != EEXIST) {
                reason = "cannot make the directory '" + dir + "': " +
                         (err == ENOTDIR ? std::string("a file stands in its path") : ErrnoReason(err));
                return false;
            }
        }
        if (end == std::string::npos) break;
    }
    return true;
}

}  // namespace quillet
