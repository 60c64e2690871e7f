// Option checks that parse the text themselves, so a word where a number belongs
// is named as such instead of being reported as out of range.
#include "option_values.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

constexpr const char* kWantsMark = ": wants ";

bool ParseWhole(const std::string& text, int64_t& value) {
    size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    if (i == text.size()) return false;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    errno = 0;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0;
}

bool ParseNumber(const std::string& text, double& value) {
    if (text.empty() || text.find_first_of(" \t\n") != std::string::npos) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && value == value;  // NaN is no number
}

std::string Shown(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

}  // namespace

CLI::Validator WholeNumber(int64_t lo, int64_t hi) {
    const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
    return CLI::Validator(
        [lo, hi, range](std::string& text) -> std::string {
            int64_t v = 0;
            if (ParseWhole(text, v) && v >= lo && v <= hi) return {};
            return std::string(kWantsMark + 2) + "a whole number from " + range + ", got '" + text + "'";
        },
        "[" + range + "]");
}

CLI::Validator NumberBetween(double lo, double hi) {
    const std::string range = Shown(lo) + " to " + Shown(hi);
    return CLI::Validator(
        [lo, hi, range](std::string& text) -> std::string {
            double v = 0.0;
            if (ParseNumber(text, v) && v >= lo && v <= hi) return {};
            return std::string(kWantsMark + 2) + "a number from " + range + ", got '" + text + "'";
        },
        "[" + range + "]");
}

CLI::Validator OneOf(const std::vector<int>& values) {
    std::string list;
    for (int v : values) list += (list.empty() ? "" : ", ") + std::to_string(v);
    return CLI::Validator(
        [values, list](std::string& text) -> std::string {
            int64_t v = 0;
            if (ParseWhole(text, v))
                for (int allowed : values)
                    if (v == allowed) return {};
            return std::string(kWantsMark + 2) + "one of " + list + ", got '" + text + "'";
        },
        "{" + list + "}");
}

std::string ParseErrorMessage(const CLI::ParseError& e) {
    std::string message = e.what();
    // A check above failed: the parser put "NAME: " before its "wants ...".
    if (const size_t at = message.find(kWantsMark); at != std::string::npos && message.find(' ') > at)
        message.replace(at, 2, " ");
    return message;
}
