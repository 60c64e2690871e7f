// Nearest command names by edit distance (Levenshtein, one row at a time).
#include "command_names.h"

#include <algorithm>

namespace {

size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string NearestName(const std::string& typed, const std::vector<std::string>& names) {
    const size_t allowed = std::clamp<size_t>(typed.size() / 3, 2, 3);
    std::string best;
    size_t bestDistance = allowed + 1;
    for (const std::string& name : names) {
        // A shortened name ("det") is as near as a one-letter slip.
        const bool prefix = typed.size() >= 2 && name.compare(0, typed.size(), typed) == 0;
        const size_t d = prefix ? 1 : EditDistance(typed, name);
        if (d < bestDistance) {
            bestDistance = d;
            best = name;
        }
    }
    return best;
}
