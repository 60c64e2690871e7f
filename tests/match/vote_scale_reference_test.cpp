// The scale vote against a plain reference of it: every pair of long lines votes
// into a map of offset bins per scale step, the strongest two neighbouring bins of
// each step are summed over both directions, and the step of most support wins
// (ties: nearest 1). The library counts one step at a time in a reused row of bins;
// both must give the same scale on every set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "fixtures/lcg.h"
#include "match/line_aligner.h"
#include "match/vote_align.h"

namespace {

// The vote's own figures, repeated here as its description gives them.
constexpr int64_t kMinLength = 250;
constexpr double kLengthShare = 0.12;
constexpr int32_t kBin = 8;
constexpr int32_t kBins = 4 * kVoteMaxOffset / kBin + 2;
constexpr int32_t kVoters = 10;

int64_t Across(const AlignedLine& l, bool vertical) { return vertical ? (l.x1 + l.x2) / 2 : (l.y1 + l.y2) / 2; }

// The strongest two-bin support of one direction at each step.
std::vector<int64_t> PlainSupport(const std::vector<AlignedLine>& t, const std::vector<AlignedLine>& d, bool vertical) {
    std::vector<int64_t> lengths;
    for (const AlignedLine& l : t) lengths.push_back(l.len);
    std::sort(lengths.rbegin(), lengths.rend());
    const int64_t tenth = lengths.size() >= kVoters ? lengths[kVoters - 1] : 0;
    const int64_t shortestVoter = std::max(kMinLength, tenth);
    std::vector<std::map<int64_t, int64_t>> bins(kScaleSteps);
    int32_t taken = 0;
    for (const AlignedLine& a : t) {
        if (taken == kVoters || a.len < shortestVoter) continue;
        ++taken;
        const int64_t shortest = static_cast<int64_t>(static_cast<double>(a.len) * (1.0 - kLengthShare));
        const int64_t longest = static_cast<int64_t>(static_cast<double>(a.len) * (1.0 + kLengthShare)) + 1;
        for (const AlignedLine& b : d) {
            if (b.len < kVoteMinLength || b.len < shortest || b.len > longest) continue;
            const double across = static_cast<double>(Across(a, vertical)), at = static_cast<double>(Across(b, vertical));
            const double base = (across - (1.0 - kScaleReach) * at + 2.0 * kVoteMaxOffset) / kBin;
            const double delta = kScaleStep * at / kBin;
            for (int32_t k = 0; k < kScaleSteps; ++k) {
                const double bin = base - delta * k;
                if (bin >= 0.0 && bin < kBins - 1) bins[static_cast<size_t>(k)][static_cast<int64_t>(bin)] += std::min(a.len, b.len);
            }
        }
    }
    std::vector<int64_t> support(kScaleSteps, 0);
    for (int32_t k = 0; k < kScaleSteps; ++k)
        for (const auto& [bin, weight] : bins[static_cast<size_t>(k)]) {
            const auto next = bins[static_cast<size_t>(k)].find(bin + 1);
            support[static_cast<size_t>(k)] =
                std::max(support[static_cast<size_t>(k)], weight + (next == bins[static_cast<size_t>(k)].end() ? 0 : next->second));
        }
    return support;
}

double PlainScale(const std::vector<AlignedLine>& th, const std::vector<AlignedLine>& tv,
                  const std::vector<AlignedLine>& dh, const std::vector<AlignedLine>& dv) {
    const std::vector<int64_t> rows = PlainSupport(th, dh, false), columns = PlainSupport(tv, dv, true);
    int32_t best = kScaleSteps / 2;
    for (int32_t step = 1; step <= kScaleSteps / 2; ++step)
        for (const int32_t k : {kScaleSteps / 2 - step, kScaleSteps / 2 + step})
            if (rows[k] + columns[k] > rows[best] + columns[best]) best = k;
    return 1.0 - kScaleReach + kScaleStep * best;
}

// A random ruled form: long and short lines of one direction.
std::vector<AlignedLine> RandomLines(fixtures::Lcg& rng, bool vertical, int32_t count) {
    std::vector<AlignedLine> out;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t across = rng.Range(100, 3300), from = rng.Range(50, 900), len = rng.Range(40, 2200);
        out.push_back(vertical ? MakeAlignedLine(across, from, across + rng.Range(-2, 2), from + len, 1.0)
                               : MakeAlignedLine(from, across, from + len, across + rng.Range(-2, 2), 1.0));
    }
    return out;
}

// The lines as a page scanned at `scale`, shifted, some dropped, a few added.
std::vector<AlignedLine> Scanned(fixtures::Lcg& rng, const std::vector<AlignedLine>& in, bool vertical, double scale) {
    std::vector<AlignedLine> out;
    const int32_t dx = rng.Range(-150, 150), dy = rng.Range(-150, 150);
    for (const AlignedLine& l : in) {
        if (rng.Range(0, 9) == 0) continue;
        const auto at = [&](int64_t v, int32_t shift) { return static_cast<int32_t>(std::lround(v * scale)) + shift; };
        out.push_back(MakeAlignedLine(at(l.x1, dx), at(l.y1, dy), at(l.x2, dx), at(l.y2, dy), l.quality));
    }
    for (const AlignedLine& l : RandomLines(rng, vertical, rng.Range(0, 12))) out.push_back(l);
    return out;
}

TEST(VoteScaleReference, TheLibraryGivesThePlainScaleOnRandomSets) {
    fixtures::Lcg rng(20270104);
    int32_t notOne = 0;
    for (int32_t trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        const std::vector<AlignedLine> th = RandomLines(rng, false, rng.Range(0, 50));
        const std::vector<AlignedLine> tv = RandomLines(rng, true, rng.Range(0, 50));
        const double scale = rng.Between(0.95, 1.05);
        // Most pages are scans of the template; some are of another form.
        const bool own = rng.Range(0, 3) != 0;
        const std::vector<AlignedLine> dh = own ? Scanned(rng, th, false, scale) : RandomLines(rng, false, rng.Range(0, 60));
        const std::vector<AlignedLine> dv = own ? Scanned(rng, tv, true, scale) : RandomLines(rng, true, rng.Range(0, 60));
        CVoteAligner voter;
        ASSERT_TRUE(voter.SetDetected(dh.data(), static_cast<int32_t>(dh.size()), dv.data(), static_cast<int32_t>(dv.size())));
        const double found = voter.EstimateScale(th.data(), static_cast<int32_t>(th.size()), tv.data(),
                                                 static_cast<int32_t>(tv.size()));
        EXPECT_EQ(found, PlainScale(th, tv, dh, dv));
        notOne += found != 1.0;
        // The same aligner again, on the next template: nothing of this one stays behind.
        EXPECT_EQ(voter.EstimateScale(tv.data(), 0, th.data(), 0), 1.0);
    }
    // The sets exercise the vote: most find a scale other than 1.
    EXPECT_GT(notOne, 100);
}

}  // namespace
