// The matching keys read from a loaded profile.
#include "match/match_params.h"

#include "detect/detect_params.h"

MatchAlignment MatchAlignmentFromProfile(const CProfileFile& profile) {
    if (ParseSwitchValue(profile.GetString(kProfileSection, kAlignByVoteKey, "0")) == 0) {
        return MatchAlignment::kReferenceCorner;
    }
    return ParseSwitchValue(profile.GetString(kProfileSection, kAlignRefineKey, "0")) != 0
               ? MatchAlignment::kVoteRefined
               : MatchAlignment::kVote;
}
