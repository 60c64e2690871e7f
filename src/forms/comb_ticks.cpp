// The ticks of comb fields: short vertical strokes of equal length that rise from
// (or hang below) a horizontal line at a regular pitch. They are too short to be
// found as lines by their length, but together they are plainly a printed comb;
// pen strokes that touch the line do not share their length and pitch.
#include "forms/comb_ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "image/bit_pixels.h"

namespace {

// Ticks may be up to this many times the shortest tick length.
constexpr int32_t kMaxTickFactor = 8;
// A comb has at least this many ticks on one side of its line.
constexpr size_t kMinTicks = 3;
// Ticks of one comb differ in length by at most this share (or 2 pixels).
constexpr double kLengthSpread = 0.25;
// Neighbouring ticks lie one or two pitches apart, within this share (or 2 pixels).
constexpr double kPitchSpread = 0.15;
// A tick leans by at most this many pixels per pixel of length, beyond one pixel.
constexpr double kMaxLean = 0.06;
// An end touches the line within this many pixels beyond half the line's width.
constexpr double kTouchSlack = 3.0;
// The ticks of a comb cover its line: at least this share of the ticks its pitch
// gives over the line's length are found.
constexpr double kMinTickCover = 0.5;
// Beyond a tick's free end the paper is white for this many rows, and for this
// many pixels beside the tick's width.
constexpr int32_t kFreeEndRows = 3;
constexpr int32_t kFreeEndSide = 2;
// A tick's stroke that shows on all of these rows beyond the line's far edge
// (starting this many pixels past it) crosses the line: a pen stroke.
constexpr int32_t kBeyondRows = 3;
constexpr double kBeyondLine = 2.0;

// 1 when the rows beyond the free end at row `y` (going in `step`) are white
// around column x: a tick stops there, a character's stroke runs on into the
// rest of the character.
bool FreeEnd(const CRasterImage& page, double x, int32_t y, int32_t step, double width) {
    const int32_t reach = static_cast<int32_t>(std::ceil(0.5 * width)) + kFreeEndSide;
    const int32_t cx = static_cast<int32_t>(std::lround(x));
    for (int32_t k = 1; k <= kFreeEndRows; ++k)
        for (int32_t dx = -reach; dx <= reach; ++dx)
            if (BitBlackAt(page, cx + dx, y + step * k)) return false;
    return true;
}

struct Tick {
    int32_t item;
    double x;
    int32_t length;
};

// A printed tick stops at its line; a pen stroke crossing the line goes on beyond
// the line's far edge. `step` points from the line to the tick's free end.
bool StopsAtLine(const CRasterImage& page, const ChainItem& it, double lineY, double lineWidth, int32_t step) {
    const int32_t hw = static_cast<int32_t>(std::ceil(0.5 * it.width));
    const int32_t edge = static_cast<int32_t>(std::lround(lineY - step * (0.5 * lineWidth + kBeyondLine)));
    int32_t crossing = 0;
    for (int32_t k = 0; k < kBeyondRows; ++k) {
        const int32_t y = edge - step * k;
        const int32_t x = static_cast<int32_t>(std::lround(step < 0 ? it.crossEnd : it.crossStart));
        for (int32_t dx = -hw; dx <= hw; ++dx)
            if (BitBlackAt(page, x + dx, y)) {
                ++crossing;
                break;
            }
    }
    return crossing < kBeyondRows;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The found lines of a set by the stretch [lo, hi] of along-coordinates each
// covers (x for horizontal lines, y1 .. y2 for vertical ones), in buckets of
// kBucket pixels: the lines that may cover t are those of t's bucket, in order.
// Every stroke of the page is tested against the lines: the buckets spare it
// the walk over all of them.
class AlongIndex {
public:
    static constexpr int64_t kBucket = 64;

    explicit AlongIndex(const CDirLine& set) {
        const int32_t count = std::max(set.lineCount, 0);
        for (int32_t i = 0; i < count; ++i) {
            const auto [lo, hi] = Stretch(set, set.lines[static_cast<size_t>(i)]);
            if (lo > hi) continue;
            if (first_ > last_) {
                first_ = lo;
                last_ = hi;
            }
            first_ = std::min(first_, lo);
            last_ = std::max(last_, hi);
        }
        if (first_ > last_) return;
        buckets_.resize(static_cast<size_t>((last_ - first_) / kBucket + 1));
        for (int32_t i = 0; i < count; ++i) {
            const auto [lo, hi] = Stretch(set, set.lines[static_cast<size_t>(i)]);
            if (lo > hi) continue;
            for (int64_t b = (lo - first_) / kBucket; b <= (hi - first_) / kBucket; ++b)
                buckets_[static_cast<size_t>(b)].push_back(i);
        }
    }
    // The lines whose stretch may hold t (a finite value); none outside all stretches.
    const std::vector<int32_t>& Near(double t) const {
        static const std::vector<int32_t> kNone;
        if (buckets_.empty() || t < static_cast<double>(first_) || t > static_cast<double>(last_)) return kNone;
        return buckets_[static_cast<size_t>(static_cast<int64_t>(std::floor(t - static_cast<double>(first_))) / kBucket)];
    }
    // The along-stretch the line covers; lo > hi when it covers none.
    static std::pair<int64_t, int64_t> Stretch(const CDirLine& set, const FrameLine& l) {
        if (set.direction == 1) return {std::min(l.x1, l.x2), std::max(l.x1, l.x2)};
        return {l.y1, l.y2};
    }

private:
    int64_t first_ = 0;
    int64_t last_ = -1;
    std::vector<std::vector<int32_t>> buckets_;
};

// 1 when a found vertical line already runs through the item's middle.
bool OnFoundLine(const CDirLine& vertical, const AlongIndex& index, const ChainItem& it) {
    const double t = 0.5 * (it.start + it.end);
    const double c = 0.5 * (it.crossStart + it.crossEnd);
    for (const int32_t i : index.Near(t)) {
        const FrameLine& v = vertical.lines[static_cast<size_t>(i)];
        if (t < v.y1 || t > v.y2) continue;
        if (std::fabs(vertical.CrossAt(v, t) - c) <= kTouchSlack) return true;
    }
    return false;
}

// The ticks of one side of a line that share the comb's length and pitch; the
// pitch (the median gap) goes to *pitchOut when given.
std::vector<Tick> RegularTicks(std::vector<Tick> ticks, double* pitchOut = nullptr) {
    if (ticks.size() < kMinTicks) return {};
    std::vector<double> lengths;
    for (const Tick& t : ticks) lengths.push_back(t.length);
    const double typical = Median(lengths);
    ticks.erase(std::remove_if(ticks.begin(), ticks.end(),
                               [typical](const Tick& t) {
                                   return std::fabs(t.length - typical) > std::max(2.0, kLengthSpread * typical);
                               }),
                ticks.end());
    if (ticks.size() < kMinTicks) return {};
    std::sort(ticks.begin(), ticks.end(), [](const Tick& a, const Tick& b) { return a.x < b.x; });
    std::vector<double> gaps;
    for (size_t k = 1; k < ticks.size(); ++k) gaps.push_back(ticks[k].x - ticks[k - 1].x);
    const double pitch = Median(gaps);
    if (pitch <= 0.0) return {};
    if (pitchOut != nullptr) *pitchOut = pitch;
    const double slack = std::max(2.0, kPitchSpread * pitch);
    auto fits = [&](double d) { return std::fabs(d - pitch) <= slack || std::fabs(d - 2 * pitch) <= 2 * slack; };
    std::vector<Tick> kept;
    for (size_t k = 0; k < ticks.size(); ++k) {
        const bool left = k > 0 && fits(ticks[k].x - ticks[k - 1].x);
        const bool right = k + 1 < ticks.size() && fits(ticks[k + 1].x - ticks[k].x);
        if (left || right) kept.push_back(ticks[k]);
    }
    return kept.size() >= kMinTicks ? kept : std::vector<Tick>{};
}

// The regular ticks of one side of `line`, when they cover it as a comb's do.
// The ticks the line can hold are counted at the mean spacing of the kept ticks
// or, with `gapPitch`, at the comb's pitch (two groups of ticks far apart on a
// long rule no longer pass for a comb of wide cells).
std::vector<Tick> CombOf(const FrameLine& line, std::vector<Tick> ticks, bool gapPitch) {
    double regular = 0.0;
    std::vector<Tick> kept = RegularTicks(std::move(ticks), &regular);
    if (kept.size() < 2) return {};
    const double pitch =
        gapPitch ? regular : (kept.back().x - kept.front().x) / static_cast<double>(kept.size() - 1);
    const double expected = std::abs(line.x2 - line.x1) / std::max(pitch, 1.0);
    return static_cast<double>(kept.size()) >= kMinTickCover * expected ? kept : std::vector<Tick>{};
}

}  // namespace

void AddCombTicks(FormPage& f, int32_t minLength, bool gapPitch) {
    CDirLine& horizontal = f.horizontal;
    CDirLine& vertical = f.vertical;
    const CRasterImage* image = f.image;
    // In 64 bits: a profile may give any length up to the int32 limit.
    const int64_t maxLength = int64_t{minLength} * kMaxTickFactor;
    std::vector<std::vector<Tick>> above(static_cast<size_t>(std::max(horizontal.lineCount, 0)));
    std::vector<std::vector<Tick>> below(above.size());
    const AlongIndex verticalIndex(vertical);
    const AlongIndex horizontalIndex(horizontal);
    for (int32_t i = 0; i < vertical.itemCount && static_cast<size_t>(i) < vertical.items.size(); ++i) {
        const ChainItem& it = vertical.items[static_cast<size_t>(i)];
        const int32_t length = it.end - it.start + 1;
        if (length < minLength || length > maxLength || it.pointCount < 2) continue;
        if (std::abs(it.crossEnd - it.crossStart) > 1.0 + kMaxLean * length) continue;
        if (it.width >= f.params.maxLineWidth || OnFoundLine(vertical, verticalIndex, it)) continue;
        // Each line keeps its ticks in item order, whatever order the lines are visited in.
        const double x = 0.5 * (it.crossStart + it.crossEnd);
        for (const int32_t lineIndex : horizontalIndex.Near(x)) {
            const size_t h = static_cast<size_t>(lineIndex);
            const FrameLine& line = horizontal.lines[h];
            if (x < std::min(line.x1, line.x2) || x > std::max(line.x1, line.x2)) continue;
            const double y = horizontal.CrossAt(line, x);
            const double touch = 0.5 * line.width + kTouchSlack;
            const bool isPage = image != nullptr && image->bitCount == 1 && image->HasPixels();
            if (std::fabs(it.end - y) <= touch) {
                if (isPage && FreeEnd(*image, it.crossStart, it.start, -1, it.width)) above[h].push_back({i, x, length});
            } else if (std::fabs(it.start - y) <= touch) {
                if (isPage && FreeEnd(*image, it.crossEnd, it.end, 1, it.width)) below[h].push_back({i, x, length});
            }
        }
    }
    // Ticks are added once all are chosen, since each addition moves the lines.
    // The comb is told by all its ticks; of those, the strokes that stop at the
    // line become lines.
    std::vector<int32_t> chosen;
    for (auto* sides : {&above, &below}) {
        const int32_t step = sides == &above ? -1 : 1;
        for (size_t h = 0; h < sides->size(); ++h) {
            const FrameLine& line = horizontal.lines[h];
            for (const Tick& t : CombOf(line, std::move((*sides)[h]), gapPitch)) {
                const ChainItem& it = vertical.items[static_cast<size_t>(t.item)];
                if (StopsAtLine(*image, it, horizontal.CrossAt(line, t.x), line.width, step)) chosen.push_back(t.item);
            }
        }
    }
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    for (int32_t item : chosen) {
        const int32_t at = vertical.AddLineFromItem(item);
        if (at < 0) continue;
        if (LineTag* t = f.tags.At(vertical.direction, vertical.lines[static_cast<size_t>(at)].candidate))
            t->combTick = 1;
    }
}
