// Profile files: the text is split into lines, sections open at "[name]", and
// each other non-comment line is a key with the text after its first '=' as the
// value. Lookups compare names by ASCII case folding and take the first match.
#include "platform/profile.h"

#include <limits>
#include <new>

#include "platform/file_access.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A value wrapped in a matching pair of double or single quotes loses them.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

}  // namespace

bool SameProfileName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i]) != Fold(b[i])) {
            return false;
        }
    }
    return true;
}

bool CProfileFile::Load(const std::string& path) {
    sections.clear();
    CFileReader reader;
    if (!reader.Open(path)) {
        return false;
    }
    std::string text;
    if (!reader.ReadAll(text)) {
        return false;
    }
    try {
        LoadText(text);
    } catch (const std::bad_alloc&) {
        // An unreadable profile counts as a missing one: every default applies.
        sections.clear();
        return false;
    }
    return true;
}

void CProfileFile::LoadText(std::string_view text) {
    sections.clear();
    // A UTF-8 byte order mark is not part of the first line.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    Section* current = nullptr;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = Trim(text.substr(0, eol));
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            line.remove_prefix(1);
            const std::size_t close = line.find(']');
            sections.push_back(Section{std::string(Trim(line.substr(0, close))), {}});
            current = &sections.back();
            continue;
        }
        if (current == nullptr) {
            continue;  // keys before the first section belong to none
        }
        const std::size_t eq = line.find('=');
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string_view value = eq == std::string_view::npos ? std::string_view() : Trim(line.substr(eq + 1));
        if (key.empty()) {
            continue;
        }
        current->entries.push_back(Entry{std::string(key), std::string(Unquote(value))});
    }
}

CProfileFile::Section& CProfileFile::SectionFor(std::string_view section) {
    const std::string_view name = Trim(section);
    for (Section& s : sections) {
        if (SameProfileName(s.name, name)) return s;
    }
    sections.push_back(Section{std::string(name), {}});
    return sections.back();
}

void CProfileFile::Override(std::string_view section, std::string_view key, std::string_view value) {
    std::vector<Entry>& entries = SectionFor(section).entries;
    // The first matching key wins, so the override goes in front.
    entries.insert(entries.begin(), Entry{std::string(Trim(key)), std::string(Unquote(Trim(value)))});
}

void CProfileFile::Underlay(std::string_view section, std::string_view key, std::string_view value) {
    // The first matching key wins, so the default goes last.
    SectionFor(section).entries.push_back(Entry{std::string(Trim(key)), std::string(Unquote(Trim(value)))});
}

const CProfileFile::Section* CProfileFile::FindSection(std::string_view name) const {
    for (const Section& s : sections) {
        if (SameProfileName(s.name, name)) {
            return &s;
        }
    }
    return nullptr;
}

std::string CProfileFile::GetString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
    if (const Section* s = FindSection(Trim(section))) {
        const std::string_view k = Trim(key);
        for (const Entry& e : s->entries) {
            if (SameProfileName(e.key, k)) {
                return e.value;
            }
        }
    }
    return std::string(fallback);
}

int32_t CProfileFile::GetInt(std::string_view section, std::string_view key, int32_t fallback) const {
    if (const Section* s = FindSection(Trim(section))) {
        const std::string_view k = Trim(key);
        for (const Entry& e : s->entries) {
            if (SameProfileName(e.key, k)) {
                // An empty value reads as a missing one, as the platform's integer reader does.
                return e.value.empty() ? fallback : ParseProfileInt(e.value);
            }
        }
    }
    return fallback;
}

int32_t ParseProfileInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate up to one past the int32 limit, so any longer run of digits saturates.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit) {
            value = kLimit;
        }
    }
    if (negative) {
        return static_cast<int32_t>(-value);  // -kLimit is exactly the int32 minimum
    }
    return value >= kLimit ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(value);
}

std::string ReadProfileString(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view fallback) {
    CProfileFile profile;
    (void)profile.Load(path);  // a missing file gives the fallback
    return profile.GetString(section, key, fallback);
}

int32_t ReadProfileInt(const std::string& path, std::string_view section, std::string_view key, int32_t fallback) {
    CProfileFile profile;
    (void)profile.Load(path);
    return profile.GetInt(section, key, fallback);
}
