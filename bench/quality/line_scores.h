// Scores of the found lines against the drawn rules. A rule counts as found when
// the found lines of its direction cover at least kCoverShare of its centre line
// within its half width plus kNearPixels across (and a pixel beyond the found
// line's ends along it); a found line counts as right when that
// share of it lies that close to drawn rules (check-box sides included).
#pragma once

#include <cstdint>
#include <vector>

#include "corpus_page.h"

namespace quality {

constexpr double kCoverShare = 0.7;
constexpr double kNearPixels = 3.0;

// A line the detector reported, in page pixels.
struct FoundLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool horizontal = true;
};

struct LineScore {
    // Recall by kind over the rules of tables, underlines and separators.
    int32_t kindTotal[kRuleKindCount] = {0, 0, 0};
    int32_t kindFound[kRuleKindCount] = {0, 0, 0};
    // Recall of those solid rules by drawn width: [0] 1-2 px, [1] 3 px and more.
    int32_t widthTotal[2] = {0, 0};
    int32_t widthFound[2] = {0, 0};
    // Recall by role, every kind.
    int32_t roleTotal[kRoleCount] = {};
    int32_t roleFound[kRoleCount] = {};
    int32_t reported = 0;
    int32_t right = 0;

    void Add(const LineScore& o);
};

// Share of the rule's centre line that lies near one of the found lines.
double CoveredShare(const TruthRule& rule, const std::vector<FoundLine>& found);
// Share of the found line that lies near one of the rules.
double OnRuleShare(const FoundLine& line, const std::vector<TruthRule>& rules);

LineScore ScoreLines(const std::vector<TruthRule>& rules, const std::vector<FoundLine>& found);

}  // namespace quality
