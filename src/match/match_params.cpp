// The matching keys read from a loaded profile.
#include "match/match_params.h"

#include "detect/detect_params.h"

MatchAlignment MatchAlignmentFromProfile(const CProfileFile& profile) {
    return ParseSwitchValue(profile.GetString(kProfileSection, kAlignByVoteKey, "0")) != 0
               ? MatchAlignment::kVote
               : MatchAlignment::kReferenceCorner;
}
