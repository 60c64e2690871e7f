// Strict reading of a profile file for front ends that refuse a malformed one:
// the lenient reader drops what it cannot mean, which hides a typing error.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The first line of a profile that is not blank, a ';' comment, a "[section]" or
// a "key=value" line inside a section, or whose key the checked section does not know.
struct ProfileProblem {
    int32_t line = 0;  // 1 = first line
    std::string what;  // e.g. "no '=' in 'MaxGap 20'"
};

// Checks profile text. Keys of the section named `section` (any case) must satisfy
// `isKnownKey`. Returns true, or false with `problem` set at the first bad line.
bool CheckProfileText(std::string_view text, std::string_view section,
                      const std::function<bool(std::string_view)>& isKnownKey, ProfileProblem& problem);

// Reads the file at `path` and checks it as CheckProfileText does. Returns true, or
// false with `problem` set (line 0 when the file cannot be read).
bool CheckProfileFile(const std::string& path, std::string_view section,
                      const std::function<bool(std::string_view)>& isKnownKey, ProfileProblem& problem);
