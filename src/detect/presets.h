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

// Profile key that carries the page's resolution in dots per inch (0: unknown).
// The defaults ignore it; keys that scale lengths with the resolution read it.
inline constexpr const char* kPageDpiKey = "PageDpi";
