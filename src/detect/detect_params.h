// The detection parameters read from the profile file, section "Parameters":
// where the file is looked up, and how the settings become the parameter block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dirline/dir_line_params.h"

#include "platform/profile.h"
#include "settings/key_table.h"
#include "settings/profile_settings.h"

// Where one detector takes its parameters: `defaults`, key = value pairs of the
// section "Parameters" below the file (a preset's keys), then the profile file at
// `path` (empty: ProfilePath() at every detection; none at all with `noFile`),
// then `overrides`, pairs that win over the file's values (a caller's keys, the
// resolution). With `settings` set, detection takes that record as it is and
// reads no profile (the pipeline reads the keys once per page, before detection).
struct ProfileSource {
    std::string path;
    bool noFile = false;
    std::vector<std::pair<std::string, std::string>> defaults;
    std::vector<std::pair<std::string, std::string>> overrides;
    std::optional<ProfileSettings> settings;
};

// Name of the profile file when nothing else is given.
inline constexpr const char* kProfileFileName = "form.ini";
// Path of the profile file for the next detection: the path set by
// SetProfilePath when there is one, else the environment variable
// QUILLET_PROFILE when set and non-empty, else "form.ini" in the current
// directory. Looked up afresh at every call.
std::string ProfilePath();

// Overrides the profile path for every later detection in the process (the
// tool's --profile option); an empty path removes the override.
void SetProfilePath(std::string path);

// The parameter block from the settings record.
DirLineParams ParametersFrom(const ProfileSettings& settings);

// The profile named by `source`, its overrides applied. A missing or unreadable
// file gives the overrides alone.
CProfileFile LoadProfile(const ProfileSource& source);
// `file` (a profile already read) with the layers of `source` around it: the
// defaults below its values, the overrides above them. LoadProfile is this over
// the file it reads.
CProfileFile LayerProfile(CProfileFile file, const ProfileSource& source);

// The parameter block from the file at `path`; a missing or unreadable file
// gives every default.
DirLineParams ReadParametersFrom(const std::string& path);
