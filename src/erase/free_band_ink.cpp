// Groups of band cross-sections holding ink that touches nothing beyond the band.
#include "erase/free_band_ink.h"

#include <algorithm>
#include <cmath>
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
    bool InkInside(const CRasterImage& page, int32_t t) const {
        const int32_t a = AxisAt(t);
        for (int32_t c = a - half; c <= a + half; ++c)
            if (Black(page, t, c)) return true;
        return false;
    }
    // Black pixels inside the band at t.
    int32_t InkCount(const CRasterImage& page, int32_t t) const {
        const int32_t a = AxisAt(t);
        int32_t n = 0;
        for (int32_t c = a - half; c <= a + half; ++c) n += Black(page, t, c) ? 1 : 0;
        return n;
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

// Half height of the band of a line `width` pixels wide.
int32_t BandHalf(double width) { return (WholeWidth(width) + 1) / 2 + kBandSlack; }

}  // namespace

double BandInkedShare(const CRasterImage& page, const FrameLine& line, const LinePiece& piece, bool horizontal) {
    if (!page.HasPixels() || page.bitCount != 1) return 1.0;
    const Band band{line, horizontal, BandHalf(line.width)};
    const auto [from, to] = StretchRange(page, piece, horizontal);
    if (to < from) return 1.0;
    int32_t inked = 0;
    for (int32_t t = from; t <= to; ++t) inked += band.InkInside(page, t) ? 1 : 0;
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
