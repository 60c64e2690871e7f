// Groups of band cross-sections holding ink that touches nothing beyond the band.
#include "erase/free_band_ink.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "image/bit_pixels.h"

namespace {

// Pixels of band beyond the line's half width, on each side of its axis.
constexpr int32_t kBandSlack = 1;
// A cross-section holding more ink than the rule's width plus this is no rule's.
constexpr int32_t kThicknessSlack = 1;

// Geometry of the band in the line's own frame: t runs along the line, c across.
struct Band {
    const FrameLine& line;
    bool horizontal;
    int32_t half;

    // Axis position across the line at t (its fit followed through the end points).
    int32_t AxisAt(int32_t t) const {
        const int32_t t1 = horizontal ? line.x1 : line.y1;
        const int32_t t2 = horizontal ? line.x2 : line.y2;
        const int32_t c1 = horizontal ? line.y1 : line.x1;
        const int32_t c2 = horizontal ? line.y2 : line.x2;
        if (t2 == t1) return c1;
        const double f = static_cast<double>(t - t1) / static_cast<double>(t2 - t1);
        return TruncateToInt32(std::floor(c1 + f * (c2 - c1) + 0.5));
    }
    bool Black(const CRasterImage& page, int32_t t, int32_t c) const {
        return horizontal ? BitBlackAt(page, t, c) : BitBlackAt(page, c, t);
    }
    void Clear(CRasterImage& page, int32_t t, int32_t c) const {
        if (horizontal)
            SetBitAt(page, t, c, false);
        else
            SetBitAt(page, c, t, false);
    }
    // Black pixels at t from c0 to c1 across, those off the page white; with
    // `stopAtInk`, 1 at the first one. Bounds are tested once for the cross-section.
    int32_t BlackAcross(const CRasterImage& page, int32_t t, int64_t c0, int64_t c1, bool stopAtInk) const {
        const int32_t scanLines = horizontal ? page.width : page.height;
        const int32_t across = horizontal ? page.height : page.width;
        if (t < 0 || t >= scanLines) return 0;
        const int32_t lo = static_cast<int32_t>(std::max<int64_t>(c0, 0));
        const int32_t hi = static_cast<int32_t>(std::min<int64_t>(c1, int64_t{across} - 1));
        const size_t stride = static_cast<size_t>(page.stride);
        int32_t n = 0;
        if (horizontal) {
            // Down page column t: one bit of the same byte of each row.
            const uint8_t* column = page.bits + static_cast<size_t>(t / 8);
            const uint8_t bit = static_cast<uint8_t>(0x80u >> (t % 8));
            for (int32_t c = lo; c <= hi; ++c) {
                if ((column[static_cast<size_t>(c) * stride] & bit) == 0) continue;
                if (stopAtInk) return 1;
                ++n;
            }
        } else {
            const uint8_t* row = page.bits + static_cast<size_t>(t) * stride;
            for (int32_t c = lo; c <= hi; ++c) {
                if (((row[static_cast<size_t>(c / 8)] >> (7 - c % 8)) & 1) == 0) continue;
                if (stopAtInk) return 1;
                ++n;
            }
        }
        return n;
    }
    bool InkInside(const CRasterImage& page, int32_t t) const {
        const int64_t a = AxisAt(t);
        return BlackAcross(page, t, a - half, a + half, true) != 0;
    }
    // Black pixels inside the band at t.
    int32_t InkCount(const CRasterImage& page, int32_t t) const {
        const int64_t a = AxisAt(t);
        return BlackAcross(page, t, a - half, a + half, false);
    }
    // Ink on the first pixel beyond either band edge at t.
    bool InkJustOutside(const CRasterImage& page, int32_t t) const {
        const int32_t a = AxisAt(t);
        return Black(page, t, a - half - 1) || Black(page, t, a + half + 1);
    }
};

// First and last cross-section of the stretch on the page (last < first: none).
std::pair<int32_t, int32_t> StretchRange(const CRasterImage& page, const LinePiece& piece, bool horizontal) {
    const int32_t limit = horizontal ? page.width : page.height;
    const int32_t a = horizontal ? piece.from.x : piece.from.y;
    const int32_t b = horizontal ? piece.to.x : piece.to.y;
    return {std::max(0, std::min(a, b)), std::min(limit - 1, std::max(a, b))};
}

// The line's width in whole pixels, 1 .. 64 (a width that is no number counts as 1).
int32_t WholeWidth(double width) {
    const double w = std::isfinite(width) ? std::clamp(width, 1.0, 64.0) : 1.0;
    return TruncateToInt32(std::ceil(w));
}

// Of the page columns t0 .. t1 (on the page, in one byte column), those holding
// ink on rows c0 .. c1 (clamped to the page).
int32_t InkedInByte(const CRasterImage& page, int32_t t0, int32_t t1, int64_t c0, int64_t c1) {
    const int64_t lo = std::max<int64_t>(c0, 0);
    const int64_t hi = std::min<int64_t>(c1, int64_t{page.height} - 1);
    const uint8_t* column = page.bits + static_cast<size_t>(t0 / 8);
    const size_t stride = static_cast<size_t>(page.stride);
    uint32_t any = 0;
    for (int64_t y = lo; y <= hi; ++y) any |= column[static_cast<size_t>(y) * stride];
    const uint32_t mask = (0xFFu >> (t0 % 8)) & (0xFFu << (7 - t1 % 8));
    return __builtin_popcount(any & mask);
}

// Half height of the band of a line `width` pixels wide.
int32_t BandHalf(double width) { return (WholeWidth(width) + 1) / 2 + kBandSlack; }

}  // namespace

double BandInkedShare(const CRasterImage& page, const FrameLine& line, const LinePiece& piece, bool horizontal) {
    if (!page.HasPixels() || page.bitCount != 1) return 1.0;
    const Band band{line, horizontal, BandHalf(line.width)};
    const auto [from, to] = StretchRange(page, piece, horizontal);
    if (to < from) return 1.0;
    int32_t inked = 0;
    int32_t t = from;
    while (t <= to) {
        // The cross-sections of a horizontal rule in one byte column share their
        // band when its axis is the same at the first and the last (the axis
        // moves monotonically along the line): one OR down the band's rows then
        // tells all of them.
        const int32_t last = std::min(to, t | 7);
        if (horizontal && last > t) {
            const int32_t a = band.AxisAt(t);
            if (band.AxisAt(last) == a) {
                inked += InkedInByte(page, t, last, int64_t{a} - band.half, int64_t{a} + band.half);
                t = last + 1;
                continue;
            }
        }
        inked += band.InkInside(page, t) ? 1 : 0;
        ++t;
    }
    return static_cast<double>(inked) / static_cast<double>(to - from + 1);
}

int64_t ClearFreeBandInk(CRasterImage& page, const FrameLine& line, const LinePiece& piece, bool horizontal) {
    if (!page.HasPixels() || page.bitCount != 1) return 0;
    const Band band{line, horizontal, BandHalf(line.width)};
    const auto [from, to] = StretchRange(page, piece, horizontal);
    const int32_t thickest = WholeWidth(line.width) + kThicknessSlack;
    int64_t cleared = 0;
    int32_t t = from;
    while (t <= to) {
        if (!band.InkInside(page, t)) {
            ++t;
            continue;
        }
        // A group of neighbouring inked cross-sections: free when nothing beyond
        // the band touches it, on its own cross-sections or one step beyond them
        // (a slanted stroke leaves the band beside the cross-section it enters).
        int32_t end = t;
        while (end + 1 <= to && band.InkInside(page, end + 1)) ++end;
        bool touches = false;
        for (int32_t u = t - 1; u <= end + 1 && !touches; ++u) touches = band.InkJustOutside(page, u);
        // Ink thicker than the rule across the band is a stroke lying along it.
        for (int32_t u = t; u <= end && !touches; ++u) touches = band.InkCount(page, u) > thickest;
        if (!touches) {
            for (int32_t u = t; u <= end; ++u) {
                const int32_t a = band.AxisAt(u);
                for (int32_t c = a - band.half; c <= a + band.half; ++c)
                    if (band.Black(page, u, c)) {
                        band.Clear(page, u, c);
                        ++cleared;
                    }
            }
        }
        t = end + 1;
    }
    return cleared;
}
