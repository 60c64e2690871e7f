// The matching keys from the settings record.
#include "match/match_params.h"

MatchAlignment MatchAlignmentFrom(const ProfileSettings& settings) {
    return settings.alignByVote != 0 ? MatchAlignment::kVote : MatchAlignment::kReferenceCorner;
}
