// Collisions and inputs under outputs are found before any work, from the names
// and the file identities, and become failures of the files concerned.
#include "batch_files.h"

#include <map>
#include <set>

namespace {

// The default names: the input's path below its directory; a file given by
// itself goes straight below the output directory.
constexpr const char* kDefaultPattern = "{dir}/{stem}";
constexpr const char* kDefaultNamedPattern = "{stem}";
constexpr const char* kPlaceholders[] = {"{stem}", "{page}", "{ext}", "{dir}"};

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name without its last extension, and the extension without the dot.
void SplitName(const std::string& name, std::string& stem, std::string& ext) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) {
        stem = name;
        ext.clear();
        return;
    }
    stem = name.substr(0, dot);
    ext = name.substr(dot + 1);
}

// `path` without empty and '.' parts.
std::string CleanPath(const std::string& path) {
    std::string out, part;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') {
            part += path[i];
            continue;
        }
        if (!part.empty() && part != ".") out += (out.empty() ? "" : "/") + part;
        part.clear();
    }
    return out;
}

std::string Below(const std::string& dir, const std::string& rel) {
    if (dir.empty()) return rel;
    return dir.back() == '/' ? dir + rel : dir + "/" + rel;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

std::string NamePatternProblem(const std::string& pattern) {
    if (pattern.empty()) return "--name wants a pattern, e.g. '{dir}/{stem}-{ext}'";
    if (pattern[0] == '/') return "--name gives a path below the output directory, not '" + pattern + "'";
    const size_t lastSlash = pattern.find_last_of('/');
    for (size_t at = pattern.find('{'); at != std::string::npos; at = pattern.find('{', at + 1)) {
        bool known = false;
        for (const char* p : kPlaceholders) known = known || pattern.compare(at, std::string(p).size(), p) == 0;
        if (!known)
            return "--name knows {stem}, {page}, {ext} and {dir}, got '" + pattern.substr(at, pattern.find('}', at) - at + 1) +
                   "'";
        if (pattern.compare(at, 6, "{page}") == 0 && lastSlash != std::string::npos && at < lastSlash)
            return "--name takes {page} in the file name only, got '" + pattern + "'";
    }
    const std::string parts = "/" + pattern + "/";
    if (parts.find("/../") != std::string::npos)
        return "--name gives a path below the output directory, without '..', got '" + pattern + "'";
    return std::string();
}

std::string ExpandNamePattern(const std::string& pattern, const InputFile& in) {
    std::string stem, ext;
    SplitName(NameOf(in.relative), stem, ext);
    std::string out;
    for (size_t i = 0; i < pattern.size();) {
        if (pattern.compare(i, 6, "{stem}") == 0) {
            out += stem;
            i += 6;
        } else if (pattern.compare(i, 5, "{ext}") == 0) {
            out += ext;
            i += 5;
        } else if (pattern.compare(i, 5, "{dir}") == 0) {
            out += in.dir;
            i += 5;
        } else {
            out += pattern[i++];  // {page} among them: the runner fills it in
        }
    }
    return CleanPath(out);
}

std::vector<quillet::BatchFile> BatchFilesFor(const std::vector<InputFile>& inputs, const OutputNaming& naming) {
    const bool pageInName = naming.pattern.find("{page}") != std::string::npos;
    std::vector<quillet::BatchFile> files;
    std::set<FileId> inputIds;
    for (const InputFile& in : inputs)
        if (in.refused.empty() && in.skipped.empty() && in.id != FileId{0, 0}) inputIds.insert(in.id);
    std::map<std::string, std::vector<size_t>> writers;  // output -> files that would write it
    for (const InputFile& in : inputs) {
        quillet::BatchFile f;
        f.input = in.path;
        f.refused = in.refused;
        f.skipped = in.skipped;
        const size_t index = files.size();
        files.push_back(f);
        if (!in.refused.empty() || !in.skipped.empty()) continue;
        const std::string pattern =
            !naming.pattern.empty() ? naming.pattern : in.named ? kDefaultNamedPattern : kDefaultPattern;
        const std::string name = ExpandNamePattern(pattern, in);
        if (name.empty()) {
            files[index].refused = "--name gives an empty output name for '" + in.path + "'";
            continue;
        }
        files[index].pageInName = pageInName;
        if (!naming.outDir.empty()) files[index].output = Below(naming.outDir, name) + "." + naming.outExt;
        if (!naming.overlayDir.empty()) files[index].overlay = Below(naming.overlayDir, name) + ".png";
        for (const std::string* out : {&files[index].output, &files[index].overlay})
            if (!out->empty()) writers[*out].push_back(index);
    }
    for (const auto& [out, who] : writers) {
        if (who.size() < 2) continue;
        for (size_t i : who) {
            std::string others;
            for (size_t j : who)
                if (j != i) others += (others.empty() ? "" : ", ") + Quoted(files[j].input);
            files[i].refused = Quoted(files[i].input) + " and " + others + (who.size() == 2 ? " would both" : " would all") +
                               " write " + Quoted(out) + " (tell them apart with --name, e.g. --name '{dir}/{stem}-{ext}')";
        }
    }
    if (naming.inPlace) return files;
    for (quillet::BatchFile& f : files) {
        if (!f.refused.empty()) continue;
        for (const std::string* out : {&f.output, &f.overlay}) {
            FileId id;
            if (out->empty() || !FileIdOf(*out, id) || inputIds.count(id) == 0) continue;
            f.refused = "the output " + Quoted(*out) + " is an input of the batch (--in-place writes over inputs)";
            break;
        }
    }
    return files;
}
