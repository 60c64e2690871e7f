// The key table: every profile key, one row each, with what it is (section,
// type, range, default), the `ocr` preset's value, whether its length follows
// the page's resolution, which stage reads it, and what it does. Reading the
// profile, the presets, the lists of key names, profiles/ocr.ini and the README's
// key tables come from it or are checked against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "settings/profile_settings.h"

// The section that holds the keys.
inline constexpr const char* kProfileSection = "Parameters";

enum class KeyType {
    kNumber,  // an optional sign and leading digits
    kSwitch,  // exactly "1" is on, anything else off
};

// Who gives the key.
enum class KeyGroup {
    kDefaults,    // a parameter of the detector's own, read as the C boundary always read it
    kResolution,  // the page's resolution: a host's profile, or the pipeline from the page (callers give --dpi)
    kBeyond,      // behaviour beyond the defaults, off when missing; the presets turn it on
};

// The stage that reads the key.
enum class KeyStage { kDetect, kErase, kMatch, kPipeline };

// Whether the key's length follows PageDpi.
enum class DpiScaling {
    kNone,
    kWithScaleWithDpi,  // under ScaleWithDpi
    kAlways,            // whether or not ScaleWithDpi is on
};

// What an empty value ("Key=") reads as.
enum class EmptyValue {
    kZero,     // the text reader: no digits give 0, a switch is off
    kDefault,  // the integer reader: as a missing key
};

struct ProfileKey {
    const char* name;
    const char* section;
    KeyType type;
    // A number outside min .. max takes the default (switches: 0 .. 1).
    int32_t min;
    int32_t max;
    int32_t defaultValue;
    // The value the `ocr` preset gives, as written in profiles/ocr.ini; null:
    // the preset leaves the key alone.
    const char* ocr;
    DpiScaling dpi;
    KeyStage stage;
    KeyGroup group;
    EmptyValue empty;
    // The field of the settings record the key fills.
    int32_t ProfileSettings::*field;
    const char* description;
};

inline constexpr int32_t kAnyNumber = std::numeric_limits<int32_t>::max();
inline constexpr int32_t kLeastNumber = std::numeric_limits<int32_t>::min();

// The rows of the key table, in its order.
struct KeyRows {
    const ProfileKey* first;
    std::size_t count;
    const ProfileKey* begin() const { return first; }
    const ProfileKey* end() const { return first + count; }
    std::size_t size() const { return count; }
};
KeyRows ProfileKeys();

// The row of `name` (names compare as in a profile file, without regard to
// case), or null when no key has that name.
const ProfileKey* FindKey(std::string_view name);

// The row that fills `field`.
const ProfileKey& KeyOf(int32_t ProfileSettings::*field);

// The value `text`, a key's value in a profile, gives `key`.
int32_t KeyValue(const ProfileKey& key, std::string_view text);
