// Matching keys beyond the defaults (the `ocr` preset turns them on). Each is off
// when missing, so a profile without them matches exactly as before.
#pragma once

#include "match/score.h"
#include "platform/profile.h"

// 1: align each template on the detected lines by the offset their lines vote for,
// instead of on the reference corner of each (forms whose columns stop short of
// their rules have no such corner).
inline constexpr const char* kAlignByVoteKey = "AlignByVote";
// 1 (with AlignByVote): the voted offset is refined by least squares over the
// pairs it gives to a scale, turn and shift, and the template paired once more
// by it where that fits better (scans a few percent larger or smaller).
inline constexpr const char* kAlignRefineKey = "AlignRefine";

// The alignment the profile's [Parameters] section asks for.
MatchAlignment MatchAlignmentFromProfile(const CProfileFile& profile);
