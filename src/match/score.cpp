// Match scoring: alignment, the four pairing passes and the length sums.
#include "match/score.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/try_alloc.h"

namespace {

// The single-precision 0.9, compared as a double; the double 0.9 is used as well.
constexpr double kQualityQ = static_cast<double>(0.9f);
static_assert(kQualityQ == 0.8999999761581421);
constexpr double kQuality = 0.9;
// Shortest lines that seek partners and count in the sums.
constexpr int32_t kMinHorizontalLength = 400;
constexpr int32_t kMinVerticalLength = 100;
// A pair differs in length by less than this, and its end points lie closer than
// kMaxEndDistance (both ends for vertical lines, end point 1 for horizontal ones).
constexpr int32_t kMaxLengthDifference = 200;
constexpr int32_t kMaxEndDistance = 150;
constexpr int64_t kMaxEndDistanceSquared = int64_t{kMaxEndDistance} * kMaxEndDistance;
// The first cost a candidate is compared with.
constexpr int64_t kNoCost = 2147483647;
// Total detected length under which a template without countable lines fits.
constexpr uint64_t kSmallPageLength = 2000;
// With the refined vote: scores from which the alignment is refined (below it the
// template is no candidate, and its pairs too few or too wrong to fit).
constexpr double kRefineFrom = 0.3;
// Fits of the refinement: each on the pairs of the placement before.
constexpr int32_t kRefineRounds = 2;
// A fit is kept unless it scores lower than the placement before by more than this.
constexpr double kRefineTolerance = 0.02;

// The coordinate of end point 1 that bounds d1 from below: the row of a
// horizontal line, the column of a vertical one.
template <bool kVertical>
int64_t LineKey(const AlignedLine& l) {
    return kVertical ? l.x1 : l.y1;
}

bool HorizontalSeeker(const AlignedLine& l) { return l.quality >= kQualityQ && l.len >= kMinHorizontalLength; }
bool VerticalSeeker(const AlignedLine& l) { return l.len >= kMinVerticalLength && l.quality >= kQualityQ; }

// True when a candidate of `cost` and index j replaces the kept one: a smaller
// cost, or the same cost at a lower index. Together with a scan in any order this
// keeps what a scan in index order with strict improvement keeps.
bool Better(int64_t cost, int32_t j, int64_t best, int32_t bestIndex) {
    return cost < best || (cost == best && bestIndex >= 0 && j < bestIndex);
}

// One pairing pass: every seeker that passes `isSeeker` gets the candidate of least
// cost d1 + d2 + |len difference| among those passing the pair test, the lowest
// index on ties, or -1. d1 < 150 needs the candidates' keys (end point 1's row for
// horizontal lines, its column for vertical ones) within 150 of the seeker's key,
// so only that window of the key-sorted candidates is looked at. Distances are
// compared squared before any square root, which decides the same tests exactly.
template <bool kVertical, class Filter>
void PairPass(const AlignedLine* seekers, int32_t seekerCount, int32_t* partners, const AlignedLine* candidates,
              const KeyedIndex* sorted, int32_t candidateCount, Filter isSeeker) {
    for (int32_t i = 0; i < seekerCount; ++i) {
        partners[i] = -1;
        const AlignedLine& s = seekers[i];
        if (!isSeeker(s)) {
            continue;
        }
        const int64_t key = LineKey<kVertical>(s);
        const KeyedIndex* it = std::lower_bound(
            sorted, sorted + candidateCount, key - (kMaxEndDistance - 1),
            [](const KeyedIndex& e, int64_t k) { return e.key < k; });
        const KeyedIndex* const stop = sorted + candidateCount;
        int64_t best = kNoCost;
        int32_t bestIndex = -1;
        for (; it != stop && it->key < key + kMaxEndDistance; ++it) {
            const int32_t j = it->index;
            const AlignedLine& c = candidates[j];
            const int64_t delta = s.len > c.len ? int64_t{s.len} - c.len : int64_t{c.len} - s.len;
            if (delta >= kMaxLengthDifference || !Better(delta, j, best, bestIndex)) {
                continue;  // the cost can only be larger than delta
            }
            const int64_t squared1 = SquaredDistance(c.x1, c.y1, s.x1, s.y1);
            if (squared1 >= kMaxEndDistanceSquared) {
                continue;
            }
            // Vertical pairs bound both ends, horizontal ones end point 1 only.
            if (kVertical && SquaredDistance(c.x2, c.y2, s.x2, s.y2) >= kMaxEndDistanceSquared) {
                continue;
            }
            const int64_t d1 = TruncatedDistance(c.x1, c.y1, s.x1, s.y1);
            if (!Better(d1 + delta, j, best, bestIndex)) {
                continue;
            }
            const int64_t cost = d1 + TruncatedDistance(c.x2, c.y2, s.x2, s.y2) + delta;
            if (Better(cost, j, best, bestIndex)) {
                best = cost;
                bestIndex = j;
            }
        }
        partners[i] = bestIndex;
    }
}

// Sorts the keys of `count` lines, ties by index.
template <bool kVertical>
void SortKeys(const AlignedLine* lines, int32_t count, KeyedIndex* out) {
    for (int32_t i = 0; i < count; ++i) {
        out[i] = KeyedIndex{LineKey<kVertical>(lines[i]), i};
    }
    std::sort(out, out + count, [](const KeyedIndex& a, const KeyedIndex& b) {
        return a.key < b.key || (a.key == b.key && a.index < b.index);
    });
}

void Shift(AlignedLine* lines, int32_t count, const ReferencePoint& ref) {
    for (int32_t i = 0; i < count; ++i) {
        lines[i].x1 -= ref.column;
        lines[i].y1 -= ref.row;
        lines[i].x2 -= ref.column;
        lines[i].y2 -= ref.row;
    }
}

void ToAligned(const TemplateLine* lines, int32_t count, AlignedLine* out) {
    for (int32_t i = 0; i < count; ++i) {
        out[i] = MakeAlignedLine(lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2, lines[i].quality);
    }
}

// Rounded to the nearest integer and limited to the int32 range.
int32_t ToCoordinate(double v) {
    if (!(v > INT32_MIN)) return INT32_MIN;
    if (!(v < INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(std::llround(v));
}

// The lines as aligned lines; with a scale other than 1 their ends multiplied by it.
bool ToAligned(const FrameLine* lines, int32_t count, std::vector<AlignedLine>& out, double scale) {
    if (!TryResize(out, static_cast<std::size_t>(count))) {
        return false;
    }
    if (scale != 1.0) {
        const auto scaled = [scale](int32_t v) { return ToCoordinate(static_cast<double>(v) * scale); };
        for (int32_t i = 0; i < count; ++i) {
            const FrameLine& l = lines[i];
            out[static_cast<std::size_t>(i)] =
                MakeAlignedLine(scaled(l.x1), scaled(l.y1), scaled(l.x2), scaled(l.y2), l.quality);
        }
        return true;
    }
    for (int32_t i = 0; i < count; ++i) {
        out[static_cast<std::size_t>(i)] =
            MakeAlignedLine(lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2, lines[i].quality);
    }
    return true;
}

int32_t UsableCount(const void* lines, int32_t count) { return lines == nullptr || count < 0 ? 0 : count; }

}  // namespace

bool AlignLineSets(const TemplateLine* templateHorizontal, int32_t templateHorizontalCount,
                   const TemplateLine* templateVertical, int32_t templateVerticalCount,
                   const FrameLine* detectedHorizontal, int32_t detectedHorizontalCount,
                   const FrameLine* detectedVertical, int32_t detectedVerticalCount,
                   ReferencePoint& templateReference, ReferencePoint& detectedReference) {
    const CLineAligner aligner;
    ReferencePoint t{0, 0};
    ReferencePoint d{0, 0};
    if (!aligner.FindReferencePoint(templateHorizontal, templateHorizontalCount, templateVertical,
                                    templateVerticalCount, t)) {
        return false;
    }
    if (!aligner.FindReferencePoint(detectedHorizontal, detectedHorizontalCount, detectedVertical,
                                    detectedVerticalCount, d)) {
        return false;
    }
    templateReference = t;
    detectedReference = d;
    return true;
}

bool CTemplateScorer::SetDetected(const FrameLine* horizontal, int32_t horizontalCount, const FrameLine* vertical,
                                  int32_t verticalCount) {
    horizontalCount = UsableCount(horizontal, horizontalCount);
    verticalCount = UsableCount(vertical, verticalCount);
    if (!TryResize(givenHorizontal, static_cast<std::size_t>(horizontalCount)) ||
        !TryResize(givenVertical, static_cast<std::size_t>(verticalCount))) {
        givenHorizontal.clear();
        givenVertical.clear();
        (void)BuildDetected();
        return false;
    }
    std::copy(horizontal, horizontal + horizontalCount, givenHorizontal.begin());
    std::copy(vertical, vertical + verticalCount, givenVertical.begin());
    return BuildDetected();
}

bool CTemplateScorer::SetExpectedScale(double scale) {
    if (!(scale > 0.0) || !std::isfinite(scale)) scale = 1.0;
    if (scale == expectedScale) return true;
    expectedScale = scale;
    return BuildDetected();
}

bool CTemplateScorer::BuildDetected() {
    detectedAligned = false;
    const int32_t horizontalCount = static_cast<int32_t>(givenHorizontal.size());
    const int32_t verticalCount = static_cast<int32_t>(givenVertical.size());
    if (!ToAligned(givenHorizontal.data(), horizontalCount, detectedHorizontal, expectedScale) ||
        !ToAligned(givenVertical.data(), verticalCount, detectedVertical, expectedScale) ||
        !TryResize(partnersDH, detectedHorizontal.size()) || !TryResize(partnersDV, detectedVertical.size()) ||
        !TryResize(detectedHorizontalKeys, detectedHorizontal.size()) ||
        !TryResize(detectedVerticalKeys, detectedVertical.size())) {
        detectedHorizontal.clear();
        detectedVertical.clear();
        detectedHorizontalKeys.clear();
        detectedVerticalKeys.clear();
        partnersDH.clear();
        partnersDV.clear();
        return false;
    }
    std::fill(partnersDH.begin(), partnersDH.end(), -1);
    std::fill(partnersDV.begin(), partnersDV.end(), -1);
    // The vote aligns each template on the detected lines as they lie.
    if (alignment != MatchAlignment::kReferenceCorner) {
        if (!voter.SetDetected(detectedHorizontal.data(), horizontalCount, detectedVertical.data(), verticalCount)) {
            return false;
        }
        detectedAligned = true;
        SortKeys<false>(detectedHorizontal.data(), horizontalCount, detectedHorizontalKeys.data());
        SortKeys<true>(detectedVertical.data(), verticalCount, detectedVerticalKeys.data());
        return true;
    }
    // The detected corner is the same for every template, so it is found once.
    ReferencePoint ref{0, 0};
    if (aligner.FindReferencePoint(detectedHorizontal.data(), horizontalCount, detectedVertical.data(),
                                   verticalCount, ref)) {
        detectedAligned = true;
        Shift(detectedHorizontal.data(), horizontalCount, ref);
        Shift(detectedVertical.data(), verticalCount, ref);
    }
    SortKeys<false>(detectedHorizontal.data(), horizontalCount, detectedHorizontalKeys.data());
    SortKeys<true>(detectedVertical.data(), verticalCount, detectedVerticalKeys.data());
    return true;
}

double CTemplateScorer::Score(const LineTemplate& record) {
    templateHorizontalCount = UsedHorizontalCount(record);
    templateVerticalCount = UsedVerticalCount(record);
    std::fill(partnersTH, partnersTH + kTemplateSlots, -1);
    std::fill(partnersTV, partnersTV + kTemplateSlots, -1);
    std::fill(partnersDH.begin(), partnersDH.end(), -1);
    std::fill(partnersDV.begin(), partnersDV.end(), -1);

    ToAligned(record.horizontalLines, templateHorizontalCount, templateHorizontal);
    ToAligned(record.verticalLines, templateVerticalCount, templateVertical);
    ReferencePoint ref{0, 0};
    voteFound = false;
    if (alignment == MatchAlignment::kVoteRefined) return ScoreRefined(record);
    if (alignment != MatchAlignment::kReferenceCorner) {
        if (!VoteOnDetected(ref)) return 0.0;
    } else if (!aligner.FindReferencePoint(templateHorizontal, templateHorizontalCount, templateVertical,
                                           templateVerticalCount, ref)) {
        return 0.0;
    }
    if (!detectedAligned) {
        return 0.0;
    }
    Shift(templateHorizontal, templateHorizontalCount, ref);
    Shift(templateVertical, templateVerticalCount, ref);
    return PairAndScore();
}

double CTemplateScorer::ScoreRefined(const LineTemplate& record) {
    // The scale the long lines vote for; the template brought to it for the offset vote.
    const double scale = voter.EstimateScale(templateHorizontal, templateHorizontalCount, templateVertical,
                                             templateVerticalCount);
    if (scale != 1.0) PlaceTemplate(record, Similarity{scale, 0.0, 0.0, 0.0});
    ReferencePoint ref{0, 0};
    if (!VoteOnDetected(ref) || !detectedAligned) return 0.0;
    lastTransform = Similarity{scale, 0.0, scale * ref.column, scale * ref.row};
    PlaceTemplate(record, lastTransform);
    const double score = PairAndScore();
    return fitPairs && score >= kRefineFrom ? Refine(record, score) : score;
}

double CTemplateScorer::PairAndScore() {

    const int32_t nDH = static_cast<int32_t>(detectedHorizontal.size());
    const int32_t nDV = static_cast<int32_t>(detectedVertical.size());
    SortKeys<false>(templateHorizontal, templateHorizontalCount, templateHorizontalKeys);
    SortKeys<true>(templateVertical, templateVerticalCount, templateVerticalKeys);
    PairPass<false>(detectedHorizontal.data(), nDH, partnersDH.data(), templateHorizontal, templateHorizontalKeys,
                    templateHorizontalCount, HorizontalSeeker);
    PairPass<false>(templateHorizontal, templateHorizontalCount, partnersTH, detectedHorizontal.data(),
                    detectedHorizontalKeys.data(), nDH, HorizontalSeeker);
    PairPass<true>(detectedVertical.data(), nDV, partnersDV.data(), templateVertical, templateVerticalKeys,
                   templateVerticalCount, VerticalSeeker);
    PairPass<true>(templateVertical, templateVerticalCount, partnersTV, detectedVertical.data(),
                   detectedVerticalKeys.data(), nDV, VerticalSeeker);

    // 64-bit totals: 32-bit ones could wrap on absurd template lengths.
    uint64_t matchedDetected = 0;
    uint64_t unmatchedDetected = 0;
    uint64_t matchedTemplate = 0;
    uint64_t unmatchedTemplate = 0;
    for (int32_t i = 0; i < nDH; ++i) {
        const AlignedLine& l = detectedHorizontal[static_cast<std::size_t>(i)];
        if (partnersDH[static_cast<std::size_t>(i)] != -1) {
            if (l.len >= kMinHorizontalLength) {
                matchedDetected += static_cast<uint64_t>(l.len);
            }
        } else if (l.quality > kQualityQ && l.len > kMinHorizontalLength) {
            unmatchedDetected += static_cast<uint64_t>(l.len);
        }
    }
    for (int32_t i = 0; i < nDV; ++i) {
        const AlignedLine& l = detectedVertical[static_cast<std::size_t>(i)];
        if (partnersDV[static_cast<std::size_t>(i)] != -1) {
            if (l.len > kMinVerticalLength) {
                matchedDetected += static_cast<uint64_t>(l.len);
            }
        } else if (l.quality >= kQuality && l.len > kMinVerticalLength) {
            unmatchedDetected += static_cast<uint64_t>(l.len);
        }
    }
    for (int32_t i = 0; i < templateHorizontalCount; ++i) {
        const AlignedLine& l = templateHorizontal[i];
        if (partnersTH[i] != -1) {
            if (l.len > kMinHorizontalLength) {
                matchedTemplate += static_cast<uint64_t>(l.len);
            }
        } else if (l.quality >= kQuality && l.len > kMinHorizontalLength) {
            unmatchedTemplate += static_cast<uint64_t>(l.len);
        }
    }
    for (int32_t i = 0; i < templateVerticalCount; ++i) {
        const AlignedLine& l = templateVertical[i];
        if (partnersTV[i] != -1) {
            if (l.len > kMinVerticalLength) {
                matchedTemplate += static_cast<uint64_t>(l.len);
            }
        } else if (l.quality > kQuality && l.len > kMinVerticalLength) {
            unmatchedTemplate += static_cast<uint64_t>(l.len);
        }
    }

    const uint64_t totalDetected = matchedDetected + unmatchedDetected;
    const uint64_t totalTemplate = matchedTemplate + unmatchedTemplate;
    if (totalDetected < kSmallPageLength && totalTemplate == 0) {
        return 1.0;
    }
    if (totalDetected == 0 || totalTemplate == 0 || nDV == 0 || nDH == 0) {
        return 0.0;
    }
    return 0.5 * (static_cast<double>(matchedTemplate) / static_cast<double>(totalTemplate) +
                  static_cast<double>(matchedDetected) / static_cast<double>(totalDetected));
}

bool CTemplateScorer::VoteOnDetected(ReferencePoint& ref) {
    VoteOffset offset;
    if (!voter.Vote(templateHorizontal, templateHorizontalCount, templateVertical, templateVerticalCount, offset)) {
        return false;
    }
    // The template is carried onto the detected lines: template - offset. An offset
    // beyond int32 (absurd file coordinates) pairs nothing, so it is clamped.
    ref.column = static_cast<int32_t>(std::clamp<int64_t>(offset.dx, INT32_MIN, INT32_MAX));
    ref.row = static_cast<int32_t>(std::clamp<int64_t>(offset.dy, INT32_MIN, INT32_MAX));
    lastOffset = offset;
    lastTransform = Similarity{1.0, 0.0, static_cast<double>(ref.column), static_cast<double>(ref.row)};
    voteFound = true;
    return true;
}

void CTemplateScorer::PlaceTemplate(const LineTemplate& record, const Similarity& t) {
    // The template lines carried into the detected lines' frame: T^-1(template).
    const auto place = [&t](const TemplateLine* lines, int32_t count, AlignedLine* out) {
        for (int32_t i = 0; i < count; ++i) {
            double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
            ApplyInverse(t, lines[i].x1, lines[i].y1, x1, y1);
            ApplyInverse(t, lines[i].x2, lines[i].y2, x2, y2);
            out[i] = MakeAlignedLine(ToCoordinate(x1), ToCoordinate(y1), ToCoordinate(x2), ToCoordinate(y2),
                                     lines[i].quality);
        }
    };
    place(record.horizontalLines, templateHorizontalCount, templateHorizontal);
    place(record.verticalLines, templateVerticalCount, templateVertical);
}

double CTemplateScorer::Refine(const LineTemplate& record, double score) {
    // The pairs as the last placement gave them, in the template's own frame: the
    // template lines are the record's, the detected ones as they lie.
    AlignedLine templateH[kTemplateSlots], templateV[kTemplateSlots];
    ToAligned(record.horizontalLines, templateHorizontalCount, templateH);
    ToAligned(record.verticalLines, templateVerticalCount, templateV);
    const int32_t nDH = static_cast<int32_t>(detectedHorizontal.size());
    const int32_t nDV = static_cast<int32_t>(detectedVertical.size());
    Similarity kept = lastTransform;
    double keptScore = score;
    bool placedKept = true;  // the template lies as `kept` places it
    // Fitted, placed and paired again; the pairs of a better placement are fitted once more.
    for (int32_t round = 0; round < kRefineRounds; ++round) {
        Similarity fit;
        if (!FitSimilarity(PairedSet{detectedHorizontal.data(), partnersDH.data(), nDH, templateH, templateHorizontalCount},
                           PairedSet{detectedVertical.data(), partnersDV.data(), nDV, templateV, templateVerticalCount},
                           fit)) {
            break;
        }
        PlaceTemplate(record, fit);
        const double refined = PairAndScore();
        // The placement scales the template's lines, so their lengths (and the
        // score) move a little even when the same lines pair.
        if (refined < keptScore - kRefineTolerance) {
            placedKept = false;
            break;
        }
        kept = fit;
        keptScore = refined;
    }
    lastTransform = kept;
    if (placedKept) return keptScore;
    // The last fit paired worse: paired again as the kept placement lies.
    PlaceTemplate(record, kept);
    return PairAndScore();
}

bool CTemplateScorer::CopyPartners(MatchPartners& out) const {
    if (!TryResize(out.templateHorizontal, static_cast<std::size_t>(templateHorizontalCount)) ||
        !TryResize(out.templateVertical, static_cast<std::size_t>(templateVerticalCount)) ||
        !TryResize(out.detectedHorizontal, partnersDH.size()) ||
        !TryResize(out.detectedVertical, partnersDV.size())) {
        return false;
    }
    std::copy(partnersTH, partnersTH + templateHorizontalCount, out.templateHorizontal.begin());
    std::copy(partnersTV, partnersTV + templateVerticalCount, out.templateVertical.begin());
    std::copy(partnersDH.begin(), partnersDH.end(), out.detectedHorizontal.begin());
    std::copy(partnersDV.begin(), partnersDV.end(), out.detectedVertical.begin());
    return true;
}

double ScoreTemplate(const LineTemplate& record, const FrameLine* detectedHorizontal, int32_t detectedHorizontalCount,
                     const FrameLine* detectedVertical, int32_t detectedVerticalCount, MatchPartners* partners) {
    CTemplateScorer scorer;
    if (!scorer.SetDetected(detectedHorizontal, detectedHorizontalCount, detectedVertical, detectedVerticalCount)) {
        return 0.0;
    }
    const double score = scorer.Score(record);
    if (partners != nullptr && !scorer.CopyPartners(*partners)) {
        *partners = MatchPartners{};
    }
    return score;
}
