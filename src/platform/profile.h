// Reader of profile files in the "[Section]" / "key=value" form. Section and key
// names compare without regard to case, white space around keys and values is
// dropped, a value in matching quotes loses them, lines starting with ';' are
// comments, and the first matching section and key win. Values have any length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CProfileFile {
public:
    // Reads the whole file at `path`, replacing what was loaded. Returns true, or
    // false with the profile empty when the file cannot be opened or read.
    bool Load(const std::string& path);
    // Parses profile text, replacing what was loaded.
    void LoadText(std::string_view text);
    // Sets `key` in the first section named `section` (made when missing) so that it
    // wins over every value the loaded text gave it. The value is trimmed and loses
    // matching quotes, as values read from text do.
    void Override(std::string_view section, std::string_view key, std::string_view value);
    // Sets `key` in the first section named `section` (made when missing) so that
    // every value the loaded text gives it wins over this one: a default of a
    // layer below the file.
    void Underlay(std::string_view section, std::string_view key, std::string_view value);

    // The value of `key` in the first section named `section`, or `fallback`
    // when the section or the key is missing.
    std::string GetString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // The value parsed as an integer: an optional sign and leading digits (no
    // digits: 0; beyond int32: saturated). A missing key or an empty value gives
    // `fallback`.
    int32_t GetInt(std::string_view section, std::string_view key, int32_t fallback) const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    // The first section of that name, or null.
    const Section* FindSection(std::string_view name) const;
    // The first section of that name, made at the end when missing.
    Section& SectionFor(std::string_view name);

    std::vector<Section> sections;
};

// True when two section or key names are the same name to a profile file: equal
// after ASCII case folding.
bool SameProfileName(std::string_view a, std::string_view b);

// Integer value of a profile string: leading white space skipped, an optional
// sign, then decimal digits up to the first other character. No digits gives 0;
// a value beyond the int32 range saturates at its limit.
int32_t ParseProfileInt(std::string_view text);

// One-shot lookups on the file at `path`, read afresh by each call.
std::string ReadProfileString(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view fallback);
int32_t ReadProfileInt(const std::string& path, std::string_view section, std::string_view key, int32_t fallback);
