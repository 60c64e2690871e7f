// Erasure geometry: run limits, the chain-item walk of a stretch, the run walk of
// one item through its strip's run tree, end caps and whole-line erasure.
#include "erase/erase_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "detect/frame_detector.h"
#include "dirline/conn_tree.h"
#include "erase/band_measure.h"
#include "erase/paint_run.h"
#include "erase/try_append.h"

namespace {

// Limits of the narrow widths 0 .. 4; wider lines get width * 1.3, rounded.
constexpr int32_t kNarrowLimits[5] = {2, 3, 4, 4, 5};
constexpr double kWideLimitFactor = 1.3;
// A line this far off the axis is erased strictly, without a band measurement.
constexpr double kVerticalBandTilt = kFiveDegrees;
constexpr double kHorizontalBandTilt = kTenDegrees;
// Items ending this close behind the stretch's start are not erased.
constexpr int32_t kItemSkipMargin = 5;
// End-cap runs clear the level of white paper on 8-bit pages.
constexpr int32_t kCapValue = 255;
// Whole-line erasure: the least quality and the least extent along x or y.
constexpr double kWholeLineQuality = 0.92;
constexpr int32_t kWholeLineExtent = 200;

// The number of valid records: the stated count, at most what the array holds.
int32_t HeldCount(int64_t count, size_t held) {
    return static_cast<int32_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(held)));
}

bool ValidLine(const CDirLine& ex, int32_t index) {
    return index >= 0 && index < ex.lineCount && static_cast<size_t>(index) < ex.lines.size();
}

// First chain item of line `index`, or -1 when its candidate is not one the
// extractor holds.
int32_t FirstItemOf(const CDirLine& ex, int32_t index) {
    const int32_t c = ex.lines[static_cast<size_t>(index)].candidate;
    if (c < 0 || c >= ex.candidateCount || static_cast<size_t>(c) >= ex.candidates.size()) return -1;
    return ex.candidates[static_cast<size_t>(c)].firstItem;
}

bool ValidItem(const CDirLine& ex, int32_t item) {
    return item >= 0 && item < ex.itemCount && static_cast<size_t>(item) < ex.items.size();
}

// Notes a run PaintRun painted in `cleared`, when given.
void NoteRun(ClearedRuns* cleared, int32_t pos, int32_t from, int32_t count) {
    if (cleared == nullptr || !cleared->complete) return;
    std::vector<ClearedRun>& runs = cleared->runs;
    if (runs.size() < runs.capacity()) {
        runs.push_back({pos, from, count});  // within capacity: no allocation
        return;
    }
    if (!TryAppend(runs, ClearedRun{pos, from, count})) cleared->complete = false;
}

// Paints the cap runs on scan lines first .. last (already inside the image),
// each from `from` across the line, count w + 2.
void PaintCap(const CDirLine& ex, CRasterImage& img, int64_t first, int64_t last, int64_t from, int32_t w,
              ClearedRuns* cleared) {
    if (from < std::numeric_limits<int32_t>::min() || from > std::numeric_limits<int32_t>::max()) return;
    const int64_t count = int64_t{w} + 2;
    if (count > std::numeric_limits<int32_t>::max()) return;
    for (int64_t s = first; s <= last; ++s) {
        if (PaintRun(img.bits, img.stride, img.height, static_cast<int32_t>(s), static_cast<int32_t>(from),
                     static_cast<int32_t>(count), ex.direction, img.bitCount, kCapValue) == 0)
            NoteRun(cleared, static_cast<int32_t>(s), static_cast<int32_t>(from), static_cast<int32_t>(count));
    }
}

}  // namespace

int32_t RunLimit(double width) {
    const int32_t t = TruncateToInt32(width);
    if (t >= 0 && t <= 4) return kNarrowLimits[t];
    return TruncateToInt32(width * kWideLimitFactor + 0.5);
}

int32_t EraseItemRuns(const CDirLine& ex, CRasterImage& img, int32_t item, int32_t index, int32_t lenient,
                      ClearedRuns* cleared) {
    if (item < 0) return 1;
    if (!ValidLine(ex, index) || !ValidItem(ex, item) || !img.HasPixels()) return 0;
    int32_t limit = RunLimit(ex.lines[static_cast<size_t>(index)].width);
    if (lenient != 0 && limit <= std::numeric_limits<int32_t>::max() - kLenientExtra) limit += kLenientExtra;
    const int32_t strip = ex.StripOfItem(item);
    if (strip < 0 || static_cast<size_t>(strip) >= ex.trees.size() || !ex.trees[static_cast<size_t>(strip)]) return 0;
    const CConnTree& tree = *ex.trees[static_cast<size_t>(strip)];
    const int32_t nodeCount = HeldCount(tree.nextFree, tree.nodes.size());
    const ChainItem& it = ex.items[static_cast<size_t>(item)];
    const int32_t scanLines = ex.direction != 0 ? img.width : img.height;
    const CDirLine::ItemRuns* kept = ex.RunsOf(item);
    if (kept != nullptr && it.firstRun >= 0 && it.firstRun < nodeCount && it.lastRun >= 0 && it.lastRun < nodeCount) {
        // The chain's runs as extraction kept them, in order, one a scan line.
        const CDirLine::RunExtent* ext = ex.runExtents.data() + kept->first;
        const uint8_t* peaks = kept->peak < 0 ? ex.runPeaks.data() + kept->peakFirst : nullptr;
        for (int32_t k = 0; k < kept->runCount; ++k) {
            const int64_t pos = int64_t{kept->firstLine} + k;
            if (pos < 0 || pos >= scanLines) break;
            const int32_t start = kept->base + ext[k].offset;
            const int32_t len = ext[k].length;
            if (len <= limit && PaintRun(img.bits, img.stride, img.height, static_cast<int32_t>(pos), start, len,
                                         ex.direction, img.bitCount, peaks != nullptr ? peaks[k] : kept->peak) == 0)
                NoteRun(cleared, static_cast<int32_t>(pos), start, len);
        }
        return 0;
    }
    int32_t r = it.firstRun;
    // A chain visits each run once; the step bound only guards against links that
    // are not a chain.
    for (int32_t steps = 0; r >= 0 && r < nodeCount && steps < nodeCount; ++steps) {
        const RunNode& n = tree.nodes[static_cast<size_t>(r)];
        const int32_t pos = RunLine(n);
        if (pos < 0 || pos >= scanLines) break;
        const int64_t len = int64_t{n.end} - n.start + 1;
        if (len <= limit && PaintRun(img.bits, img.stride, img.height, pos, n.start, static_cast<int32_t>(len),
                                     ex.direction, img.bitCount, n.peak) == 0)
            NoteRun(cleared, pos, n.start, static_cast<int32_t>(len));
        if (r == it.lastRun) break;
        const int32_t from = r;
        r = n.downFirst;
        if (r >= 0) PrefetchChainStep(tree.nodes.data(), nodeCount, from, r);
    }
    return 0;
}

int32_t PaintEndCaps(const CDirLine& ex, CRasterImage& img, LinePoint a, LinePoint b, int32_t w,
                     ClearedRuns* cleared) {
    if (!img.HasPixels()) return 0;
    const bool horizontal = ex.direction != 0;
    // Scan lines are columns for horizontal lines, rows for vertical ones.
    const int64_t lastLine = int64_t{horizontal ? img.width : img.height} - 1;
    const int64_t aAlong = horizontal ? a.x : a.y;
    const int64_t bAlong = horizontal ? b.x : b.y;
    const int64_t aAcross = horizontal ? a.y : a.x;
    const int64_t bAcross = horizontal ? b.y : b.x;
    // w / 2 truncates toward zero, also for a negative w.
    PaintCap(ex, img, std::max<int64_t>(aAlong - w, 0), std::min<int64_t>(aAlong + w, lastLine), aAcross - w / 2 - 1, w,
             cleared);
    PaintCap(ex, img, bAlong, std::min<int64_t>(bAlong + w, lastLine), bAcross - w / 2 - 1, w, cleared);
    return 0;
}

int32_t EraseLinePiece(const CDirLine& ex, CRasterImage& img, const LinePiece& piece, int32_t index, int32_t /*flag*/,
                       ClearedRuns* cleared) {
    if (!ValidLine(ex, index) || !img.HasPixels()) return 0;
    const FrameLine& line = ex.lines[static_cast<size_t>(index)];
    LinePoint a = piece.from;
    LinePoint b = piece.to;
    a.x = std::clamp(a.x, 0, img.width - 1);
    b.x = std::clamp(b.x, 0, img.width - 1);
    a.y = std::clamp(a.y, 0, img.height - 1);
    b.y = std::clamp(b.y, 0, img.height - 1);

    const bool horizontal = ex.direction != 0;
    int32_t lenient = 0;
    const double tilt = horizontal ? std::fabs(line.angle) : std::fabs(line.angle + kHalfPi);
    if (tilt <= (horizontal ? kHorizontalBandTilt : kVerticalBandTilt)) {
        int32_t up = 0;
        int32_t down = 0;
        lenient = MeasureBand(img, a, b, horizontal ? 1 : 0, up, down);
    }

    const int64_t aAlong = horizontal ? a.x : a.y;
    const int64_t bAlong = horizontal ? b.x : b.y;
    bool erasing = false;
    int32_t item = FirstItemOf(ex, index);
    for (int32_t steps = 0; ValidItem(ex, item) && steps < ex.itemCount; ++steps) {
        const ChainItem& it = ex.items[static_cast<size_t>(item)];
        if (!erasing && it.end <= aAlong + kItemSkipMargin) {
            item = it.nextItem;
            continue;
        }
        erasing = true;
        if (it.start > bAlong) break;
        (void)EraseItemRuns(ex, img, item, index, lenient, cleared);
        item = it.nextItem;
    }
    (void)PaintEndCaps(ex, img, a, b, TruncateToInt32(line.width), cleared);
    return 0;
}

int32_t EraseWholeLines(const CDirLine& ex, CRasterImage& img, int32_t* erased) {
    const int32_t count = HeldCount(ex.lineCount, ex.lines.size());
    int32_t done = 0;
    for (int32_t i = 0; i < count; ++i) {
        const FrameLine& line = ex.lines[static_cast<size_t>(i)];
        const int64_t extent = std::max(int64_t{line.x2} - line.x1, int64_t{line.y2} - line.y1);
        if (!(line.quality >= kWholeLineQuality) || extent < kWholeLineExtent) continue;
        int32_t item = FirstItemOf(ex, i);
        for (int32_t steps = 0; ValidItem(ex, item) && steps < ex.itemCount; ++steps) {
            (void)EraseItemRuns(ex, img, item, i, 0);
            item = ex.items[static_cast<size_t>(item)].nextItem;
        }
        (void)PaintEndCaps(ex, img, {line.x1, line.y1}, {line.x2, line.y2}, TruncateToInt32(line.width));
        ++done;
    }
    if (erased != nullptr) *erased = done;
    return 0;
}
