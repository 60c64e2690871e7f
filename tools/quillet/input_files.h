// The inputs of a page command: files as given, directories expanded to the
// image files in them (deeper with recursion), each with the relative path its
// outputs keep under an output directory. What cannot be taken is kept in the
// list with the reason, so that it is reported in its place and the rest goes on.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A file's device and inode, to know a file under any of its names.
using FileId = std::pair<uint64_t, uint64_t>;

struct InputFile {
    std::string path;      // as given, or below a given directory (bytes, as the file system has them)
    std::string relative;  // its path below the given directory, or its name for a file given by itself
    std::string dir;       // the folder part of `relative`; for a file given by itself the folder part of
                           // its name as given, without a leading '/' and without '.' and '..' parts
    std::string refused;   // not empty: a failure of this entry (a FIFO, a directory that cannot be read)
    std::string skipped;   // not empty: left out, and why (not an image file name, a link to a directory)
    FileId id{0, 0};       // {0, 0} when it cannot be had
    bool named = false;    // given by itself, not found in a directory
};

struct ListingRules {
    bool recursive = false;
    // Directories below a given directory that are not entered (where the outputs
    // go), and files that are not taken (the report).
    std::vector<FileId> leaveOut;
};

// Expands `args` in order; a directory's entries come sorted by path. Hidden
// files and directories (a leading '.') are left out without a word; so are
// subdirectories without recursion. `notes` gets one line for each directory
// left out by the rules.
void ExpandInputs(const std::vector<std::string>& args, const ListingRules& rules, std::vector<InputFile>& out,
                  std::vector<std::string>& notes);

// True when the name's extension is one of the formats the reader takes: those
// the writer knows (BMP, TIFF, PNG, JPEG, PNM) and GIF, WebP, JPEG 2000; in any case.
bool IsReadableImageName(const std::string& path);

// The file's identity; false when it cannot be had.
bool FileIdOf(const std::string& path, FileId& id);

// True when `path` names an existing directory.
bool IsDirectory(const std::string& path);
