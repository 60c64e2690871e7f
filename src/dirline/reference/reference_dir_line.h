// The line extractor's searches as first written, for the golden tests: the gap
// extension walking every entry of each bucket in its window, one position after
// the other, with join costs walked along each item's runs through the tree; and
// the glyph-chain test walking the component of every item. reference::DirLine
// runs a whole detection with them, so that the tests compare the items,
// candidates and lines of CDirLine's indexed search, kept points, shared walks and
// early answers with theirs field for field.
#pragma once

#include <cstdint>
#include <vector>

#include "dirline/candidate_fit.h"
#include "dirline/dir_line.h"
#include "dirline/item_table.h"

namespace reference {

// CDirLine::JoinSpanCost with the cost of every item walked along its runs.
double JoinSpanCost(const CDirLine& ex, const CandidateFit& fit, const LineCandidate& a, const JoinSpan& b,
                    double bound);

// CDirLine::ItemJoinCostWithFit with the cost above.
double ItemJoinCost(const CDirLine& ex, const CandidateFit& fit, int32_t candidate, int32_t item, double bound);

// CDirLine::Extend: the best free item continuing `candidate` past its end
// (forward) or before its start, every entry of the table's buckets in the
// window tested, the gap's runs counted from each scan line's head.
int32_t Extend(CDirLine& ex, const ItemTable& table, int32_t candidate, bool forward);

// Scratch of the component walks of IsGlyphChain below.
struct GlyphWalkMarks {
    std::vector<uint32_t> stamps;
    uint32_t stamp = 0;
    std::vector<int32_t> stack;
};

// CDirLine::IsGlyphChain with the component of every item walked.
int32_t IsGlyphChain(const CDirLine& ex, const LineCandidate& cand, GlyphWalkMarks& marks);

// A line extractor whose gap extension and glyph-chain test are the ones above.
class DirLine final : public CDirLine {
public:
    int32_t Extend(const ItemTable& table, int32_t candidate, bool forward) override {
        return reference::Extend(*this, table, candidate, forward);
    }
    int32_t IsGlyphChain(const LineCandidate& cand) override { return reference::IsGlyphChain(*this, cand, marks); }

private:
    GlyphWalkMarks marks;
};

}  // namespace reference
