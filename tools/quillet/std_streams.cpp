// Copies between the standard streams and files in blocks, checking every read and write.
#include "std_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kBlockBytes = 1 << 16;

// Copies `from` to `to` to the end. Returns false with a reason.
bool CopyStream(std::FILE* from, std::FILE* to, const char* fromName, const char* toName, std::string& reason) {
    std::vector<char> block(kBlockBytes);
    for (;;) {
        const size_t got = std::fread(block.data(), 1, block.size(), from);
        if (got > 0 && std::fwrite(block.data(), 1, got, to) != got) {
            reason = std::string("cannot write ") + toName + ": " + std::strerror(errno);
            return false;
        }
        if (got < block.size()) break;
    }
    if (std::ferror(from)) {
        reason = std::string("cannot read ") + fromName + ": " + std::strerror(errno);
        return false;
    }
    if (std::fflush(to) != 0) {
        reason = std::string("cannot write ") + toName + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

StandardStreams::~StandardStreams() {
    if (!input.empty()) std::remove(input.c_str());
    if (!output.empty()) std::remove(output.c_str());
    if (!dir.empty()) rmdir(dir.c_str());
}

bool StandardStreams::MakeDirectory(std::string& reason) {
    if (!dir.empty()) return true;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/quillet-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        reason = "cannot make a temporary directory in '" + pattern.substr(0, pattern.size() - 15) +
                 "': " + std::strerror(errno);
        return false;
    }
    dir = name.data();
    return true;
}

bool StandardStreams::TakeInput(std::string& path, std::string& reason) {
    if (isatty(STDIN_FILENO)) {
        reason = "standard input is a terminal: pipe a page into it, e.g. 'quillet erase - out.tif < scan.png'";
        return false;
    }
    if (!MakeDirectory(reason)) return false;
    const std::string target = dir + "/standard-input";
    std::FILE* f = std::fopen(target.c_str(), "wb");
    if (f == nullptr) {
        reason = "cannot hold standard input in '" + target + "': " + std::strerror(errno);
        return false;
    }
    input = target;
    const bool copied = CopyStream(stdin, f, "standard input", "the temporary copy of standard input", reason);
    if (std::fclose(f) != 0 && copied) {
        reason = std::string("cannot write the temporary copy of standard input: ") + std::strerror(errno);
        return false;
    }
    if (!copied) return false;
    path = input;
    return true;
}

bool StandardStreams::MakeOutput(const std::string& extension, std::string& path, std::string& reason) {
    if (isatty(STDOUT_FILENO)) {
        reason = "standard output is a terminal: send the page to a file or a pipe, e.g. '> clean." + extension + "'";
        return false;
    }
    if (!MakeDirectory(reason)) return false;
    output = dir + "/standard-output." + extension;
    path = output;
    return true;
}

bool StandardStreams::SendOutput(std::string& reason) const {
    std::FILE* f = std::fopen(output.c_str(), "rb");
    if (f == nullptr) {
        reason = "nothing was written for standard output";
        return false;
    }
    const bool sent = CopyStream(f, stdout, "the page written", "standard output", reason);
    std::fclose(f);
    return sent;
}

std::string StandardStreams::Shown(std::string text) const {
    ReplaceAll(text, "'" + input + "'", "standard input");
    ReplaceAll(text, "'" + output + "'", "standard output");
    ReplaceAll(text, input, "-");
    ReplaceAll(text, output, "-");
    return text;
}
