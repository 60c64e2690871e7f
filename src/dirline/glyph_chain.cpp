// Chains of characters taken for lines. At 150-200 dpi the middle band of a row
// of text, or the aligned left strokes of a column of digits, link into chains
// that fit a straight line well. Their chain items lie on small components, each
// a character (or a word) with several times the item's own ink; the items of a
// ruling line lie on the line itself, a component as long as the line, or on
// dashes and pieces of the line that hold little more than the item.
#include <algorithm>
#include <vector>

#include "dirline/dir_line.h"

namespace {

// A component reaching beyond the glyph size along either axis is no glyph.
constexpr int32_t kGlyphSpans = 2;
// Runs walked before a component counts as too large for a glyph.
constexpr int32_t kRunsPerGlyphSize = 8;
// A component with more than this many times the item's own pixels carries more
// than the line piece. A piece of a thin turned line that touches a step of a
// crossing line has about twice its own pixels; a character stroke a fraction of
// its character's.
constexpr double kPixelRatio = 3.0;
// The chain is characters when glyph-borne items make up at least this share of
// the length its items cover.
constexpr double kGlyphShare = 0.5;

struct GlyphBox {
    int32_t tMin, tMax, cMin, cMax;
    int64_t pixels;
};

// Box and pixel count of the component of `origin`, walked only while it stays
// within `limit` along and across and within `maxRuns` runs. Returns false once
// the component is larger.
bool SmallComponentBox(const CConnTree& tree, int32_t origin, int32_t limit, int32_t maxRuns, GlyphBox& box) {
    std::vector<int32_t> seen{origin};
    std::vector<int32_t> stack{origin};
    const RunNode& o = tree.nodes[static_cast<size_t>(origin)];
    box = {RunLine(o), RunLine(o), o.lo, o.hi, o.end - o.start + 1};
    auto visit = [&](int32_t n) {
        if (std::find(seen.begin(), seen.end(), n) != seen.end()) return true;
        const RunNode& r = tree.nodes[static_cast<size_t>(n)];
        box.tMin = std::min(box.tMin, RunLine(r));
        box.tMax = std::max(box.tMax, RunLine(r));
        box.cMin = std::min(box.cMin, r.lo);
        box.cMax = std::max(box.cMax, r.hi);
        box.pixels += r.end - r.start + 1;
        if (box.tMax - box.tMin >= limit || box.cMax - box.cMin >= limit ||
            static_cast<int32_t>(seen.size()) >= maxRuns)
            return false;
        seen.push_back(n);
        stack.push_back(n);
        return true;
    };
    auto neighbours = [&](int32_t first, int32_t count) {
        for (int32_t k = 0, n = first; k < count && n >= 0 && n < tree.nextFree; ++k) {
            if (!visit(n)) return false;
            n = tree.nodes[static_cast<size_t>(n)].next;
        }
        return true;
    };
    while (!stack.empty()) {
        const RunNode& r = tree.nodes[static_cast<size_t>(stack.back())];
        stack.pop_back();
        if (!neighbours(r.upFirst, r.upCount) || !neighbours(r.downFirst, r.downCount)) return false;
    }
    return true;
}

}  // namespace

int32_t CDirLine::IsGlyphChain(const LineCandidate& cand) {
    const int32_t limit = kGlyphSpans * options.glyphSize;
    const int32_t maxRuns = kRunsPerGlyphSize * options.glyphSize;
    int64_t glyphLength = 0;
    int64_t itemLength = 0;
    int32_t item = cand.firstItem;
    for (int32_t steps = 0; IsValidItem(item) && steps < itemCount; ++steps) {
        const ChainItem& it = items[static_cast<size_t>(item)];
        const CConnTree* tree = TreeOfItem(item);
        const int32_t length = it.end - it.start + 1;
        itemLength += length;
        GlyphBox box{};
        if (NodeOf(tree, it.firstRun) != nullptr && SmallComponentBox(*tree, it.firstRun, limit, maxRuns, box)) {
            const double ownPixels = static_cast<double>(it.runCount) * std::max(it.width, 1.0);
            if (static_cast<double>(box.pixels) > kPixelRatio * ownPixels) glyphLength += length;
        }
        if (item == cand.lastItem) break;
        item = it.nextItem;
    }
    return itemLength > 0 && static_cast<double>(glyphLength) >= kGlyphShare * static_cast<double>(itemLength) ? 1 : 0;
}
