// Reading the settings record: each row of the key table fills its field from the
// profile's value, read as text (or by the integer reader where an empty value
// counts as missing), parsed by the row's type and held to its range.
#include "settings/profile_settings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "settings/key_table.h"

namespace {

int32_t ReadKey(const CProfileFile& profile, const ProfileKey& key) {
    if (key.empty == EmptyValue::kDefault) {
        const int32_t v = profile.GetInt(key.section, key.name, key.defaultValue);
        return v >= key.min && v <= key.max ? v : key.defaultValue;
    }
    return KeyValue(key, profile.GetString(key.section, key.name, std::to_string(key.defaultValue)));
}

}  // namespace

int32_t ProfileSettings::Scaled(int32_t px300) const {
    if (scaleWithDpi == 0 || px300 <= 0) return px300;
    const double v = std::round(static_cast<double>(px300) * pageDpi / kReferenceDpi);
    return std::max(1, static_cast<int32_t>(std::min(v, 1e9)));
}

int32_t ParseNumberValue(std::string_view text) { return ParseProfileInt(text); }

int32_t ParseSwitchValue(std::string_view text) { return text == "1" ? 1 : 0; }

ProfileSettings SettingsFromProfile(const CProfileFile& profile) {
    ProfileSettings s{};
    for (const ProfileKey& key : ProfileKeys()) s.*key.field = ReadKey(profile, key);
    return s;
}

ProfileSettings DefaultSettings() { return SettingsFromProfile(CProfileFile{}); }
