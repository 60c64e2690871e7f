// The names of the tool's commands: the nearest one to a misspelt name, for
// "did you mean" messages.
#pragma once

#include <string>
#include <vector>

// The name among `names` nearest to `typed` (fewest letters inserted, deleted or
// changed, or a name `typed` begins), or empty when none is near enough to be a
// likely slip: at most a third of the typed letters (at least two, at most three).
std::string NearestName(const std::string& typed, const std::vector<std::string>& names);
