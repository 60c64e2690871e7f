// Matching keys beyond the defaults (the `ocr` preset turns them on), rows of the
// key table. Each is off when missing, so a profile without them matches exactly
// as before.
#pragma once

#include "match/score.h"
#include "settings/profile_settings.h"

// The alignment the settings ask for: with AlignByVote each template is aligned
// on the detected lines by the offset their lines vote for, instead of on the
// reference corner of each (forms whose columns stop short of their rules have
// no such corner); with AlignRefine too, the voted offset is refined by least
// squares over the pairs it gives to a scale, turn and shift, and the template
// paired once more by it where that fits better (scans a few percent larger or
// smaller).
MatchAlignment MatchAlignmentFrom(const ProfileSettings& settings);
