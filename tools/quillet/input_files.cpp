// Directory walking with opendir and lstat on byte paths: an entry that cannot be
// had (a name too long, a directory that cannot be read) becomes an entry with
// a reason instead of ending the walk; FIFOs and devices are refused from their
// file type and never opened.
#include "input_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "quillet/page_files.hpp"
#include "quillet/page_tools.hpp"

namespace {

bool Hidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

FileId IdOf(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool LeftOut(const ListingRules& rules, const struct stat& st) {
    return std::find(rules.leaveOut.begin(), rules.leaveOut.end(), IdOf(st)) != rules.leaveOut.end();
}

// What kind of file that is not a regular file nor a directory.
std::string KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

std::string NotRegular(mode_t mode) { return "not a regular file (" + KindOf(mode) + "), not opened"; }

std::string Joined(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string FolderPart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The folder of a file given by name, as a relative path: no leading '/', no '.'
// or '..' parts.
std::string RelativeFolder(const std::string& path) {
    std::string folder, part;
    const std::string whole = FolderPart(path) + "/";
    for (char c : whole) {
        if (c != '/') {
            part += c;
            continue;
        }
        if (!part.empty() && part != "." && part != "..") folder += (folder.empty() ? "" : "/") + part;
        part.clear();
    }
    return folder;
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class Walk {
public:
    Walk(const ListingRules& rules, std::vector<InputFile>& found, std::vector<std::string>& notes)
        : rules(rules), found(found), notes(notes) {}

    // The entries of `dir`, whose path below the given directory is `rel`.
    void List(const std::string& dir, const std::string& rel) {
        std::vector<std::string> names;
        if (!ReadNames(dir, names)) return;
        for (const std::string& name : names) Take(Joined(dir, name), Joined(rel, name), rel);
    }

private:
    // Reads the names of a directory and closes it, so that open directories do
    // not pile up with depth.
    bool ReadNames(const std::string& dir, std::vector<std::string>& names) {
        DIR* d = ::opendir(dir.c_str());
        if (d == nullptr) {
            Refuse(dir, dir, FolderPart(dir), "cannot read the directory '" + dir + "': " + quillet::ErrnoReason(errno));
            return false;
        }
        errno = 0;
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (!Hidden(name)) names.push_back(name);  // "." and ".." are hidden too
            errno = 0;
        }
        const int err = errno;
        ::closedir(d);
        if (err != 0) {
            Refuse(dir, dir, FolderPart(dir), "cannot read the directory '" + dir + "': " + quillet::ErrnoReason(err));
            return false;
        }
        return true;
    }

    void Take(const std::string& path, const std::string& rel, const std::string& relDir) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            Refuse(path, rel, relDir, "cannot read '" + path + "': " + quillet::ErrnoReason(errno));
            return;
        }
        bool link = false;
        if (S_ISLNK(st.st_mode)) {
            link = true;
            if (::stat(path.c_str(), &st) != 0) {
                // A dangling link: reading it says so, when its name is an image's.
                if (IsReadableImageName(path)) {
                    found.push_back({path, rel, relDir, {}, {}, {0, 0}});
                } else {
                    Skip(path, rel, relDir, "not an image file name");
                }
                return;
            }
        }
        if (S_ISDIR(st.st_mode)) {
            if (!rules.recursive) return;
            if (link) {
                Skip(path, rel, relDir, "a link to a directory, not followed");
            } else if (LeftOut(rules, st)) {
                notes.push_back("leaving out '" + path + "': the outputs go there");
            } else {
                List(path, rel);
            }
            return;
        }
        if (!IsReadableImageName(path)) {
            Skip(path, rel, relDir, "not an image file name");
        } else if (!S_ISREG(st.st_mode)) {
            Refuse(path, rel, relDir, NotRegular(st.st_mode));
        } else if (!LeftOut(rules, st)) {
            found.push_back({path, rel, relDir, {}, {}, IdOf(st)});
        }
    }

    void Refuse(const std::string& path, const std::string& rel, const std::string& relDir, const std::string& why) {
        found.push_back({path, rel, relDir, why, {}, {0, 0}});
    }
    void Skip(const std::string& path, const std::string& rel, const std::string& relDir, const std::string& why) {
        found.push_back({path, rel, relDir, {}, why, {0, 0}});
    }

    const ListingRules& rules;
    std::vector<InputFile>& found;
    std::vector<std::string>& notes;
};

}  // namespace

bool IsReadableImageName(const std::string& path) {
    // Every format the writer knows is read; the codec reads these few more.
    if (quillet::IsImagePath(path)) return true;
    const std::string name = NameOf(path);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* readOnly : {"gif", "webp", "jp2", "j2k"})
        if (ext == readOnly) return true;
    return false;
}

bool FileIdOf(const std::string& path, FileId& id) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    id = IdOf(st);
    return true;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void ExpandInputs(const std::vector<std::string>& args, const ListingRules& rules, std::vector<InputFile>& out,
                  std::vector<std::string>& notes) {
    for (const std::string& arg : args) {
        struct stat st {};
        const bool known = ::stat(arg.c_str(), &st) == 0;
        if (!known || !S_ISDIR(st.st_mode)) {
            // Files, and names that cannot be had: reading them reports why.
            InputFile in{arg, NameOf(arg), RelativeFolder(arg), {}, {}, {0, 0}};
            if (known && !S_ISREG(st.st_mode)) in.refused = NotRegular(st.st_mode);
            if (known) in.id = IdOf(st);
            in.named = true;
            out.push_back(std::move(in));
            continue;
        }
        std::vector<InputFile> found;
        Walk(rules, found, notes).List(arg, std::string());
        std::sort(found.begin(), found.end(), [](const InputFile& a, const InputFile& b) { return a.path < b.path; });
        out.insert(out.end(), found.begin(), found.end());
    }
}
