// Outputs of a batch are written whole to a staging file beside their target and
// put in place by a rename only after their pages were reported, so that a run
// killed at any moment leaves no output its report does not name.
#pragma once

#include <string>

namespace quillet {

// A hidden staging path in the directory of `target`, with its extension (the
// format is chosen by it); unique within the process. Leftovers of a killed run
// start with the temporary-file prefix.
std::string StagingPathFor(const std::string& target);

// Renames `staged` to `target`. Returns false with a reason, removing `staged`.
bool PutInPlace(const std::string& staged, const std::string& target, std::string& reason);

// Creates the directory of `path` and every missing parent. Returns false with a
// reason naming the directory ("cannot make the directory 'a/b': 'a' is a file").
bool MakeDirectoriesFor(const std::string& path, std::string& reason);

// "file name too long" when a part of `path` or the whole is longer than the
// system takes, else empty: an output refused before its page is worked on.
std::string PathLengthProblem(const std::string& path);

// True when `path` names an existing directory.
bool IsExistingDirectory(const std::string& path);

}  // namespace quillet
