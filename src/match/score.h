// Match scoring: how well one template fits the detected lines, from 0.0 to 1.0.
// Both sides are aligned on their reference corners, every long good line of each
// side is paired with the nearest similar line of the other side, and the lengths
// of paired lines are compared with the lengths of all lines that should be paired.
#pragma once

#include <cstdint>
#include <vector>

#include "dirline/frame_line.h"
#include "match/line_aligner.h"
#include "match/line_template.h"
#include "match/similarity_fit.h"
#include "match/vote_align.h"

// How the template and the detected lines are brought together before pairing:
// on the reference corner of each, or by the offset their lines vote for (forms
// without such a corner; see match/vote_align.h), or by the vote refined by least
// squares over the pairs it gives (scale and turn too; see match/similarity_fit.h),
// the template then paired once more where that fits better.
enum class MatchAlignment { kReferenceCorner, kVote, kVoteRefined };

// The partner tables of one scoring: per line the index of its partner in the other
// set of the same direction, or -1.
struct MatchPartners {
    std::vector<int32_t> templateHorizontal;
    std::vector<int32_t> templateVertical;
    std::vector<int32_t> detectedHorizontal;
    std::vector<int32_t> detectedVertical;
};

// Finds the reference corner of the template sets, then of the detected sets.
// Returns true with both points set when both exist; the points are left as they
// were when either is missing.
[[nodiscard]] bool AlignLineSets(const TemplateLine* templateHorizontal, int32_t templateHorizontalCount,
                                 const TemplateLine* templateVertical, int32_t templateVerticalCount,
                                 const FrameLine* detectedHorizontal, int32_t detectedHorizontalCount,
                                 const FrameLine* detectedVertical, int32_t detectedVerticalCount,
                                 ReferencePoint& templateReference, ReferencePoint& detectedReference);

// Score of `record` (its counts clamped to 0..50) against the detected lines, which
// are the skew-turned copies. Nothing is modified. When `partners` is given it
// receives the four partner tables (all -1 when the sets could not be aligned).
// A null set counts as empty. Memory for the detected side is allocated here; when
// it runs out the score is 0.0.
double ScoreTemplate(const LineTemplate& record, const FrameLine* detectedHorizontal, int32_t detectedHorizontalCount,
                     const FrameLine* detectedVertical, int32_t detectedVerticalCount,
                     MatchPartners* partners = nullptr);

// A line's index with the coordinate it is searched by.
struct KeyedIndex {
    int64_t key;
    int32_t index;
};

// Scores many templates against one set of detected lines. The detected side is
// measured and aligned once, which gives the same scores as ScoreTemplate per record.
class CTemplateScorer {
public:
    // Chooses the alignment for the next SetDetected and Score (default: the corner).
    void SetAlignment(MatchAlignment mode) { alignment = mode; }
    // With the refined vote: whether Score fits the similarity over the pairs
    // (default) or stops at the voted scale and offset.
    void SetFitPairs(bool on) { fitPairs = on; }
    // With the vote: the offset template = detected + offset of the last Score that
    // found one, and whether it did.
    bool VoteFound() const { return voteFound; }
    const VoteOffset& LastOffset() const { return lastOffset; }
    // The transform template = T(detected) of the last Score that found one (the
    // vote's offset, or its refinement), the detected lines as scored: already
    // multiplied by the expected scale.
    const Similarity& LastTransform() const { return lastTransform; }
    // The scale the template is expected at relative to the page (template dpi /
    // page dpi; default 1): the detected lines are multiplied by it before they are
    // aligned and paired, so lengths count in the template's pixels. Takes effect
    // at once when lines are set. Values not above 0 or not finite count as 1.
    [[nodiscard]] bool SetExpectedScale(double scale);
    double ExpectedScale() const { return expectedScale; }
    // Takes the detected lines (copied). Returns false, with nothing to score
    // against, when memory runs out.
    [[nodiscard]] bool SetDetected(const FrameLine* horizontal, int32_t horizontalCount, const FrameLine* vertical,
                                   int32_t verticalCount);
    // True when the detected lines have a reference corner; without one every
    // template scores 0.0.
    bool DetectedAligned() const { return detectedAligned; }
    // Score of one record against the detected lines; the partner tables of this
    // scoring are then available below.
    double Score(const LineTemplate& record);
    // Copies the partner tables of the last Score into `out`. Returns false when
    // memory runs out.
    [[nodiscard]] bool CopyPartners(MatchPartners& out) const;

private:
    // Votes the offset of the template (already in templateHorizontal/Vertical) on
    // the detected lines; returns false when no pair votes.
    bool VoteOnDetected(ReferencePoint& ref);
    // Fills the detected tables from the lines as given, multiplied by the expected scale.
    bool BuildDetected();
    // The pairing passes and the score of the placed template against the detected lines.
    double PairAndScore();
    // Fits the similarity over the pairs of the last pairing, places the template
    // by it and pairs again; keeps whichever placement scores higher.
    double Refine(const LineTemplate& record, double score);
    // The refined vote: scale, offset, pairing, refinement.
    double ScoreRefined(const LineTemplate& record);
    void PlaceTemplate(const LineTemplate& record, const Similarity& t);

    CLineAligner aligner;
    CVoteAligner voter;
    MatchAlignment alignment = MatchAlignment::kReferenceCorner;
    bool voteFound = false;
    bool fitPairs = true;
    VoteOffset lastOffset;
    Similarity lastTransform;
    double expectedScale = 1.0;
    std::vector<FrameLine> givenHorizontal;  // the lines as given to SetDetected
    std::vector<FrameLine> givenVertical;
    std::vector<AlignedLine> detectedHorizontal;  // relative to the detected corner
    std::vector<AlignedLine> detectedVertical;
    std::vector<int32_t> partnersDH;
    std::vector<int32_t> partnersDV;
    std::vector<KeyedIndex> detectedHorizontalKeys;  // sorted by key, then index
    std::vector<KeyedIndex> detectedVerticalKeys;
    bool detectedAligned = false;
    AlignedLine templateHorizontal[kTemplateSlots];
    AlignedLine templateVertical[kTemplateSlots];
    int32_t partnersTH[kTemplateSlots];
    int32_t partnersTV[kTemplateSlots];
    KeyedIndex templateHorizontalKeys[kTemplateSlots];
    KeyedIndex templateVerticalKeys[kTemplateSlots];
    int32_t templateHorizontalCount = 0;
    int32_t templateVerticalCount = 0;
};
