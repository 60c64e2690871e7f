// Glyph stacks: along a found line, the band (the line's width and a pixel each
// side) is inked in pieces; a piece is a glyph's when ink lies right beside the
// band over a good share of its length. Decided on the page as detection saw it.
#include "forms/glyph_stack_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dirline/candidate_fit.h"
#include "image/bit_pixels.h"

namespace {

// A band inked over at least this share of the line's length is a rule's.
constexpr double kRuleInkedShare = 0.85;
// A line needs at least this many pieces to be a stack of glyphs.
constexpr int32_t kMinPieces = 3;
// A piece is a glyph's when ink lies beside the band over this share of its rows.
constexpr double kGlyphSideShare = 0.3;
// A line is a stack of glyphs when this share of its inked length is in glyph pieces.
constexpr double kGlyphPieceShare = 0.6;
// A broken line fitted this many times as wide as the page's rules is a stack.
constexpr double kStackWidthRatio = 1.6;
// How far beside the band, in pixels, ink counts as beside it.
constexpr int32_t kSideReach = 2;

struct StackMeasure {
    int32_t length = 0;       // positions along the line
    int32_t inked = 0;        // positions whose band holds ink
    int32_t pieces = 0;       // maximal runs of inked positions
    int32_t glyphInked = 0;   // inked positions in glyph pieces
};

bool BlackAtLine(const CRasterImage& page, const CDirLine& set, int32_t along, int32_t cross) {
    return set.direction == 1 ? BitBlackAt(page, along, cross) : BitBlackAt(page, cross, along);
}

template <class CrossAt>
StackMeasure MeasureStackAlong(const CRasterImage& page, const CDirLine& set, const FrameLine& l, CrossAt crossAt) {
    StackMeasure m;
    const bool horizontal = set.direction == 1;
    const int32_t a1 = horizontal ? std::min(l.x1, l.x2) : std::min(l.y1, l.y2);
    const int32_t a2 = horizontal ? std::max(l.x1, l.x2) : std::max(l.y1, l.y2);
    const int32_t half = std::max(1, static_cast<int32_t>(l.width * 0.5) + 1);
    int32_t pieceLen = 0;
    int32_t pieceSide = 0;
    auto closePiece = [&] {
        if (pieceLen == 0) return;
        ++m.pieces;
        if (pieceSide >= kGlyphSideShare * pieceLen) m.glyphInked += pieceLen;
        pieceLen = 0;
        pieceSide = 0;
    };
    for (int32_t t = a1; t <= a2; ++t) {
        ++m.length;
        const int32_t c = static_cast<int32_t>(std::floor(crossAt(t) + 0.5));
        bool inked = false;
        for (int32_t d = -half; d <= half && !inked; ++d) inked = BlackAtLine(page, set, t, c + d);
        if (!inked) {
            closePiece();
            continue;
        }
        ++m.inked;
        ++pieceLen;
        bool side = false;
        for (int32_t d = half + 1; d <= half + kSideReach && !side; ++d)
            side = BlackAtLine(page, set, t, c + d) || BlackAtLine(page, set, t, c - d);
        if (side) ++pieceSide;
    }
    closePiece();
    return m;
}

// The line's centre at each position from its fit, whose terms are computed once
// (CandidateFit gives CDirLine::CrossAt's value to the bit).
StackMeasure MeasureStack(const CRasterImage& page, const CDirLine& set, const FrameLine& l) {
    if (l.candidate >= 0 && l.candidate < set.candidateCount &&
        static_cast<size_t>(l.candidate) < set.candidates.size()) {
        const CandidateFit fit(set.candidates[static_cast<size_t>(l.candidate)]);
        return MeasureStackAlong(page, set, l, [&fit](int32_t t) { return fit.At(t); });
    }
    return MeasureStackAlong(page, set, l, [&](int32_t t) { return set.CrossAt(l, t); });
}

// The median width of the lines whose bands are inked over most of their length
// (the page's rules); 0 when there are none.
double RuleWidth(const CDirLine& set, const std::vector<StackMeasure>& m) {
    std::vector<double> widths;
    for (int32_t k = 0; k < set.lineCount; ++k)
        if (m[static_cast<size_t>(k)].inked >= kRuleInkedShare * m[static_cast<size_t>(k)].length)
            widths.push_back(set.lines[static_cast<size_t>(k)].width);
    if (widths.empty()) return 0.0;
    std::nth_element(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2), widths.end());
    return widths[widths.size() / 2];
}

// A broken band in pieces that are glyphs' (ink beside most of them), or fitted
// much wider than the page's rules (stems of different digits side by side).
bool IsGlyphStack(const StackMeasure& m, double width, double ruleWidth) {
    if (m.length == 0 || m.inked == 0) return false;
    if (m.inked >= kRuleInkedShare * m.length || m.pieces < kMinPieces) return false;
    if (m.glyphInked >= kGlyphPieceShare * m.inked) return true;
    return ruleWidth > 0.0 && width >= kStackWidthRatio * ruleWidth;
}

void DropStacks(CDirLine& set, const CRasterImage& page) {
    const int32_t n = std::min(set.lineCount, static_cast<int32_t>(set.lines.size()));
    if (n <= 0) return;
    std::vector<StackMeasure> m(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) m[static_cast<size_t>(k)] = MeasureStack(page, set, set.lines[static_cast<size_t>(k)]);
    const double ruleWidth = RuleWidth(set, m);
    for (int32_t k = n - 1; k >= 0; --k) {
        const FrameLine& l = set.lines[static_cast<size_t>(k)];
        const StackMeasure& mk = m[static_cast<size_t>(k)];
        const bool drop = IsGlyphStack(mk, l.width, ruleWidth);
        if (drop) set.RemoveLine(k);
    }
}

}  // namespace

void DropGlyphStackLines(FormPage& f) {
    if (f.image == nullptr || !f.image->HasPixels() || f.image->bitCount != 1) return;
    DropStacks(f.vertical, *f.image);
}
