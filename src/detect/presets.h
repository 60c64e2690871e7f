// Named presets: sets of profile keys that turn on behaviour beyond the defaults
// (e.g. "ocr", cleaner pages for OCR). A preset is applied as overrides of the
// detector's profile source, so the keys it sets win over the profile file.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using ProfileOverrides = std::vector<std::pair<std::string, std::string>>;

// The keys of the preset called `name` (case-sensitive), or null for an unknown name.
const ProfileOverrides* FindPreset(std::string_view name);

// The names of every preset, in a fixed order (for messages and help texts).
std::vector<std::string> PresetNames();

// The profile keys a caller may set one by one: the default parameters' keys,
// then every preset's other keys, each name once.
std::vector<std::string> ProfileKeyNames();

// The name in ProfileKeyNames that `key` stands for (names compare as in a
// profile file, without regard to case), or null when it is none of them.
const std::string* FindProfileKey(std::string_view key);

// Profile key that carries the page's resolution in dots per inch (0: unknown).
// The defaults ignore it; keys that scale lengths with the resolution read it.
inline constexpr const char* kPageDpiKey = "PageDpi";
