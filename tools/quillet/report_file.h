// The report of a batch, one JSON line per page, written to its file as each
// page is reported: a run that is stopped or killed leaves a report of every
// page reported before.
#pragma once

#include <string>

#include "input_files.h"

class ReportFile {
public:
    ReportFile() = default;
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Opens (creating, not yet emptying) the file. Returns false with a reason.
    bool Open(const std::string& path, std::string& reason);
    bool IsOpen() const { return fd >= 0; }
    // The open file's identity.
    FileId Id() const { return id; }
    // Empties the file, before the first line. Returns false with a reason.
    bool Truncate(std::string& reason);
    // Writes one line (a newline is added) with one system call, so that it is in
    // the file once the call returns. After a failure, the first reason is kept and
    // nothing more is written.
    void WriteLine(const std::string& line);
    // Syncs and closes. Returns false with the reason of the first failure.
    bool Close(std::string& reason);
    const std::string& Path() const { return path; }
    bool Failed() const { return !failure.empty(); }
    const std::string& Failure() const { return failure; }

private:
    int fd = -1;
    FileId id{0, 0};
    std::string path;
    std::string failure;
};
