// Offset voting. A pair of lines of one direction whose lengths differ by at most a
// factor of two votes with the length of the shorter for the difference of their
// positions across the direction (rows of horizontal lines, columns of vertical
// ones), counted in bins of 4 pixels. The three strongest windows of three bins of
// each direction are candidates; a pair of candidates (column, row) is rated by the
// pairs of both windows whose ends also agree with it along their direction, so
// that the rows of a table with an even pitch are told apart by where their lines
// begin and end. The winner's offset is the weighted mean of the differences of
// the pairs that agree with it: the least-squares offset over them.
#include "match/vote_align.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/try_alloc.h"

namespace {

using Vote = VoteTable::Vote;

// Bin width and window width (bins) of the offsets across a direction.
constexpr int32_t kVoteBin = 4;
constexpr int32_t kWindowBins = 3;
constexpr int32_t kBins = 2 * kVoteMaxOffset / kVoteBin + 1;
// Ends along the line agree within this (pixels).
constexpr int32_t kEndTolerance = 20;
// Candidate windows kept per direction.
constexpr int32_t kPeaksPerDirection = 3;
// A pair's lengths differ by at most this factor.
constexpr int64_t kLengthFactor = 2;

struct Window {
    int32_t bin;  // first bin
    int64_t support;
};

int64_t Across(const AlignedLine& l, bool vertical) { return vertical ? (l.x1 + l.x2) / 2 : (l.y1 + l.y2) / 2; }
int64_t Start(const AlignedLine& l, bool vertical) { return vertical ? l.y1 : l.x1; }
int64_t End(const AlignedLine& l, bool vertical) { return vertical ? l.y2 : l.x2; }

int32_t BinOf(int32_t value) { return (value + kVoteMaxOffset) / kVoteBin; }

bool Within(int64_t v) { return v >= -kVoteMaxOffset && v <= kVoteMaxOffset; }

// Gathers the votes of one direction and sorts them by bin (a counting sort).
// Returns false when memory runs out.
bool TakeVoters(const AlignedLine* lines, int32_t count, bool vertical, VoteTable& table) {
    table.detected.clear();
    if (lines == nullptr) count = 0;
    if (!TryResize(table.detected, static_cast<size_t>(std::max(count, 0)))) return false;
    size_t n = 0;
    for (int32_t j = 0; j < count; ++j) {
        if (lines[j].len < kVoteMinLength) continue;
        table.detected[n++] = VoteTable::Voter{lines[j].len, Across(lines[j], vertical), Start(lines[j], vertical),
                                               End(lines[j], vertical)};
    }
    table.detected.resize(n);
    std::stable_sort(table.detected.begin(), table.detected.end(),
                     [](const VoteTable::Voter& x, const VoteTable::Voter& y) { return x.len < y.len; });
    return TryResize(table.binStart, static_cast<size_t>(kBins) + 1) &&
           TryResize(table.binWeight, static_cast<size_t>(kBins)) &&
           TryResize(table.windowWeight, static_cast<size_t>(kBins - kWindowBins + 1));
}

// Gathers the votes of one direction's template lines against its detected lines
// and sorts them by bin (a counting sort). Returns false when memory runs out.
bool CollectVotes(const AlignedLine* t, int32_t nt, bool vertical, VoteTable& table) {
    if (t == nullptr) nt = 0;
    // Differences along the line beyond any offset looked for agree with nothing; clamped.
    const auto clampAlong = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, -2 * kVoteMaxOffset, 2 * kVoteMaxOffset));
    };
    const auto& voters = table.detected;
    // Room for every pair, so that the loop writes through a plain pointer.
    if (!TryResize(table.gathered, static_cast<size_t>(std::max(nt, 0)) * voters.size())) return false;
    Vote* out = table.gathered.data();
    int32_t low = kBins, high = -1;  // the bins the votes reach
    for (int32_t i = 0; i < nt; ++i) {
        const int64_t len = t[i].len;
        if (len < kVoteMinLength) continue;
        // Detected lines from half to twice this length, by their sorted lengths.
        auto it = std::lower_bound(voters.begin(), voters.end(), (len + kLengthFactor - 1) / kLengthFactor,
                                   [](const VoteTable::Voter& v, int64_t l) { return v.len < l; });
        const int64_t across = Across(t[i], vertical), start = Start(t[i], vertical), end = End(t[i], vertical);
        for (; it != voters.end() && it->len <= kLengthFactor * len; ++it) {
            const int64_t value = across - it->across;
            if (!Within(value)) continue;
            const int32_t bin = BinOf(static_cast<int32_t>(value));
            low = std::min(low, bin);
            high = std::max(high, bin);
            *out++ = Vote{static_cast<int32_t>(value), clampAlong(start - it->start), clampAlong(end - it->end),
                          static_cast<int32_t>(std::min(len, it->len))};
        }
    }
    table.gathered.resize(static_cast<size_t>(out - table.gathered.data()));
    table.low = low;
    table.high = high;
    const size_t n = table.gathered.size();
    if (!TryResize(table.votes, n)) return false;
    if (n == 0) return true;
    // Bin starts, and bin weights, are only read over the windows that reach a vote:
    // starts from the first such window to the end of the last, weights over their bins.
    const size_t first = static_cast<size_t>(std::max(0, low - kWindowBins + 1));
    const size_t last = static_cast<size_t>(std::min(kBins, high + kWindowBins));
    std::fill(table.binStart.begin() + static_cast<std::ptrdiff_t>(first),
              table.binStart.begin() + static_cast<std::ptrdiff_t>(last) + 1, 0);
    std::fill(table.binWeight.begin() + static_cast<std::ptrdiff_t>(first),
              table.binWeight.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(last, kBins - 1)) + 1, 0);
    for (const Vote& v : table.gathered) {
        const size_t bin = static_cast<size_t>(BinOf(v.value));
        ++table.binStart[bin + 1];
        table.binWeight[bin] += v.weight;
    }
    for (size_t b = first; b < last; ++b) table.binStart[b + 1] += table.binStart[b];
    // Placed in gathering order within each bin, so the order is the same on every machine.
    std::vector<int32_t>& next = table.binStart;
    for (const Vote& v : table.gathered) table.votes[static_cast<size_t>(next[static_cast<size_t>(BinOf(v.value))]++)] = v;
    // The placing moved every start one bin on; move them back.
    for (size_t b = last; b > first; --b) next[b] = next[b - 1];
    next[first] = 0;
    return true;
}

// The strongest windows of kWindowBins bins, not overlapping, strongest first
// (ties: the lower window).
int32_t StrongestWindows(VoteTable& table, Window* peaks) {
    // Window weights over the bins the votes reach (their bin weights summed with them).
    const int32_t low = table.low, high = table.high;
    if (high < 0) return 0;
    const int32_t firstWindow = std::max(0, low - kWindowBins + 1);
    const int32_t lastWindow = std::min(high, kBins - kWindowBins);
    const int64_t* weight = table.binWeight.data();
    for (int32_t w = firstWindow; w <= lastWindow; ++w) {
        int64_t sum = 0;
        for (int32_t k = 0; k < kWindowBins; ++k) sum += weight[w + k];
        table.windowWeight[static_cast<size_t>(w)] = sum;
    }
    int32_t count = 0;
    for (int32_t k = 0; k < kPeaksPerDirection; ++k) {
        Window best{-1, 0};
        for (int32_t w = firstWindow; w <= lastWindow; ++w) {
            const int64_t sum = table.windowWeight[static_cast<size_t>(w)];
            if (sum <= best.support) continue;
            bool overlaps = false;
            for (int32_t p = 0; p < count; ++p) overlaps |= w < peaks[p].bin + kWindowBins && peaks[p].bin < w + kWindowBins;
            if (!overlaps) best = Window{w, sum};
        }
        if (best.bin < 0) break;
        peaks[count++] = best;
    }
    return count;
}

const Vote* WindowBegin(const VoteTable& t, const Window& w) { return t.votes.data() + t.binStart[static_cast<size_t>(w.bin)]; }
const Vote* WindowEnd(const VoteTable& t, const Window& w) {
    return t.votes.data() + t.binStart[static_cast<size_t>(w.bin + kWindowBins)];
}

int64_t Centre(const Window& w) { return static_cast<int64_t>(w.bin) * kVoteBin - kVoteMaxOffset + kVoteBin * kWindowBins / 2; }

bool EndsAgree(const Vote& v, int64_t along) {
    return std::llabs(v.startDifference - along) <= kEndTolerance || std::llabs(v.endDifference - along) <= kEndTolerance;
}

// The weight of a window's pairs whose ends agree with `along`.
int64_t AgreeingWeight(const VoteTable& t, const Window* w, int64_t along) {
    if (w == nullptr) return 0;
    int64_t support = 0;
    for (const Vote* v = WindowBegin(t, *w); v != WindowEnd(t, *w); ++v)
        if (EndsAgree(*v, along)) support += v->weight;
    return support;
}

// The weighted mean of the across values of a window's pairs whose ends agree
// with `along` (all the window's pairs when none does).
int64_t RefinedAcross(const VoteTable& t, const Window& w, int64_t along) {
    double sum = 0.0, weights = 0.0, sumAll = 0.0, weightsAll = 0.0;
    for (const Vote* v = WindowBegin(t, w); v != WindowEnd(t, w); ++v) {
        const double value = v->value, weight = v->weight;
        sumAll += value * weight;
        weightsAll += weight;
        if (!EndsAgree(*v, along)) continue;
        sum += value * weight;
        weights += weight;
    }
    if (weights > 0.0) return std::llround(sum / weights);
    return weightsAll > 0.0 ? std::llround(sumAll / weightsAll) : Centre(w);
}

// The weighted mean of a window's end differences within kEndTolerance of `along`.
int64_t RefinedAlong(const VoteTable& t, const Window& w, int64_t along) {
    double sum = 0.0, weights = 0.0;
    for (const Vote* v = WindowBegin(t, w); v != WindowEnd(t, w); ++v) {
        for (const int64_t e : {v->startDifference, v->endDifference}) {
            if (std::llabs(e - along) > kEndTolerance) continue;
            sum += static_cast<double>(e) * v->weight;
            weights += v->weight;
        }
    }
    return weights > 0.0 ? std::llround(sum / weights) : along;
}

// Offsets along a direction that the ends of a window's pairs vote for: each end
// difference, tried in turn (the window is short), strongest agreement first.
int64_t BestAlong(const VoteTable& t, const Window& w, int64_t& support) {
    int64_t best = 0;
    support = -1;
    for (const Vote* v = WindowBegin(t, w); v != WindowEnd(t, w); ++v) {
        for (const int64_t e : {v->startDifference, v->endDifference}) {
            const int64_t s = AgreeingWeight(t, &w, e);
            if (s > support) {
                support = s;
                best = e;
            }
        }
    }
    return best;
}

// Scale voting: lines at least this long take part, pairs whose lengths differ
// by at most kScaleLengthShare of the template line's; offsets in bins of
// kScaleBin pixels, a peak being two neighbouring bins.
constexpr int64_t kScaleMinLength = 250;
constexpr double kScaleLengthShare = 0.12;
constexpr int32_t kScaleBin = 8;
constexpr int32_t kScaleBins = 4 * kVoteMaxOffset / kScaleBin + 2;
// Template lines per direction that vote, the longest.
constexpr int32_t kScaleVoters = 10;

}  // namespace

void CVoteAligner::ScaleSupport(const AlignedLine* t, int32_t nt, bool vertical, const VoteTable& table,
                                int64_t* support) {
    const auto& voters = table.detected;
    // The longest template lines only: the length kScaleVoters lines reach at least.
    int64_t lengths[kScaleVoters] = {};
    for (int32_t i = 0; i < nt; ++i) {
        int64_t len = t[i].len;
        for (int32_t k = 0; k < kScaleVoters && len > 0; ++k)
            if (len > lengths[k]) std::swap(len, lengths[k]);
    }
    const int64_t shortestVoter = std::max(kScaleMinLength, lengths[kScaleVoters - 1]);
    // The pairs, each with where its offset falls at the first step and how far it
    // moves per step.
    size_t pairCount = 0;
    int32_t taken = 0;
    for (int32_t i = 0; i < nt && taken < kScaleVoters; ++i) {
        const int64_t len = t[i].len;
        if (len < shortestVoter) continue;
        ++taken;
        const double across = static_cast<double>(Across(t[i], vertical));
        const int64_t shortest = static_cast<int64_t>(static_cast<double>(len) * (1.0 - kScaleLengthShare));
        const int64_t longest = static_cast<int64_t>(static_cast<double>(len) * (1.0 + kScaleLengthShare)) + 1;
        auto it = std::lower_bound(voters.begin(), voters.end(), shortest,
                                   [](const VoteTable::Voter& v, int64_t l) { return v.len < l; });
        for (; it != voters.end() && it->len <= longest; ++it) {
            const double d = static_cast<double>(it->across);
            // value at step k = across - (1 - reach + k step) d, in bins from -2 kVoteMaxOffset.
            scalePairs[pairCount++] = ScalePair{(across - (1.0 - kScaleReach) * d + 2.0 * kVoteMaxOffset) / kScaleBin,
                                                kScaleStep * d / kScaleBin, std::min(len, it->len)};
        }
    }
    // One step at a time in one row of bins: the strongest two neighbouring bins.
    for (int32_t k = 0; k < kScaleSteps; ++k) {
        size_t touched = 0;
        for (size_t p = 0; p < pairCount; ++p) {
            const ScalePair& pair = scalePairs[p];
            const double bin = pair.base - pair.delta * k;
            if (!(bin >= 0.0 && bin < kScaleBins - 1)) continue;
            const size_t at = static_cast<size_t>(bin);
            touchedBins[touched++] = static_cast<int32_t>(at);
            scaleBins[at] += pair.weight;
        }
        int64_t best = 0;
        for (size_t i = 0; i < touched; ++i) {
            const size_t at = static_cast<size_t>(touchedBins[i]);
            best = std::max(best, scaleBins[at] + scaleBins[at + 1]);
        }
        for (size_t i = 0; i < touched; ++i) scaleBins[static_cast<size_t>(touchedBins[i])] = 0;
        support[k] = best;
    }
}

double CVoteAligner::EstimateScale(const AlignedLine* templateHorizontal, int32_t templateHorizontalCount,
                                   const AlignedLine* templateVertical, int32_t templateVerticalCount) {
    // Room for every pair of one direction: each adds to one bin per step.
    const size_t pairs = static_cast<size_t>(kScaleVoters) * std::max(horizontal.detected.size(), vertical.detected.size());
    if ((scaleBins.empty() && !TryResize(scaleBins, static_cast<size_t>(kScaleBins) + 1)) ||
        (touchedBins.size() < pairs && (!TryResize(touchedBins, pairs) || !TryResize(scalePairs, pairs)))) {
        scaleBins.clear();
        touchedBins.clear();
        scalePairs.clear();
        return 1.0;
    }
    if (templateHorizontal == nullptr) templateHorizontalCount = 0;
    if (templateVertical == nullptr) templateVerticalCount = 0;
    int64_t rows[kScaleSteps], columns[kScaleSteps];
    ScaleSupport(templateHorizontal, templateHorizontalCount, false, horizontal, rows);
    ScaleSupport(templateVertical, templateVerticalCount, true, vertical, columns);
    int32_t best = kScaleSteps / 2;
    int64_t bestSupport = rows[best] + columns[best];
    for (int32_t step = 1; step <= kScaleSteps / 2; ++step) {
        for (const int32_t k : {kScaleSteps / 2 - step, kScaleSteps / 2 + step}) {
            if (rows[k] + columns[k] > bestSupport) {
                bestSupport = rows[k] + columns[k];
                best = k;
            }
        }
    }
    return 1.0 - kScaleReach + kScaleStep * best;
}

bool CVoteAligner::SetDetected(const AlignedLine* horizontalLines, int32_t horizontalCount,
                               const AlignedLine* verticalLines, int32_t verticalCount) {
    if (TakeVoters(horizontalLines, horizontalCount, false, horizontal) &&
        TakeVoters(verticalLines, verticalCount, true, vertical)) {
        return true;
    }
    horizontal.detected.clear();
    vertical.detected.clear();
    return false;
}

bool CVoteAligner::Vote(const AlignedLine* templateHorizontal, int32_t templateHorizontalCount,
                        const AlignedLine* templateVertical, int32_t templateVerticalCount, VoteOffset& out) {
    if (horizontal.binStart.empty() || vertical.binStart.empty()) return false;  // no SetDetected
    if (!CollectVotes(templateHorizontal, templateHorizontalCount, false, horizontal) ||
        !CollectVotes(templateVertical, templateVerticalCount, true, vertical)) {
        return false;
    }
    Window rows[kPeaksPerDirection], columns[kPeaksPerDirection];
    const int32_t rowCount = StrongestWindows(horizontal, rows);
    const int32_t columnCount = StrongestWindows(vertical, columns);

    VoteOffset best;
    bool found = false;
    if (rowCount > 0 && columnCount > 0) {
        // Every pair of candidates, rated by the pairs whose ends agree with the other coordinate.
        for (int32_t r = 0; r < rowCount; ++r) {
            for (int32_t c = 0; c < columnCount; ++c) {
                const int64_t support = AgreeingWeight(horizontal, &rows[r], Centre(columns[c])) +
                                        AgreeingWeight(vertical, &columns[c], Centre(rows[r]));
                if (found && support <= best.support) continue;  // ties: the stronger windows, tried first
                const int64_t dx = RefinedAcross(vertical, columns[c], Centre(rows[r]));
                const int64_t dy = RefinedAcross(horizontal, rows[r], Centre(columns[c]));
                best = VoteOffset{dx, dy, support};
                found = true;
            }
        }
    } else {
        // One direction only: the ends of its pairs give the other coordinate.
        const bool byRows = rowCount > 0;
        const VoteTable& table = byRows ? horizontal : vertical;
        const Window* windows = byRows ? rows : columns;
        for (int32_t k = 0; k < (byRows ? rowCount : columnCount); ++k) {
            int64_t support = 0;
            const int64_t along = BestAlong(table, windows[k], support);
            if (support <= 0 || (found && support <= best.support)) continue;
            const int64_t across = RefinedAcross(table, windows[k], along);
            const int64_t refinedAlong = RefinedAlong(table, windows[k], along);
            best = byRows ? VoteOffset{refinedAlong, across, support} : VoteOffset{across, refinedAlong, support};
            found = true;
        }
    }
    if (!found || best.support == 0) return false;
    out = best;
    return true;
}
