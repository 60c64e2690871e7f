// The detection parameters read from the profile file, section "Parameters":
// where the file is looked up, and how its values become the parameter block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dirline/dir_line_params.h"

#include "platform/profile.h"

// Where one detector takes its parameters: `defaults`, key = value pairs of the
// section "Parameters" below the file (a preset's keys), then the profile file at
// `path` (empty: ProfilePath() at every detection; none at all with `noFile`),
// then `overrides`, pairs that win over the file's values (a caller's keys, the
// resolution).
struct ProfileSource {
    std::string path;
    bool noFile = false;
    std::vector<std::pair<std::string, std::string>> defaults;
    std::vector<std::pair<std::string, std::string>> overrides;
};

// Name of the profile file when nothing else is given.
inline constexpr const char* kProfileFileName = "form.ini";
// The section that holds the parameters.
inline constexpr const char* kProfileSection = "Parameters";

// Path of the profile file for the next detection: the path set by
// SetProfilePath when there is one, else the environment variable
// QUILLET_PROFILE when set and non-empty, else "form.ini" in the current
// directory. Looked up afresh at every call.
std::string ProfilePath();

// Overrides the profile path for every later detection in the process (the
// tool's --profile option); an empty path removes the override.
void SetProfilePath(std::string path);

// Value of a number key: an optional sign and leading digits after leading
// white space; no digits gives 0; values beyond int32 saturate.
int32_t ParseNumberValue(std::string_view text);

// Value of a switch key: 1 when the text is exactly "1", else 0.
int32_t ParseSwitchValue(std::string_view text);

// The names of the keys ParametersFromProfile reads, in the file's documented order.
std::vector<std::string> ParameterKeyNames();

// The parameter block from a loaded profile (missing keys take the defaults).
DirLineParams ParametersFromProfile(const CProfileFile& profile);

// The profile named by `source`, its overrides applied. A missing or unreadable
// file gives the overrides alone.
CProfileFile LoadProfile(const ProfileSource& source);

// The parameter block from the file at `path`; a missing or unreadable file
// gives every default.
DirLineParams ReadParametersFrom(const std::string& path);
