// The profile file of the detection parameters: where it is found, and the
// parsing of its number keys, switch keys and "MaxGap" into the parameter block.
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

// Profile defaults, as strings for the keys read as strings.
constexpr const char* kDefaultValleyGrayDepth = "30";
constexpr const char* kDefaultMinLineLength = "0";
constexpr const char* kDefaultMaxLineWidth = "14";
constexpr const char* kDefaultSwitchOn = "1";
constexpr const char* kDefaultSwitchOff = "0";
constexpr int32_t kDefaultMaxGap = 15;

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

int32_t ParseNumberValue(std::string_view text) { return ParseProfileInt(text); }

int32_t ParseSwitchValue(std::string_view text) { return text == "1" ? 1 : 0; }

std::vector<std::string> ParameterKeyNames() {
    return {"ValleyGrayDepth", "MinHorLineLength", "MinVerLineLength", "MaxLineWidth",
            "FilterSmallDSCC", "RLS", "HasSlantLine", "MaxGap"};
}

DirLineParams ParametersFromProfile(const CProfileFile& profile) {
    auto number = [&](const char* key, const char* fallback) {
        return ParseNumberValue(profile.GetString(kProfileSection, key, fallback));
    };
    auto on = [&](const char* key, const char* fallback) {
        return ParseSwitchValue(profile.GetString(kProfileSection, key, fallback));
    };
    DirLineParams p{};
    // Read in the order of the keys in the file's documentation.
    p.valleyGrayDepth = number("ValleyGrayDepth", kDefaultValleyGrayDepth);
    p.minHorLineLength = number("MinHorLineLength", kDefaultMinLineLength);
    p.minVerLineLength = number("MinVerLineLength", kDefaultMinLineLength);
    p.maxLineWidth = number("MaxLineWidth", kDefaultMaxLineWidth);
    p.filterSmallDscc = on("FilterSmallDSCC", kDefaultSwitchOn);
    p.rls = on("RLS", kDefaultSwitchOn);
    p.hasSlantLine = on("HasSlantLine", kDefaultSwitchOff);
    p.maxGap = profile.GetInt(kProfileSection, "MaxGap", kDefaultMaxGap);
    return p;
}

CProfileFile LoadProfile(const ProfileSource& source) {
    CProfileFile profile;
    if (!source.noFile) (void)profile.Load(source.path.empty() ? ProfilePath() : source.path);  // missing file: defaults
    for (const auto& [key, value] : source.defaults) profile.Underlay(kProfileSection, key, value);
    for (const auto& [key, value] : source.overrides) profile.Override(kProfileSection, key, value);
    return profile;
}

DirLineParams ReadParametersFrom(const std::string& path) {
    CProfileFile profile;
    (void)profile.Load(path);  // a missing or unreadable file: every key takes its default
    return ParametersFromProfile(profile);
}
