// The file is written with write(2) directly: no buffer of the process holds a
// line once it is written, so SIGKILL loses none of them.
#include "report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "quillet/page_tools.hpp"

ReportFile::~ReportFile() {
    if (fd >= 0) ::close(fd);
}

bool ReportFile::Open(const std::string& where, std::string& reason) {
    path = where;
    struct stat st {};
    if (::stat(where.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // Opening a FIFO for writing would wait for a reader.
        reason = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
        return false;
    }
    fd = ::open(where.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = quillet::ErrnoReason(errno);
        return false;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        ::close(fd);
        fd = -1;
        return false;
    }
    id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
}

bool ReportFile::Truncate(std::string& reason) {
    if (::ftruncate(fd, 0) != 0) {
        reason = quillet::ErrnoReason(errno);
        return false;
    }
    return true;
}

void ReportFile::WriteLine(const std::string& text) {
    if (fd < 0 || Failed()) return;
    const std::string line = text + "\n";
    size_t at = 0;
    while (at < line.size()) {
        const ssize_t n = ::write(fd, line.data() + at, line.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = n < 0 ? quillet::ErrnoReason(errno) : "nothing could be written";
            return;
        }
        at += static_cast<size_t>(n);
    }
}

bool ReportFile::Close(std::string& reason) {
    if (fd >= 0) {
        if (::fsync(fd) != 0 && !Failed()) failure = quillet::ErrnoReason(errno);
        if (::close(fd) != 0 && !Failed()) failure = quillet::ErrnoReason(errno);
        fd = -1;
    }
    reason = failure;
    return !Failed();
}
