// The pieces of the glyph-chain test (CDirLine::IsGlyphChain, glyph_chain.cpp)
// that its reference (dirline/reference/reference_dir_line.h) shares: the glyph
// limits, the walk of an item's component while it stays glyph-sized, and the
// judgement of an item from its component.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "dirline/dir_line.h"

namespace glyph_chain {

// A component reaching beyond this many glyph sizes across the line, or along it
// (where the letters of a word may touch), is no glyph.
inline constexpr int32_t kGlyphSpansAcross = 2;
inline constexpr int32_t kGlyphSpansAlong = 4;
// Runs walked before a component counts as too large for a glyph.
inline constexpr int32_t kRunsPerGlyphSize = 16;
// Ink across the line beyond its width plus this margin makes a component thicker
// than the line: a character, when the item also stands apart from its neighbours.
inline constexpr double kCrossMargin = 2.0;
// Items with an empty scan line between them stand apart; the pieces of a thin
// turned line follow each other on consecutive scan lines, one step across at a
// time.
inline constexpr int32_t kApartGap = 1;
// A component with more than this many times the item's own pixels carries more
// than the line piece. A piece of a thin turned line that touches a step of a
// crossing line has about twice its own pixels; a character stroke a fraction of
// its character's.
inline constexpr double kPixelRatio = 3.0;
// The chain is characters when glyph-borne items make up at least this share of
// the length its items cover.
inline constexpr double kGlyphShare = 0.5;

struct GlyphBox {
    int32_t tMin, tMax, cMin, cMax;
    int64_t pixels;
};

// `factor` glyph sizes, saturated at the int32 limits: a glyph size as large as
// a profile may give reaches beyond every page.
inline int32_t GlyphSizes(int32_t factor, int32_t glyphSize) {
    const int64_t v = int64_t{factor} * glyphSize;
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A run whose outer extent reaches past its core was cut by the strip's edge: its
// component goes on in the next strip, so it is larger than the strip shows.
inline bool CutByStripEdge(const RunNode& r) { return r.start < r.lo || r.end > r.hi; }

// Box and pixel count of the component of `origin`, walked only while it stays
// within `along` and `across` pixels and within `maxRuns` runs, and inside the
// strip. Returns false once the component is larger. `stamps` marks the runs seen
// with `stamp` (one entry per node), so no walk needs a fresh mark array.
bool SmallComponentBox(const CConnTree& tree, int32_t origin, int32_t along, int32_t across, int32_t maxRuns,
                       std::vector<uint32_t>& stamps, uint32_t stamp, std::vector<int32_t>& stack, GlyphBox& box);

// Advances the walk stamp; when the counter wraps, the marks and the walks of
// the call restart.
inline uint32_t NextStamp(std::vector<uint32_t>& stamps, uint32_t& stamp) {
    if (++stamp == 0) {
        std::fill(stamps.begin(), stamps.end(), 0);
        stamp = 1;
    }
    return stamp;
}

// Whether the glyph-sized component `box` of item `it` carries a character: more
// than kPixelRatio times the item's own pixels, or thicker than the line while the
// item stands apart from the item before it (ending at previousEnd, when
// hasPrevious) and the next one (none when `last`).
bool GlyphBorne(const CDirLine& ex, const ChainItem& it, const GlyphBox& box, bool hasPrevious, int32_t previousEnd,
                bool last);

// The answer of the test: 1 when the glyph-borne items cover at least kGlyphShare
// of the length all items cover.
inline int32_t GlyphShareReached(int64_t glyphLength, int64_t itemLength) {
    return itemLength > 0 && static_cast<double>(glyphLength) >= kGlyphShare * static_cast<double>(itemLength) ? 1
                                                                                                             : 0;
}

}  // namespace glyph_chain
