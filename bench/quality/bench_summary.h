// The compact table of the bench: the headline figures of one half of the corpus,
// one column per page group (depth, dropout) and variant, and a column for the
// whole half. The paragraph pages (no rules drawn) count their found lines.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "page_eval.h"

namespace quality {

// A page's result with the group it is summed in.
struct GroupedResult {
    PageResult result;
    std::string group;
    bool plainText = false;  // no rule drawn on the page
};

// Groups in print order: those of `order` that occur, then any others.
void PrintSummary(FILE* out, const std::string& title, const std::vector<GroupedResult>& pages,
                  const std::vector<Variant>& variants, const std::vector<std::string>& order);

}  // namespace quality
