// The strict profile check walks the lines as the lenient reader does (same
// trimming, same byte order mark and comment rules) and stops at the first line
// that reader would drop or misread.
#include "platform/profile_check.h"

#include "platform/file_access.h"
#include "platform/profile.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The line as shown in a message: at most 60 characters.
std::string Shown(std::string_view line) {
    constexpr std::size_t kShownChars = 60;
    return line.size() <= kShownChars ? std::string(line) : std::string(line.substr(0, kShownChars)) + "...";
}

// Why one trimmed, non-blank, non-comment line is malformed; empty when it is not.
// `inSection` and `checked` say where the line stands.
std::string LineProblem(std::string_view line, bool inSection, bool checked,
                        const std::function<bool(std::string_view)>& isKnownKey) {
    if (line.front() == '[') {
        const std::size_t close = line.find(']');
        if (close == std::string_view::npos) return "no ']' in '" + Shown(line) + "'";
        if (!Trim(line.substr(close + 1)).empty()) return "text after ']' in '" + Shown(line) + "'";
        if (Trim(line.substr(1, close - 1)).empty()) return "a section without a name";
        return {};
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return "no '=' in '" + Shown(line) + "'";
    const std::string_view key = Trim(line.substr(0, eq));
    if (key.empty()) return "no key before '=' in '" + Shown(line) + "'";
    if (!inSection) return "key '" + Shown(key) + "' before any [section]";
    if (checked && !isKnownKey(key)) return "no profile key called '" + Shown(key) + "'";
    return {};
}

}  // namespace

bool CheckProfileText(std::string_view text, std::string_view section,
                      const std::function<bool(std::string_view)>& isKnownKey, ProfileProblem& problem) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    bool inSection = false;
    bool checked = false;
    for (int32_t number = 1; !text.empty(); ++number) {
        const std::size_t eol = text.find('\n');
        const std::string_view line = Trim(text.substr(0, eol));
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty() || line.front() == ';') continue;
        std::string what = LineProblem(line, inSection, checked, isKnownKey);
        if (!what.empty()) {
            problem = ProfileProblem{number, std::move(what)};
            return false;
        }
        if (line.front() == '[') {
            inSection = true;
            checked = SameProfileName(Trim(line.substr(1, line.find(']') - 1)), section);
        }
    }
    return true;
}

bool CheckProfileFile(const std::string& path, std::string_view section,
                      const std::function<bool(std::string_view)>& isKnownKey, ProfileProblem& problem) {
    CFileReader reader;
    std::string text;
    if (!reader.Open(path) || !reader.ReadAll(text)) {
        problem = ProfileProblem{0, "cannot read the file"};
        return false;
    }
    return CheckProfileText(text, section, isKnownKey, problem);
}
