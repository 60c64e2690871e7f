// Named presets: sets of profile keys that turn on behaviour beyond the defaults
// (e.g. "ocr", cleaner pages for OCR), each a column of the key table. A preset
// is applied as a layer of the detector's profile source.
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

// The profile keys a caller may set one by one, from the key table: the
// detector's own parameters, then the keys beyond the defaults, each in the
// table's order (PageDpi, which the pipeline sets from the page, is none of them).
std::vector<std::string> ProfileKeyNames();

// The name in ProfileKeyNames that `key` stands for (names compare as in a
// profile file, without regard to case), or null when it is none of them.
const std::string* FindProfileKey(std::string_view key);
