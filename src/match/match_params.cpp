// The matching keys from the settings record.
#include "match/match_params.h"

MatchAlignment MatchAlignmentFrom(const ProfileSettings& settings) {
    if (settings.alignByVote == 0) return MatchAlignment::kReferenceCorner;
    return settings.alignRefine != 0 ? MatchAlignment::kVoteRefined : MatchAlignment::kVote;
}
