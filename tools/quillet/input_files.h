// The inputs of a page command: files as given, directories expanded to the
// image files in them (deeper with recursion), each with the relative path its
// outputs keep under an output directory.
#pragma once

#include <string>
#include <vector>

struct InputFile {
    std::string path;      // as given, or below a given directory
    std::string relative;  // the file's name, or its path below the given directory
};

// Expands `args` in order; a directory's files come sorted by path. Returns false
// with a reason for an argument that is neither a file nor a directory.
bool ExpandInputs(const std::vector<std::string>& args, bool recursive, std::vector<InputFile>& out,
                  std::string& reason);

// `relative` under `dir` with its extension replaced by `extension` (no dot); the
// extension is kept when `extension` is empty.
std::string OutputPathFor(const std::string& dir, const std::string& relative, const std::string& extension);

// Creates the directory of `path` and every missing parent. Returns false with a reason.
bool MakeParentDirectories(const std::string& path, std::string& reason);

// True when `path` names an existing directory.
bool IsDirectory(const std::string& path);
