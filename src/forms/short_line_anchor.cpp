// Short lines that do not end on lines of the other direction. The sides of
// character boxes end on the box's top and bottom; a straight pen stroke that
// crosses a rule, or stands on it, has a free end, and so has the bar of a
// handprinted T, E or 5 inside a box: no ruling line. The pieces of a dashed rule
// have free ends too, but continue each other.
#include "forms/short_line_anchor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "detect/line_geometry.h"
#include "dirline/black_at.h"

namespace {

// An end lies on a line when it is within this many pixels of it, beyond half
// the two widths.
constexpr double kAnchorSlack = 2.0;

// A corner of a box whose side was not found: ink runs across the line's
// direction from the end for at least this share of the line's length, within
// this many pixels of the end beyond half the line's width.
constexpr double kCornerSideShare = 0.6;
constexpr int32_t kCornerReach = 2;

// Along- and cross-coordinate of (x, y) in the frame of the lines of `set`.
double AlongOf(const CDirLine& set, double x, double y) { return set.direction == 1 ? x : y; }
double CrossOf(const CDirLine& set, double x, double y) { return set.direction == 1 ? y : x; }

// How (x, y) meets the lines of `other`: 0 on none; kAtCorner within the slack of
// one's end (or of a line shorter than twice the corner margin); kInside only
// within a line, away from its ends.
constexpr int32_t kInside = 1;
constexpr int32_t kAtCorner = 2;
// An end of a line lies within this share of the other line's length of its ends.
constexpr double kCornerMargin = 0.15;

int32_t MeetsOtherLine(const CDirLine& other, double x, double y, double width) {
    const double t = AlongOf(other, x, y);
    const double c = CrossOf(other, x, y);
    int32_t meets = 0;
    for (int32_t i = 0; i < other.lineCount && meets != kAtCorner; ++i) {
        const FrameLine& o = other.lines[static_cast<size_t>(i)];
        const double slack = kAnchorSlack + 0.5 * (o.width + width);
        const double a1 = std::min(AlongOf(other, o.x1, o.y1), AlongOf(other, o.x2, o.y2));
        const double a2 = std::max(AlongOf(other, o.x1, o.y1), AlongOf(other, o.x2, o.y2));
        if (t < a1 - slack || t > a2 + slack) continue;
        if (std::fabs(other.CrossAt(o, t) - c) > slack) continue;
        const double margin = slack + kCornerMargin * (a2 - a1);
        meets = t <= a1 + margin || t >= a2 - margin ? kAtCorner : kInside;
    }
    return meets;
}

// 1 when another line of `own` runs on the prolongation of line `k`: the dashes
// of a dashed rule continue each other, a pen stroke stands alone. With `near`
// > 0 the other line must also begin within `near` pixels along: the bars of
// letters written in a row line up too, but far apart.
bool ContinuedByAnother(const CDirLine& own, int32_t k, int32_t near) {
    const FrameLine& v = own.lines[static_cast<size_t>(k)];
    const double v1 = std::min(AlongOf(own, v.x1, v.y1), AlongOf(own, v.x2, v.y2));
    const double v2 = std::max(AlongOf(own, v.x1, v.y1), AlongOf(own, v.x2, v.y2));
    for (int32_t i = 0; i < own.lineCount; ++i) {
        if (i == k) continue;
        const FrameLine& o = own.lines[static_cast<size_t>(i)];
        if (near > 0) {
            const double o1 = std::min(AlongOf(own, o.x1, o.y1), AlongOf(own, o.x2, o.y2));
            const double o2 = std::max(AlongOf(own, o.x1, o.y1), AlongOf(own, o.x2, o.y2));
            if (o1 > v2 + near || o2 < v1 - near) continue;
        }
        const double slack = kAnchorSlack + 0.5 * (o.width + v.width);
        if (std::fabs(own.CrossAt(o, AlongOf(own, v.x1, v.y1)) - CrossOf(own, v.x1, v.y1)) <= slack &&
            std::fabs(own.CrossAt(o, AlongOf(own, v.x2, v.y2)) - CrossOf(own, v.x2, v.y2)) <= slack)
            return true;
    }
    return false;
}

// The sides toward which a stroke leaves the end (x, y) of `line` (of `own`)
// across the direction for at least kCornerSideShare of the line's length: bit 0
// toward smaller, bit 1 toward larger cross-coordinates. The side of a small box
// (a check box) is too short to be found itself.
int32_t SideInkAtEnd(const CRasterImage& page, const CDirLine& own, const FrameLine& line, int32_t x, int32_t y) {
    const bool horizontal = own.direction == 1;
    const int32_t t = horizontal ? x : y;
    const int32_t c = horizontal ? y : x;
    const int32_t length = std::abs(AlongOf(own, line.x2, line.y2) - AlongOf(own, line.x1, line.y1)) + 1;
    const int32_t need = static_cast<int32_t>(std::ceil(kCornerSideShare * length));
    const int32_t half = static_cast<int32_t>(std::ceil(0.5 * line.width));
    const int32_t reach = half + kCornerReach;
    int32_t sides = 0;
    for (int32_t step : {-1, 1}) {
        int32_t rows = 0;
        for (int32_t k = 0; rows < need && k <= need + half; ++k) {
            const int32_t cc = c + step * k;
            bool ink = false;
            for (int32_t d = -reach; d <= reach && !ink; ++d) ink = BlackAt(page, !horizontal, cc, t + d) != 0;
            if (!ink) break;
            ++rows;
        }
        if (rows >= need) sides |= step < 0 ? 1 : 2;
    }
    return sides;
}

// Drops the lines of `own` shorter than `span` whose ends do not both lie on
// lines of `other` and that no line of `own` continues. Decided on the set as
// found, then applied, so that the pieces of one dashed rule keep each other.
// With `page`, an end also counts as anchored where a side of a box leaves it.
void KeepAnchored(CDirLine& own, const CDirLine& other, int32_t span, const CRasterImage* page) {
    std::vector<uint8_t> drop(static_cast<size_t>(std::max(own.lineCount, 0)), 0);
    for (int32_t k = 0; k < own.lineCount; ++k) {
        const FrameLine& v = own.lines[static_cast<size_t>(k)];
        const bool isShort = std::abs(AlongOf(own, v.x2, v.y2) - AlongOf(own, v.x1, v.y1)) < span;
        const int32_t m1 = MeetsOtherLine(other, v.x1, v.y1, v.width);
        const int32_t m2 = MeetsOtherLine(other, v.x2, v.y2, v.width);
        const bool on1 = m1 != 0;
        const bool on2 = m2 != 0;
        bool anchored = on1 && on2;
        // With `page`: a stroke that meets both lines away from their ends runs
        // across a box (the bar of a T from side to side), it is not the box's top.
        if (anchored && page != nullptr && m1 == kInside && m2 == kInside) anchored = false;
        else if (!anchored && page != nullptr) {
            // Both sides of a box leave its top (or bottom) toward the same side; a
            // letter's bar meets strokes going anywhere.
            const int32_t s1 = on1 ? 3 : SideInkAtEnd(*page, own, v, v.x1, v.y1);
            const int32_t s2 = on2 ? 3 : SideInkAtEnd(*page, own, v, v.x2, v.y2);
            anchored = (s1 & s2) != 0;
        }
        drop[static_cast<size_t>(k)] = isShort && !anchored && !ContinuedByAnother(own, k, page != nullptr ? span : 0) ? 1 : 0;
    }
    for (int32_t k = own.lineCount - 1; k >= 0; --k)
        if (drop[static_cast<size_t>(k)] != 0) own.RemoveLine(k);
}

}  // namespace

void KeepAnchoredShortVerticals(FormPage& f, int32_t span) { KeepAnchored(f.vertical, f.horizontal, span, nullptr); }

void KeepAnchoredShortHorizontals(FormPage& f, int32_t span) {
    // Check boxes: their sides are shorter than any vertical line that is sought.
    const CRasterImage* page = f.image != nullptr && f.image->HasPixels() ? f.image : nullptr;
    KeepAnchored(f.horizontal, f.vertical, span, page);
}
