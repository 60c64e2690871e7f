// The short vertical lines that only ShortLineWidthRatio lets in (from 7 to 10
// widths long). At that ratio the sides of a row of character boxes pass, but so
// do pen strokes and the stem of a letter written along a box side, which joins
// the side into one thicker chain. Such lines stay only as sides of a row of
// boxes on its pitch (BoxPitchBelow), no wider than the row's other sides; one
// with a free end goes before the cross-direction cleanup could join it to a
// side (a pen stroke beyond the row's rule).
#include "forms/ratio_side_rows.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "forms/horizontal_at.h"

namespace {

// A side wider than this many times the median width of its row's sides holds a
// letter's stem.
constexpr double kMaxRowWidthShare = 1.3;
// Two sides belong to one row when their rows overlap for this share of the
// shorter one.
constexpr double kSameRowOverlap = 0.8;

int32_t Top(const FrameLine& l) { return std::min(l.y1, l.y2); }
int32_t Bottom(const FrameLine& l) { return std::max(l.y1, l.y2); }

// True when line `l` of `set` failed the usual length per width.
bool OnlyByRatio(const CDirLine& set, const FrameLine& l) {
    if (l.candidate < 0 || l.candidate >= set.candidateCount) return false;
    const LineCandidate& c = set.candidates[static_cast<size_t>(l.candidate)];
    return !((c.end - c.start) > kUsualLengthPerWidth * c.width);
}

bool SameRow(const FrameLine& a, const FrameLine& b) {
    const int32_t overlap = std::min(Bottom(a), Bottom(b)) - std::max(Top(a), Top(b));
    const int32_t shorter = std::min(Bottom(a) - Top(a), Bottom(b) - Top(b));
    return overlap >= kSameRowOverlap * shorter;
}

}  // namespace

void DropFreeRatioLines(FormPage& f) {
    CDirLine& horizontal = f.horizontal;
    CDirLine& vertical = f.vertical;
    for (int32_t k = vertical.lineCount - 1; k >= 0; --k) {
        const FrameLine& v = vertical.lines[static_cast<size_t>(k)];
        if (!OnlyByRatio(vertical, v)) continue;
        if (HorizontalAt(horizontal, v.x1, v.y1, v.width) < 0 || HorizontalAt(horizontal, v.x2, v.y2, v.width) < 0)
            vertical.RemoveLine(k);
    }
}

void KeepRatioLinesOnBoxRows(FormPage& f) {
    CDirLine& vertical = f.vertical;
    auto isBoxRowSide = [&](const FrameLine& l) { return f.tags.Of(vertical.direction, l).boxRowSide != 0; };
    std::vector<uint8_t> drop(static_cast<size_t>(std::max(vertical.lineCount, 0)), 0);
    for (int32_t k = 0; k < vertical.lineCount; ++k) {
        const FrameLine& v = vertical.lines[static_cast<size_t>(k)];
        if (!OnlyByRatio(vertical, v)) continue;
        if (!isBoxRowSide(v)) {
            drop[static_cast<size_t>(k)] = 1;
            continue;
        }
        std::vector<double> widths;
        for (int32_t i = 0; i < vertical.lineCount; ++i) {
            const FrameLine& o = vertical.lines[static_cast<size_t>(i)];
            if (isBoxRowSide(o) && SameRow(v, o)) widths.push_back(o.width);
        }
        const auto mid = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2);
        std::nth_element(widths.begin(), mid, widths.end());
        if (v.width > kMaxRowWidthShare * *mid) drop[static_cast<size_t>(k)] = 1;
    }
    for (int32_t k = vertical.lineCount - 1; k >= 0; --k)
        if (drop[static_cast<size_t>(k)] != 0) vertical.RemoveLine(k);
}
