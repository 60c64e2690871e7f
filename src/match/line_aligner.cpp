// Reference-corner search and the integer point and line distances.
#include "match/line_aligner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/try_alloc.h"

namespace {

constexpr int64_t kMaxDiff = std::numeric_limits<int32_t>::max();
// Quality a line needs to take part in the corner search.
constexpr double kReferenceQuality = 0.9;
// A vertical line begins on a horizontal one (and the reverse) when its end lies
// closer than this.
constexpr int32_t kCornerTolerance = 20;
constexpr int64_t kCornerToleranceSquared = int64_t{kCornerTolerance} * kCornerTolerance;
// Lines needed at a corner.
constexpr int32_t kCornerLines = 2;
// Line sets up to this size are searched without allocating.
constexpr int32_t kLocalLines = 64;

int64_t ClampDiff(int64_t d) { return std::clamp(d, -kMaxDiff, kMaxDiff); }

int32_t SaturatedTrunc(double v) {
    // v is never negative here; NaN cannot arise from finite integer inputs.
    return v >= 2147483647.0 ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(v);
}

int32_t SaturatedAbs(int64_t v) {
    const int64_t a = v < 0 ? -v : v;
    return a > kMaxDiff ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(a);
}

int32_t LineLength(const AlignedLine& l) { return l.len; }
int32_t LineLength(const FrameLine& l) { return TruncatedDistance(l.x1, l.y1, l.x2, l.y2); }
int32_t LineLength(const TemplateLine& l) { return TruncatedDistance(l.x1, l.y1, l.x2, l.y2); }

int32_t ToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), kMaxDiff));
}

template <class Line>
bool FindCorner(const Line* hs, int32_t nh, const Line* vs, int32_t nv, ReferencePoint& out) {
    if (hs == nullptr || nh < 0) {
        nh = 0;
    }
    if (vs == nullptr || nv < 0) {
        nv = 0;
    }
    if (nh == 0 || nv == 0) {
        return false;  // a corner needs lines of both directions
    }
    // Lengths once per line; the sets hold at most a few hundred lines.
    int32_t maxH = 0;
    for (int32_t i = 0; i < nh; ++i) {
        maxH = std::max(maxH, LineLength(hs[i]));
    }
    int32_t maxV = 0;
    for (int32_t i = 0; i < nv; ++i) {
        maxV = std::max(maxV, LineLength(vs[i]));
    }

    // The lines that may begin at a corner: long (half the longest) and good.
    // A corner needs two of each direction, so fewer than two of either fail.
    const auto collect = [](const Line* lines, int32_t n, int32_t minLength, int32_t* out) {
        int32_t k = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (LineLength(lines[i]) >= minLength && lines[i].quality >= kReferenceQuality) {
                out[k++] = i;
            }
        }
        return k;
    };
    std::vector<int32_t> scratch;
    int32_t local[2 * kLocalLines];
    int32_t* longH = local;
    int32_t* longV = local + kLocalLines;
    if (nh > kLocalLines || nv > kLocalLines) {
        if (!TryResize(scratch, static_cast<std::size_t>(nh) + static_cast<std::size_t>(nv))) {
            return false;
        }
        longH = scratch.data();
        longV = scratch.data() + nh;
    }
    const int32_t nLongH = collect(hs, nh, maxH / 2, longH);
    const int32_t nLongV = collect(vs, nv, maxV / 2, longV);

    bool rowFound = false;
    int32_t row = 0;
    for (int32_t i = 0; i < nh && !rowFound && nLongV >= kCornerLines; ++i) {
        const Line& h = hs[i];
        if (!(LineLength(h) >= maxH / 4 && h.quality >= kReferenceQuality)) {
            continue;
        }
        int32_t count = 0;
        for (int32_t k = 0; k < nLongV && count < kCornerLines; ++k) {
            const Line& v = vs[longV[k]];
            if (PointLineDistance(h.x1, h.y1, h.x2, h.y2, v.x1, v.y1) < kCornerTolerance) {
                ++count;
            }
        }
        if (count >= kCornerLines) {
            rowFound = true;
            row = ToInt32(std::min<int64_t>(h.y1, h.y2));
        }
    }

    // The column test looks at end point 1 of the long horizontals; sorted by its
    // column, only those within 20 columns of an end of v can pass it.
    std::sort(longH, longH + nLongH, [hs](int32_t a, int32_t b) { return hs[a].x1 < hs[b].x1; });
    const auto firstAtOrAfter = [&](int64_t x) {
        return std::lower_bound(longH, longH + nLongH, x, [hs](int32_t a, int64_t k) { return hs[a].x1 < k; });
    };
    bool columnFound = false;
    int32_t column = 0;
    for (int32_t i = 0; i < nv && rowFound && !columnFound && nLongH >= kCornerLines; ++i) {
        const Line& v = vs[i];
        if (!(LineLength(v) >= maxV / 4 && v.quality >= kReferenceQuality)) {
            continue;
        }
        // Column windows around both ends; merged when they overlap, so that no
        // horizontal line is counted twice.
        int64_t lo1 = std::min<int64_t>(v.x1, v.x2) - (kCornerTolerance - 1);
        int64_t hi1 = std::min<int64_t>(v.x1, v.x2) + kCornerTolerance;
        int64_t lo2 = std::max<int64_t>(v.x1, v.x2) - (kCornerTolerance - 1);
        int64_t hi2 = std::max<int64_t>(v.x1, v.x2) + kCornerTolerance;
        if (lo2 <= hi1) {
            hi1 = hi2;
            lo2 = hi2;  // second window empty
        }
        int32_t count = 0;
        for (const auto& [lo, hi] : {std::make_pair(lo1, hi1), std::make_pair(lo2, hi2)}) {
            for (const int32_t* k = firstAtOrAfter(lo); k != longH + nLongH && hs[*k].x1 < hi && count < kCornerLines;
                 ++k) {
                const Line& h = hs[*k];
                // TruncatedDistance < 20 exactly when the squared distance is below 400.
                if (SquaredDistance(v.x1, v.y1, h.x1, h.y1) < kCornerToleranceSquared ||
                    SquaredDistance(v.x2, v.y2, h.x1, h.y1) < kCornerToleranceSquared) {
                    ++count;
                }
            }
        }
        if (count >= kCornerLines) {
            columnFound = true;
            column = ToInt32(std::min<int64_t>(v.x1, v.x2));
        }
    }

    if (!rowFound || !columnFound) {
        return false;
    }
    out.column = column;
    out.row = row;
    return true;
}

}  // namespace

int64_t SquaredDistance(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    const int64_t dx = ClampDiff(ax - bx);
    const int64_t dy = ClampDiff(ay - by);
    return dx * dx + dy * dy;  // below 2^63 after the clamp
}

int32_t TruncatedDistance(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    return SaturatedTrunc(std::sqrt(static_cast<double>(SquaredDistance(ax, ay, bx, by))));
}

int32_t PointLineDistance(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py) {
    const int64_t dx = bx - ax;
    const int64_t dy = by - ay;
    const int64_t ex = px - ax;
    const int64_t ey = py - ay;
    if (dx == 0) {
        return SaturatedAbs(ex);
    }
    if (dy == 0) {
        return SaturatedAbs(ey);
    }
    const auto fits = [](int64_t d) { return d >= -kMaxDiff && d <= kMaxDiff; };
    if (fits(dx) && fits(dy) && fits(ex) && fits(ey)) {
        // Each product stays below 2^62, so the integer arithmetic cannot overflow.
        const int64_t cross = dx * ey - dy * ex;
        const int64_t norm = dx * dx + dy * dy;
        const double magnitude = static_cast<double>(cross < 0 ? -cross : cross);
        return SaturatedTrunc(magnitude / std::sqrt(static_cast<double>(norm)));
    }
    // Only coordinates far outside any page get here; doubles keep it finite.
    const double fx = static_cast<double>(dx);
    const double fy = static_cast<double>(dy);
    const double cross = fx * static_cast<double>(ey) - fy * static_cast<double>(ex);
    return SaturatedTrunc(std::fabs(cross) / std::sqrt(fx * fx + fy * fy));
}

AlignedLine MakeAlignedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double quality) {
    return AlignedLine{x1, y1, x2, y2, quality, TruncatedDistance(x1, y1, x2, y2)};
}

bool CLineAligner::FindReferencePoint(const AlignedLine* horizontal, int32_t horizontalCount,
                                      const AlignedLine* vertical, int32_t verticalCount,
                                      ReferencePoint& out) const {
    return FindCorner(horizontal, horizontalCount, vertical, verticalCount, out);
}

bool CLineAligner::FindReferencePoint(const FrameLine* horizontal, int32_t horizontalCount,
                                      const FrameLine* vertical, int32_t verticalCount,
                                      ReferencePoint& out) const {
    return FindCorner(horizontal, horizontalCount, vertical, verticalCount, out);
}

bool CLineAligner::FindReferencePoint(const TemplateLine* horizontal, int32_t horizontalCount,
                                      const TemplateLine* vertical, int32_t verticalCount,
                                      ReferencePoint& out) const {
    return FindCorner(horizontal, horizontalCount, vertical, verticalCount, out);
}
