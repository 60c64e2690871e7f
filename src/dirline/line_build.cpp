// Line building: every candidate that is thin enough, long enough for its width,
// rates as a straight, well-covered band and does not look like text in the image
// becomes a line. Lines far off the direction are dropped, duplicates fused and
// the set is sorted across the direction.
#include <algorithm>
#include <cmath>
#include <vector>

#include "dirline/black_at.h"
#include "dirline/dir_line.h"

namespace {

// Below 30 degrees in the strip frame the linearity measures count in the quality.
constexpr double kLinearityAngle = 0.5235987755833333;
// Components larger than this along either axis are not characters.
constexpr int32_t kMaxGlyphExtent = 80;
// Items with fewer fit points are not looked up as components.
constexpr int32_t kMinComponentPoints = 10;

}  // namespace

int32_t CDirLine::BuildLines(const CRasterImage& image, int32_t minLength, double minQuality, int32_t maxWidth) {
    if (candidateCount <= 0) return -1;
    if (lineCount == 0 && AllocateLines() != 0) return -1;
    auto fail = [this]() {
        lines.clear();
        lines.shrink_to_fit();
        lineCount = 0;
        return -1;
    };
    const double perWidth = options.minLengthPerWidth > 0 ? options.minLengthPerWidth : kUsualLengthPerWidth;
    // The candidates that only options.minLengthPerWidth lets in (short box
    // sides) join the set after the others are merged, so that none of them
    // lengthens another line (a box side) by a merge with a stroke beyond it.
    std::vector<int32_t> byRatio;
    auto addLine = [this](int32_t i) {
        // The array always has a free slot here; this only matters when an
        // earlier growth of a set that was not empty at the start failed.
        if (GrowLinesIfFull() != 0) return false;
        FrameLine& out = lines[static_cast<size_t>(lineCount)];
        FillLine(out, candidates[static_cast<size_t>(i)]);
        out.candidate = i;
        ++lineCount;
        return GrowLinesIfFull() == 0;
    };
    for (int32_t i = 0; i < candidateCount; ++i) {
        LineCandidate& c = candidates[static_cast<size_t>(i)];
        if (!(c.width < static_cast<double>(maxWidth))) continue;
        if (!((c.end - c.start) > std::max(static_cast<double>(minLength), perWidth * c.width))) continue;
        if (!(RateCandidate(c) > minQuality)) continue;
        if (IsFalseLine(image, c) != 0) continue;
        if (options.glyphSize > 0 && IsGlyphChain(c) != 0) continue;
        if (!((c.end - c.start) > kUsualLengthPerWidth * c.width)) {
            try {
                byRatio.push_back(i);
            } catch (...) {
                return fail();
            }
            continue;
        }
        if (!addLine(i)) return fail();
    }

    // Angle filter: more than 45 degrees off the direction.
    auto dropOffDirection = [this]() {
        int32_t k = 0;
        while (k < lineCount) {
            const double a = lines[static_cast<size_t>(k)].angle;
            const double off = direction == 1 ? std::min(std::fabs(a), std::fabs(a + kPi))
                                              : std::min(std::fabs(a + kHalfPi), std::fabs(a - kHalfPi));
            if (off > kQuarterPi) RemoveLine(k);
            else ++k;
        }
    };
    dropOffDirection();

    MergeOverlapping();
    if (!byRatio.empty()) {
        for (int32_t i : byRatio)
            if (!addLine(i)) return fail();
        dropOffDirection();
    }

    // Selection sort across the direction; only a strictly smaller key replaces
    // the minimum, so among equal keys the first one found wins.
    auto key = [this](int32_t i) {
        const FrameLine& l = lines[static_cast<size_t>(i)];
        return direction == 1 ? l.y1 : l.x1;
    };
    for (int32_t j = 0; j + 1 < lineCount; ++j) {
        int32_t m = j;
        for (int32_t q = j + 1; q < lineCount; ++q)
            if (key(q) < key(m)) m = q;
        if (m != j) std::swap(lines[static_cast<size_t>(j)], lines[static_cast<size_t>(m)]);
    }
    return 0;
}

double CDirLine::RateCandidate(LineCandidate& cand) {
    const int32_t length = cand.end - cand.start + 1;
    const double w = cand.width;
    const int32_t n = cand.pointCount;

    // Coverage along the chain: fit points, and the gaps between items that the
    // strip's ink bridges or that are short.
    int64_t covered = 0;
    int64_t missing = 0;
    int32_t gapCount = 0;
    int64_t weightSum = 0;
    double weightedLinearity = 0.0;
    int32_t item = cand.firstItem;
    for (int32_t steps = 0; IsValidItem(item) && steps < itemCount; ++steps) {
        const ChainItem& it = items[static_cast<size_t>(item)];
        covered += it.pointCount + 2;
        weightSum += it.runCount;
        weightedLinearity += it.runCount * it.linearity;
        if (IsValidItem(it.nextItem)) {
            const ChainItem& next = items[static_cast<size_t>(it.nextItem)];
            const int32_t gap = next.start - it.end - 1;
            int32_t thickness = 0;
            int32_t uncovered = 0;
            if (MeasureItemGap(item, it.nextItem, thickness, uncovered) == 0) {
                ++gapCount;
                if (2 * w > thickness) {
                    missing += uncovered;
                    covered += gap - uncovered;
                } else {
                    missing += gap;
                }
            } else if (2 * w > thickness) {
                covered += gap;
            }
        }
        if (item == cand.lastItem || it.nextItem < 0) break;
        item = it.nextItem;
    }
    double f = 1.0;
    if (gapCount > 0) {
        // A negative radicand only arises from inconsistent chains; it counts as no line.
        const double r = 1.0 - (static_cast<double>(missing) / gapCount) / length;
        f = r > 0.0 ? std::sqrt(r) : 0.0;
    }

    // Linearity of the run centres in axes turned by 45 degrees, over the whole
    // item chain. Each item's runs are read in the tree of its own strip.
    const double meanU = n > 0 ? (cand.sumC + cand.sumT) / n : 0.0;
    const double meanV = n > 0 ? (cand.sumC - cand.sumT) / n : 0.0;
    double shg = 0.0;
    double shh = 0.0;
    double sgg = 0.0;
    item = cand.firstItem;
    for (int32_t steps = 0; IsValidItem(item) && steps < itemCount; ++steps) {
        const ChainItem& it = items[static_cast<size_t>(item)];
        if (const ItemPoints* p = PointsOf(item)) {
            // The same points in the same order, kept when the item was fitted.
            const int32_t* pt = itemPoints.data() + 2 * static_cast<size_t>(p->first);
            for (int32_t k = 0; k < p->count; ++k) {
                const double h = pt[2 * k] - meanU;
                const double g = pt[2 * k + 1] - meanV;
                shg += h * g;
                shh += h * h;
                sgg += g * g;
            }
            item = it.nextItem;
            continue;
        }
        const CConnTree* tree = TreeOfItem(item);
        int32_t run = it.firstRun;
        for (int32_t k = 0; k < it.runCount; ++k) {
            const RunNode* r = NodeOf(tree, run);
            if (r == nullptr) break;
            if (!IsExcluded(*r)) {
                const int32_t m = RunLine(*r);
                const int32_t c = (r->lo + r->hi) / 2;
                const double h = (m + c) - meanU;
                const double g = (c - m) - meanV;
                shg += h * g;
                shh += h * h;
                sgg += g * g;
            }
            if (run == it.lastRun) break;
            run = r->downFirst;
        }
        item = it.nextItem;
    }
    const double norm = std::sqrt(shh * sgg);
    cand.linearity = norm >= 1e-8 ? std::fabs(shg) / norm : 1.0;
    cand.stripAngle = LineAngle(cand.start, cand.crossStart, cand.end, cand.crossEnd);
    if (std::fabs(cand.stripAngle) < kLinearityAngle) {
        const double itemLinearity = weightSum > 0 ? weightedLinearity / static_cast<double>(weightSum) : 0.0;
        cand.quality = itemLinearity * cand.linearity * cand.linearity * f;
    } else {
        cand.quality = f;
    }
    const double e = gapCount == 0 ? 0.25 : (gapCount <= 2 ? 0.333 : 0.5);
    const int64_t span = length - missing;
    // Nothing left to cover, or a negative coverage, rates 0 instead of an
    // infinite or undefined power.
    if (span <= 0 || covered < 0) cand.quality = 0.0;
    else cand.quality = cand.quality * std::pow(static_cast<double>(covered) / static_cast<double>(span), e);
    return cand.quality;
}

int32_t CDirLine::MeasureItemGap(int32_t itemA, int32_t itemB, int32_t& thickness, int32_t& uncovered) {
    if (!IsValidItem(itemA) || !IsValidItem(itemB)) return 0;
    CConnTree* tree = TreeOfItem(itemA);
    // Runs of two strips lie in two trees and are never connected through one.
    if (tree == nullptr || TreeOfItem(itemB) != tree) return 0;
    const ChainItem& a = items[static_cast<size_t>(itemA)];
    const ChainItem& b = items[static_cast<size_t>(itemB)];
    const int32_t from = a.end >= b.start ? a.firstRun : a.lastRun;
    const int32_t to = a.end >= b.start ? b.lastRun : b.firstRun;
    if (NodeOf(tree, from) == nullptr || NodeOf(tree, to) == nullptr) return 0;
    return tree->MeasureGap(from, to, thickness, uncovered);
}

int32_t CDirLine::IsFalseLine(const CRasterImage& image, LineCandidate& cand) {
    const int32_t l0 = direction == 1 ? minHorLength : minVerLength;
    // In 64 bits: a minimum length from the profile may be anywhere in the int32 range.
    if (cand.pointCount > ((5 * int64_t{l0}) / 2) * 2) return 0;
    if (0.9 * (cand.end - cand.start) > cand.pointCount && IsCluttered(image, cand) == 1) return 1;
    int32_t item = cand.firstItem;
    for (int32_t steps = 0; IsValidItem(item) && steps < itemCount; ++steps) {
        const ChainItem& it = items[static_cast<size_t>(item)];
        if (it.pointCount >= kMinComponentPoints) {
            CConnTree* tree = TreeOfItem(item);
            ComponentBox box{};
            if (NodeOf(tree, it.firstRun) == nullptr) return 0;
            // A component wider than a glyph ends the test, so its walk may stop there.
            if (tree->ComponentWithin(box, it.firstRun, kMaxGlyphExtent) != 0) return 0;
            const int32_t a = box.tMax - box.tMin + 1;
            const int32_t b = box.cMax - box.cMin + 1;
            // A compact, well-filled shape: a character touching the line.
            if (15 < a && a < 3 * b && box.pixelCount > 0.15 * a * b) return 1;
        }
        item = it.nextItem;
    }
    return 0;
}

int32_t CDirLine::IsCluttered(const CRasterImage& image, LineCandidate& cand) {
    if (!image.HasPixels() || (image.bitCount != 1 && image.bitCount != 8 && image.bitCount != 24)) return 0;
    const bool horizontal = direction == 1;
    const double w = cand.width;
    const int32_t lim = horizontal ? image.height - 1 : image.width - 1;
    const double dlim = lim;
    int32_t empty = 0;
    int32_t crowded = 0;
    for (int32_t t = cand.start; t <= cand.end; ++t) {
        const int32_t m = std::min(TruncateToInt32(FitCrossAt(cand, t)), lim);
        // Side bands: up to five pixels each, starting five beyond the line's edge.
        int32_t k = 0;
        const int32_t b1From = TruncateToInt32(std::max(m - w - 5, 0.0));
        const int32_t b1To = TruncateToInt32(std::max(m - w - 10, 0.0));
        for (int32_t c = b1From; c > b1To; --c) k += BlackAt(image, horizontal, t, c);
        const int32_t b2From = TruncateToInt32(std::min(m + w + 5, dlim));
        const int32_t b2To = TruncateToInt32(std::min(m + w + 10, dlim));
        for (int32_t c = std::max(b2From, 0); c < b2To; ++c) k += BlackAt(image, horizontal, t, c);
        int32_t j = 0;
        const int32_t coreFrom = TruncateToInt32(std::max(m - (w + 5) / 2, 0.0));
        const int32_t coreTo = TruncateToInt32(std::min(m + (w + 5) / 2, dlim));
        for (int32_t c = coreFrom; c <= coreTo; ++c) j += BlackAt(image, horizontal, t, c);
        if (k == 0 && j == 0) ++empty;
        if (k > 0 && j > 0) ++crowded;
    }
    return 3 * empty + 2 * crowded >= 2 * (cand.end - cand.start) ? 1 : 0;
}
