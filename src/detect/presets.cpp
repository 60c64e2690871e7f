// The presets, each a column of the key table: its keys are the rows that give
// the column a value, in the table's order, which is the order of
// profiles/<name>.ini (that file holds the same keys for hosts of the C boundary).
#include "detect/presets.h"

#include "platform/profile.h"
#include "settings/key_table.h"

namespace {

struct Preset {
    const char* name;
    const char* ProfileKey::*column;
};

constexpr Preset kPresets[] = {
    {"ocr", &ProfileKey::ocr},
};

ProfileOverrides KeysOf(const Preset& preset) {
    ProfileOverrides keys;
    for (const ProfileKey& k : ProfileKeys()) {
        if (k.*preset.column != nullptr) keys.emplace_back(k.name, k.*preset.column);
    }
    return keys;
}

}  // namespace

const ProfileOverrides* FindPreset(std::string_view name) {
    static const std::vector<ProfileOverrides> keys = [] {
        std::vector<ProfileOverrides> all;
        for (const Preset& p : kPresets) all.push_back(KeysOf(p));
        return all;
    }();
    for (size_t i = 0; i < keys.size(); ++i) {
        if (name == kPresets[i].name) return &keys[i];
    }
    return nullptr;
}

std::vector<std::string> PresetNames() {
    std::vector<std::string> names;
    for (const Preset& p : kPresets) names.emplace_back(p.name);
    return names;
}

std::vector<std::string> ProfileKeyNames() {
    std::vector<std::string> names;
    for (KeyGroup group : {KeyGroup::kDefaults, KeyGroup::kBeyond}) {
        for (const ProfileKey& k : ProfileKeys()) {
            if (k.group == group) names.emplace_back(k.name);
        }
    }
    return names;
}

const std::string* FindProfileKey(std::string_view key) {
    static const std::vector<std::string> names = ProfileKeyNames();
    for (const std::string& n : names) {
        if (SameProfileName(n, key)) return &n;
    }
    return nullptr;
}
