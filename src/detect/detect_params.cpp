// The profile file of the detection parameters: where it is found, its layers,
// and the parameter block from the settings the key table reads.
#include "detect/detect_params.h"

#include <cstdlib>
#include <utility>

#include "platform/profile.h"

namespace {

// The path given by SetProfilePath; empty when none. Written by the tool before
// any detection, read by every detection.
std::string& ProfilePathOverride() {
    static std::string path;
    return path;
}

}  // namespace

std::string ProfilePath() {
    if (!ProfilePathOverride().empty()) {
        return ProfilePathOverride();
    }
    const char* env = std::getenv("QUILLET_PROFILE");
    if (env != nullptr && env[0] != '\0') {
        return env;
    }
    return kProfileFileName;
}

void SetProfilePath(std::string path) { ProfilePathOverride() = std::move(path); }

DirLineParams ParametersFrom(const ProfileSettings& settings) {
    DirLineParams p{};
    p.valleyGrayDepth = settings.valleyGrayDepth;
    p.minHorLineLength = settings.minHorLineLength;
    p.minVerLineLength = settings.minVerLineLength;
    p.maxLineWidth = settings.maxLineWidth;
    p.filterSmallDscc = settings.filterSmallDscc;
    p.rls = settings.rls;
    p.hasSlantLine = settings.hasSlantLine;
    p.maxGap = settings.maxGap;
    return p;
}

CProfileFile LoadProfile(const ProfileSource& source) {
    CProfileFile profile;
    if (!source.noFile) (void)profile.Load(source.path.empty() ? ProfilePath() : source.path);  // missing file: defaults
    return LayerProfile(std::move(profile), source);
}

CProfileFile LayerProfile(CProfileFile file, const ProfileSource& source) {
    for (const auto& [key, value] : source.defaults) file.Underlay(kProfileSection, key, value);
    for (const auto& [key, value] : source.overrides) file.Override(kProfileSection, key, value);
    return file;
}

DirLineParams ReadParametersFrom(const std::string& path) {
    CProfileFile profile;
    (void)profile.Load(path);  // a missing or unreadable file: every key takes its default
    return ParametersFrom(SettingsFromProfile(profile));
}
