// Chains of characters taken for lines. At 150-200 dpi the middle band of a row
// of text, or the aligned left strokes of a column of digits, link into chains
// that fit a straight line well. Their chain items lie on small components, each
// a character (or a word) with several times the item's own ink, or thicker
// than the line and apart from the next character; the items of a ruling line lie
// on the line itself, a component as long as the line, or on dashes and pieces
// of the line that hold little more than the item.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dirline/dir_line.h"
#include "dirline/glyph_component.h"

namespace glyph_chain {

// Box and pixel count of the component of `origin`, walked only while it stays
// within `along` and `across` pixels and within `maxRuns` runs, and inside the
// strip. Returns false once the component is larger. `stamps` marks the runs seen
// with `stamp` (one entry per node), so no walk needs a fresh mark array.
bool SmallComponentBox(const CConnTree& tree, int32_t origin, int32_t along, int32_t across, int32_t maxRuns,
                       std::vector<uint32_t>& stamps, uint32_t stamp, std::vector<int32_t>& stack, GlyphBox& box) {
    const RunNode& o = tree.nodes[static_cast<size_t>(origin)];
    box = {RunLine(o), RunLine(o), o.lo, o.hi, o.end - o.start + 1};
    if (CutByStripEdge(o)) return false;
    stack.clear();
    stack.push_back(origin);
    stamps[static_cast<size_t>(origin)] = stamp;
    int32_t seen = 1;
    auto visit = [&](int32_t n) {
        if (stamps[static_cast<size_t>(n)] == stamp) return true;
        const RunNode& r = tree.nodes[static_cast<size_t>(n)];
        box.tMin = std::min(box.tMin, RunLine(r));
        box.tMax = std::max(box.tMax, RunLine(r));
        box.cMin = std::min(box.cMin, r.lo);
        box.cMax = std::max(box.cMax, r.hi);
        box.pixels += r.end - r.start + 1;
        if (CutByStripEdge(r) || box.tMax - box.tMin >= along || box.cMax - box.cMin >= across || seen >= maxRuns)
            return false;
        stamps[static_cast<size_t>(n)] = stamp;
        ++seen;
        stack.push_back(n);
        return true;
    };
    auto neighbours = [&](int32_t first, int32_t count) {
        for (int32_t k = 0, n = first; k < count && n >= 0 && n < tree.nextFree; ++k) {
            if (!visit(n)) return false;
            n = NextOnLine(tree.nodes.data(), n);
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

bool GlyphBorne(const CDirLine& ex, const ChainItem& it, const GlyphBox& box, bool hasPrevious, int32_t previousEnd,
                bool last) {
    const double ownPixels = static_cast<double>(it.runCount) * std::max(it.width, 1.0);
    const bool apart = (!hasPrevious || it.start - previousEnd > kApartGap) &&
                       (last || ex.items[static_cast<size_t>(it.nextItem)].start - it.end > kApartGap);
    const bool thick = box.cMax - box.cMin + 1 > it.width + kCrossMargin;
    return static_cast<double>(box.pixels) > kPixelRatio * ownPixels || (apart && thick);
}

}  // namespace glyph_chain

using namespace glyph_chain;

namespace {

// The item's runs, linked from its first to its last, are part of its
// component: an item reaching over `along` scan lines lies on a component no
// walk finds small.
bool LongerThanGlyph(const CConnTree& tree, const ChainItem& it, int32_t along) {
    const RunNode* first = CDirLine::NodeOf(&tree, it.firstRun);
    const RunNode* last = CDirLine::NodeOf(&tree, it.lastRun);
    return first != nullptr && last != nullptr && std::abs(RunLine(*last) - RunLine(*first)) >= along;
}

}  // namespace

int32_t CDirLine::IsGlyphChain(const LineCandidate& cand) {
    const int32_t along = GlyphSizes(kGlyphSpansAlong, options.glyphSize);
    const int32_t across = GlyphSizes(kGlyphSpansAcross, options.glyphSize);
    const int32_t maxRuns = GlyphSizes(kRunsPerGlyphSize, options.glyphSize);
    // The length all items cover, known before the walks, lets the loop stop once
    // the share is reached or out of reach. Items of no positive length would break
    // that count, so with one of them every item is walked.
    int64_t totalLength = 0;
    bool lengthsPositive = true;
    {
        int32_t item = cand.firstItem;
        for (int32_t steps = 0; IsValidItem(item) && steps < itemCount; ++steps) {
            const ChainItem& it = items[static_cast<size_t>(item)];
            const int32_t length = it.end - it.start + 1;
            totalLength += length;
            lengthsPositive = lengthsPositive && length > 0;
            if (item == cand.lastItem || !IsValidItem(it.nextItem)) break;
            item = it.nextItem;
        }
    }
    const bool stopEarly = lengthsPositive;
    const double needed = kGlyphShare * static_cast<double>(totalLength);
    glyphWalks.clear();
    glyphWalkBase = glyphStamp + 1;
    int64_t glyphLength = 0;
    int64_t itemLength = 0;
    int32_t item = cand.firstItem;
    int32_t previousEnd = -1;
    bool hasPrevious = false;
    for (int32_t steps = 0; IsValidItem(item) && steps < itemCount; ++steps) {
        if (stopEarly) {
            if (static_cast<double>(glyphLength) >= needed) return 1;
            if (static_cast<double>(glyphLength + (totalLength - itemLength)) < needed) return 0;
        }
        const ChainItem& it = items[static_cast<size_t>(item)];
        const CConnTree* tree = TreeOfItem(item);
        const int32_t length = it.end - it.start + 1;
        const bool last = item == cand.lastItem || !IsValidItem(it.nextItem);
        itemLength += length;
        GlyphBox box{};
        bool small = false;
        if (NodeOf(tree, it.firstRun) != nullptr) {
            const size_t nodes = static_cast<size_t>(tree->nextFree);
            if (glyphStamps.size() < nodes) glyphStamps.resize(nodes, 0);
            // A run marked by an earlier walk of this call on the same tree lies on
            // that walk's component: the links go both ways, so a walk from here
            // meets the same runs and gives the same answer and box.
            const uint32_t mark = glyphStamps[static_cast<size_t>(it.firstRun)];
            const GlyphWalk* earlier = nullptr;
            if (mark >= glyphWalkBase && mark - glyphWalkBase < glyphWalks.size()) {
                const GlyphWalk& w = glyphWalks[mark - glyphWalkBase];
                if (w.tree == tree) earlier = &w;
            }
            if (earlier != nullptr) {
                small = earlier->small;
                box = {earlier->tMin, earlier->tMax, earlier->cMin, earlier->cMax, earlier->pixels};
            } else if (LongerThanGlyph(*tree, it, along)) {
                small = false;
            } else {
                const uint32_t stamp = NextStamp(glyphStamps, glyphStamp);
                if (stamp == 1) {
                    glyphWalks.clear();
                    glyphWalkBase = 1;
                }
                small = SmallComponentBox(*tree, it.firstRun, along, across, maxRuns, glyphStamps, stamp, glyphStack,
                                          box);
                if (stamp - glyphWalkBase == glyphWalks.size())
                    glyphWalks.push_back({tree, small, box.tMin, box.tMax, box.cMin, box.cMax, box.pixels});
            }
        }
        if (small && GlyphBorne(*this, it, box, hasPrevious, previousEnd, last)) glyphLength += length;
        if (last) break;
        previousEnd = it.end;
        hasPrevious = true;
        item = it.nextItem;
    }
    return GlyphShareReached(glyphLength, itemLength);
}
