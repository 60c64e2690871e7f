// Directory walking with std::filesystem; hidden files (among them the temporary
// files of an interrupted run) and files of unknown formats are left out.
#include "input_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "quillet/page_files.hpp"

namespace fs = std::filesystem;

namespace {

// Turns command arguments into a flat list of files and maps them to places under an output
// directory. ExpandInputs keeps the order of the arguments, passes non-directories through
// unchecked and walks directories with Hidden and IsImagePath as filters. The relative path it
// records is what OutputPathFor later joins to the output directory.
bool Hidden(const fs::path& p) {
    const std::string name = p.filename().string();
    return !name.empty() && name[0] == '.';
}

}  // namespace

bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool ExpandInputs(const std::vector<std::string>& args, bool recursive, std::vector<InputFile>& out,
                  std::string& reason) {
    for (const std::string& arg : args) {
        std::error_code ec;
        if (!fs::is_directory(arg, ec)) {
            // Files, and names that do not exist: reading them reports why.
            out.push_back({arg, fs::path(arg).filename().string()});
            continue;
        }
        std::vector<InputFile> found;
        const fs::path root(arg);
        auto take = [&](const fs::directory_entry& e) {
            if (!e.is_regular_file(ec) || Hidden(e.path()) || !quillet::IsImagePath(e.path().string())) return;
            // For the root "scans", the file "scans/a/p.tif" gets the relative path "a/p.tif", so
            // subdirectories survive in the output tree.
            found.push_back({e.path().string(), e.path().lexically_relative(root).string()});
        };
        if (recursive) {
            fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
            for (; !ec && it != end; it.increment(ec)) {
                if (it->is_directory(ec) && Hidden(it->path())) {
                    // Prunes the whole hidden directory; without this call the next increment
                    // would descend into it.
                    it.disable_recursion_pending();
                    continue;
                }
                take(*it);
            }
        } else {
            fs::directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
            for (; !ec && it != end; it.increment(ec)) take(*it);
        }
        if (ec) {
            reason = "cannot read the directory '" + arg + "': " + ec.message();
            return false;
        }
        // Directory iteration order is unspecified, so sorting makes runs repeatable. It covers
        // one argument's files at a time.
        std::sort(found.begin(), found.end(), [](const InputFile& a, const InputFile& b) { return a.path < b.path; });
        out.insert(out.end(), found.begin(), found.end());
    }
    return true;
}

std::string OutputPathFor(const std::string& dir, const std::string& relative, const std::string& extension) {
    fs::path p = fs::path(dir) / relative;
    // Just the last extension is swapped: "a/p.v2.png" with "tif" gives "a/p.v2.tif".
    if (!extension.empty()) p.replace_extension(extension);
    return p.string();
}

bool MakeParentDirectories(const std::string& path, std::string& reason) {
    const fs::path parent = fs::path(path).parent_path();
    // A bare name such as "out.tif" has no parent part, so there is nothing to create.
    if (parent.empty()) return true;
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
        reason = "cannot make the directory '" + parent.string() + "': " + ec.message();
        return false;
    }
    return true;
}
