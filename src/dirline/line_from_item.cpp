// A line made of one chain item, for short lines that the detector recognises by
// their surroundings (the ticks of a comb) rather than by their length. The item
// becomes a candidate of its own, so the line is rated and erased through its runs
// like every other line.
#include "dirline/dir_line.h"

int32_t CDirLine::AddLineFromItem(int32_t item) {
    if (!IsValidItem(item) || lineCount < 0 || lineCount > static_cast<int32_t>(lines.size())) return -1;
    if (lineCount == 0 && lines.empty() && AllocateLines() != 0) return -1;
    if (GrowLinesIfFull() != 0 || lineCount >= static_cast<int32_t>(lines.size())) return -1;
    if (GrowCandidatesIfFull() != 0 || candidateCount >= static_cast<int32_t>(candidates.size())) return -1;
    ChainItem& it = items[static_cast<size_t>(item)];
    const int32_t c = candidateCount;
    LineCandidate& cand = candidates[static_cast<size_t>(c)];
    CandidateFromItem(cand, it, item);
    ++candidateCount;
    (void)RateCandidate(cand);
    // The item now belongs to a candidate of its own and joins no other.
    it.prevItem = -2;
    it.nextItem = -2;
    FrameLine line{};
    FillLine(line, cand);
    line.candidate = c;
    // The set stays sorted across the direction: the new line goes after every
    // line whose key is not larger.
    auto key = [this](const FrameLine& l) { return direction == 1 ? l.y1 : l.x1; };
    int32_t at = lineCount;
    while (at > 0 && key(lines[static_cast<size_t>(at - 1)]) > key(line)) {
        lines[static_cast<size_t>(at)] = lines[static_cast<size_t>(at - 1)];
        --at;
    }
    lines[static_cast<size_t>(at)] = line;
    ++lineCount;
    (void)GrowLinesIfFull();
    (void)GrowCandidatesIfFull();
    return at;
}
