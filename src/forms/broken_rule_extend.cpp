// Dashed and dotted rules under text. Where a filled-in field's text sits on a
// dotted or dashed rule, the dots touching the letters are no chains of their
// own, so the rule is found only where it runs free (often only after the last
// word). A found line whose band is broken is followed on along its own fit:
// through the letters (ink in the band) and across gaps no longer than its own,
// and it ends on the farthest piece of its pattern that stands clear (ink in
// the band, white just beside it), so it never ends inside a word.
#include "forms/broken_rule_extend.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dirline/black_at.h"

namespace {

// A line is broken when less than this share of its band's scan lines hold ink.
constexpr double kMaxSolidShare = 0.8;
// At least this share of its ink stands clear.
constexpr double kMinClearShare = 0.8;
// Its pattern is read from at least this many gaps.
constexpr size_t kMinGaps = 4;
// The band is half the width plus this many pixels on each side; a piece stands
// clear when this many pixels beyond the band on both sides are white.
constexpr int32_t kBandSlack = 1;
constexpr int32_t kClearReach = 3;

// The band along a line's fit. The fit is a straight line, so its cross-
// coordinate is read at two points and interpolated.
struct Band {
    const CRasterImage* page;
    bool horizontal;
    int32_t half;  // band half-width in pixels
    double c0;     // cross-coordinate at t = 0
    double slope;  // change of the cross-coordinate per pixel along
};

Band BandOf(const CRasterImage* page, const CDirLine& ex, const FrameLine& l, int32_t t0, int32_t t1) {
    const double a = ex.CrossAt(l, t0);
    const double slope = t1 > t0 ? (ex.CrossAt(l, t1) - a) / (t1 - t0) : 0.0;
    return {page, ex.direction == 1, static_cast<int32_t>(std::ceil(0.5 * l.width)) + kBandSlack, a - slope * t0, slope};
}

// std::lround of the fit at t, without the library call where the value is far
// inside the range of int32: truncation, then a step away from zero from half on
// (x minus its truncation is exact, so the halves are told exactly).
int32_t CrossOf(const Band& b, int32_t t) {
    const double x = b.c0 + b.slope * t;
    if (!(std::fabs(x) < 1e9)) return static_cast<int32_t>(std::lround(x));
    double r = static_cast<double>(static_cast<int64_t>(x));
    if (std::fabs(x - r) >= 0.5) r += x < 0.0 ? -1.0 : 1.0;
    return static_cast<int32_t>(r);
}

// Whether a pixel from c0 to c1 across at t is black. Down a column of a 1-bit
// page the bounds are tested once and each row gives one bit of the same byte.
bool BlackBetween(const Band& b, int32_t t, int64_t c0, int64_t c1) {
    const CRasterImage& page = *b.page;
    if (b.horizontal && page.bitCount == 1) {
        if (t < 0 || t >= page.width) return false;
        const int64_t lo = std::max<int64_t>(c0, 0);
        const int64_t hi = std::min<int64_t>(c1, int64_t{page.height} - 1);
        const size_t byte = static_cast<size_t>(t >> 3);
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (t & 7));
        for (int64_t y = lo; y <= hi; ++y)
            if ((page.rows[y][byte] & bit) != 0) return true;
        return false;
    }
    for (int64_t c = c0; c <= c1; ++c)
        if (BlackAt(page, b.horizontal, t, static_cast<int32_t>(c)) != 0) return true;
    return false;
}

bool InkAcross(const Band& b, int32_t t, int32_t c) { return BlackBetween(b, t, int64_t{c} - b.half, int64_t{c} + b.half); }

bool InkAt(const Band& b, int32_t t) { return InkAcross(b, t, CrossOf(b, t)); }

// The band at t: 0 white, 1 ink, 2 ink that stands clear.
int32_t SampleAt(const Band& b, int32_t t) {
    const int32_t c = CrossOf(b, t);
    if (!InkAcross(b, t, c)) return 0;
    const int64_t inner = int64_t{b.half} + 1;
    const int64_t outer = int64_t{b.half} + kClearReach;
    if (BlackBetween(b, t, c + inner, c + outer) || BlackBetween(b, t, c - outer, c - inner)) return 1;
    return 2;
}

// Of the scan lines t0 .. t1 (on the page), those whose band holds ink. Down a
// 1-bit page the scan lines of one byte column whose fit rounds to the same row
// at the first and the last (the fit moves monotonically) share their band: one
// OR down its rows tells all of them.
int32_t InkedScanLines(const Band& b, int32_t t0, int32_t t1) {
    const CRasterImage& page = *b.page;
    const bool byBytes = b.horizontal && page.bitCount == 1;
    int32_t ink = 0;
    int32_t t = t0;
    while (t <= t1) {
        const int32_t last = std::min(t1, t | 7);
        if (byBytes && last > t && t >= 0 && last < page.width) {
            const int32_t c = CrossOf(b, t);
            if (CrossOf(b, last) == c) {
                const int64_t lo = std::max<int64_t>(int64_t{c} - b.half, 0);
                const int64_t hi = std::min<int64_t>(int64_t{c} + b.half, int64_t{page.height} - 1);
                const size_t byte = static_cast<size_t>(t >> 3);
                uint32_t any = 0;
                for (int64_t y = lo; y <= hi; ++y) any |= page.rows[y][byte];
                ink += __builtin_popcount(any & (0xFFu >> (t & 7)) & (0xFFu << (7 - (last & 7))));
                t = last + 1;
                continue;
            }
        }
        ink += InkAt(b, t) ? 1 : 0;
        ++t;
    }
    return ink;
}

// The longest gap the walk may cross: one and a half of the line's median gap
// plus 2 pixels. 0 when the line is solid, shows too few gaps to tell, or its own
// ink is not mostly clear (a row of text: ascenders and descenders leave the band).
int32_t GapLimit(const Band& b, int32_t t0, int32_t t1) {
    // Most lines are solid: told by the band alone before anything else is read.
    const int32_t ink = InkedScanLines(b, t0, t1);
    if (ink >= kMaxSolidShare * (t1 - t0 + 1)) return 0;
    std::vector<int32_t> gaps;
    int32_t clear = 0;
    int32_t gap = 0;
    for (int32_t t = t0; t <= t1; ++t) {
        const int32_t v = SampleAt(b, t);
        if (v != 0) {
            clear += v == 2 ? 1 : 0;
            if (gap > 0) gaps.push_back(gap);
            gap = 0;
        } else {
            ++gap;
        }
    }
    if (gaps.size() < kMinGaps || clear < kMinClearShare * ink) return 0;
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
    return static_cast<int32_t>(std::lround(1.5 * gaps[gaps.size() / 2])) + 2;
}

// The farthest clear piece the walk from `from` in `step` reaches, or `from`.
int32_t WalkOn(const Band& b, int32_t from, int32_t step, int32_t gapLimit, int32_t maxDirty, int32_t limit) {
    int32_t reached = from;
    int32_t gap = 0;
    int32_t dirty = 0;
    for (int32_t t = from + step; t >= 0 && t <= limit; t += step) {
        const int32_t v = SampleAt(b, t);
        if (v == 0) {
            if (++gap > gapLimit) break;
            ++dirty;
        } else if (v == 2) {
            gap = 0;
            dirty = 0;
            reached = t;
        } else {
            gap = 0;
            ++dirty;
        }
        if (dirty > maxDirty) break;
    }
    return reached;
}

// Every broken line of `ex` up to `maxWidth` wide, followed on at both ends.
void ExtendBrokenLines(const CRasterImage* image, CDirLine& ex, int32_t maxDirty, int32_t maxWidth) {
    const bool horizontal = ex.direction == 1;
    const int32_t limit = (horizontal ? image->width : image->height) - 1;
    for (int32_t k = 0; k < ex.lineCount; ++k) {
        FrameLine& l = ex.lines[static_cast<size_t>(k)];
        if (l.width > maxWidth) continue;
        const int32_t a = horizontal ? l.x1 : l.y1;
        const int32_t z = horizontal ? l.x2 : l.y2;
        const int32_t t0 = std::max(0, std::min(a, z));
        const int32_t t1 = std::min(limit, std::max(a, z));
        const Band b = BandOf(image, ex, l, t0, t1);
        const int32_t gapLimit = GapLimit(b, t0, t1);
        if (gapLimit == 0) continue;
        const int32_t n0 = WalkOn(b, t0, -1, gapLimit, maxDirty, limit);
        const int32_t n1 = WalkOn(b, t1, 1, gapLimit, maxDirty, limit);
        if (n0 == t0 && n1 == t1) continue;
        // The ends move along the line's own fit; the lower end stays first.
        const bool firstIsLow = a <= z;
        const int32_t lowT = n0;
        const int32_t highT = n1;
        const int32_t lowC = TruncateToInt32(ex.CrossAt(l, lowT));
        const int32_t highC = TruncateToInt32(ex.CrossAt(l, highT));
        int32_t& ta = horizontal ? l.x1 : l.y1;
        int32_t& ca = horizontal ? l.y1 : l.x1;
        int32_t& tz = horizontal ? l.x2 : l.y2;
        int32_t& cz = horizontal ? l.y2 : l.x2;
        ta = firstIsLow ? lowT : highT;
        ca = firstIsLow ? lowC : highC;
        tz = firstIsLow ? highT : lowT;
        cz = firstIsLow ? highC : lowC;
    }
}

}  // namespace

void ExtendBrokenRules(FormPage& f, int32_t maxDirty, int32_t maxWidth) {
    if (f.image == nullptr || !f.image->HasPixels()) return;
    // Vertical lines are left as they are: a column of digits is as broken and
    // as regular as a dashed rule.
    ExtendBrokenLines(f.image, f.horizontal, maxDirty, maxWidth);
}
