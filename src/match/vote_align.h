// Alignment of detected lines on a template's lines by voting, for forms without
// the reference corner: every pairing of a template line with a detected line of
// the same direction and similar length votes for the offset that carries the one
// onto the other (horizontal pairs for the row, vertical pairs for the column); the
// strongest consistent pair of peaks wins and is refined by least squares over the
// pairs it explains.
#pragma once

#include <cstdint>
#include <vector>

#include "match/line_aligner.h"

// The offset that carries detected lines onto template lines: template = detected + (dx, dy).
struct VoteOffset {
    int64_t dx = 0;
    int64_t dy = 0;
    int64_t support = 0;  // summed length of the pairs that agree with it
};

// Lines shorter than this (pixels) take no part in the vote.
inline constexpr int32_t kVoteMinLength = 60;
// Offsets larger than this (pixels, either coordinate) are not looked for.
inline constexpr int32_t kVoteMaxOffset = 2048;

// The scale grid of EstimateScale.
inline constexpr int32_t kScaleSteps = 13;
inline constexpr double kScaleStep = 0.005;
inline constexpr double kScaleReach = kScaleStep * (kScaleSteps / 2);

// One direction's votes, sorted by the offset across the direction in bins of
// kVoteBin pixels. Kept between calls so that voting allocates nothing per template.
struct VoteTable {
    struct Vote {
        int32_t value;            // across the direction: template position - detected position
        int32_t startDifference;  // along it: template end 1 - detected end 1
        int32_t endDifference;    // template end 2 - detected end 2
        int32_t weight;           // the shorter line's length
    };
    // The detected lines that vote, with what the votes read, shortest first.
    struct Voter {
        int64_t len;
        int64_t across;
        int64_t start;
        int64_t end;
    };
    std::vector<Voter> detected;
    std::vector<Vote> gathered;
    std::vector<Vote> votes;          // by bin
    std::vector<int32_t> binStart;    // votes of bin b: [binStart[b], binStart[b + 1])
    std::vector<int64_t> binWeight;   // summed weight of each bin from low - 2 to high + 2
    int32_t low = 0;                  // the bins the votes reach (high < low: no votes)
    int32_t high = -1;
    std::vector<int64_t> windowWeight;  // of the window of kWindowBins bins from b
};

class CVoteAligner {
public:
    // Takes the detected lines that every later Vote is against. Returns false,
    // with none taken, when memory runs out.
    [[nodiscard]] bool SetDetected(const AlignedLine* horizontal, int32_t horizontalCount,
                                   const AlignedLine* vertical, int32_t verticalCount);
    // Finds the offset of the detected lines against the template sets. Returns true
    // with `out` set when some pair agrees; false, `out` untouched, when no pair of
    // either direction votes (or memory runs out).
    [[nodiscard]] bool Vote(const AlignedLine* templateHorizontal, int32_t templateHorizontalCount,
                            const AlignedLine* templateVertical, int32_t templateVerticalCount, VoteOffset& out);

    // The scale of the template against the detected lines (template = scale *
    // detected + offset) that the long lines vote for, on a grid of kScaleSteps
    // steps of kScaleStep from 1 - kScaleReach to 1 + kScaleReach: per step, each
    // pair of long lines of one direction and near length votes with its length for
    // the offset it gives at that scale; the step whose strongest offsets of both
    // directions gather most wins (ties: the one nearest 1). 1 when nothing votes.
    double EstimateScale(const AlignedLine* templateHorizontal, int32_t templateHorizontalCount,
                         const AlignedLine* templateVertical, int32_t templateVerticalCount);

private:
    // The strongest offset support of one direction at each scale step into `support`.
    void ScaleSupport(const AlignedLine* t, int32_t nt, bool vertical, const VoteTable& table, int64_t* support);

    VoteTable horizontal;
    VoteTable vertical;
    // A pair of long lines in the scale vote: its offset bin at the first step, how
    // far it moves per step, its weight.
    struct ScalePair {
        double base;
        double delta;
        int64_t weight;
    };
    std::vector<ScalePair> scalePairs;  // of one direction
    std::vector<int64_t> scaleBins;     // the offset bins of one step
    std::vector<int32_t> touchedBins;   // the bins of scaleBins added to, once per addition
};
