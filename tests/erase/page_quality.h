// What an erasure did to a drawn page, counted against the drawing's own labels:
// ruling-line pixels cleared and other ink kept, split by where the pixels lie
// (clean stretches of line, line next to other ink, crossings of two rules, ink
// next to a line or well away from every line).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/page_drawing.h"

namespace quality {

// Ink within this many pixels (in x and in y) of the other kind counts as near it.
constexpr int32_t kNear = 6;
// A line pixel lies on a crossing of two rules when the line ink through it runs
// at least this far both along its row and along its column.
constexpr int32_t kCrossingRun = 30;

struct Share {
    int64_t total = 0;
    int64_t hit = 0;  // cleared for line ink, kept for other ink
    double Percent() const { return total == 0 ? 100.0 : 100.0 * static_cast<double>(hit) / static_cast<double>(total); }
};

struct Report {
    Share line;          // every ruling-line pixel: cleared
    Share lineClean;     // line pixels away from other ink and crossings: cleared
    Share lineNearInk;   // line pixels with other ink within kNear: cleared
    Share lineCrossing;  // line pixels where two rules cross: cleared
    Share text;          // every other ink pixel: kept
    Share textNearLine;  // other ink within kNear of a line pixel: kept
    Share textAway;      // other ink farther from every line pixel: kept
    int64_t newBlack = 0;  // white pixels of `before` that are black afterwards

    std::string Describe() const {
        char buf[512];
        std::snprintf(buf, sizeof buf,
                      "line cleared %.2f%% (clean %.2f%%, near ink %.2f%%, crossings %.2f%%); "
                      "ink kept %.2f%% (near lines %.2f%%, away %.2f%%); new black %lld",
                      line.Percent(), lineClean.Percent(), lineNearInk.Percent(), lineCrossing.Percent(),
                      text.Percent(), textNearLine.Percent(), textAway.Percent(), static_cast<long long>(newBlack));
        return buf;
    }
};

// Mask of the pixels within r (in x and in y) of a pixel of label l.
inline std::vector<uint8_t> NearMask(const fixtures::Page& p, fixtures::Label l, int32_t r) {
    const int32_t w = p.width, h = p.height;
    std::vector<uint8_t> rowPass(static_cast<size_t>(w) * h, 0), out(static_cast<size_t>(w) * h, 0);
    for (int32_t y = 0; y < h; ++y) {
        int32_t last = -1000000;  // last x with label l
        for (int32_t x = 0; x < w + r; ++x) {
            if (x < w && p.label[static_cast<size_t>(y) * w + x] == l) last = x;
            const int32_t t = x - r;  // pixel whose window ends at x
            if (t >= 0 && t < w && last >= t - r) rowPass[static_cast<size_t>(y) * w + t] = 1;
        }
    }
    for (int32_t x = 0; x < w; ++x) {
        int32_t last = -1000000;
        for (int32_t y = 0; y < h + r; ++y) {
            if (y < h && rowPass[static_cast<size_t>(y) * w + x]) last = y;
            const int32_t t = y - r;
            if (t >= 0 && t < h && last >= t - r) out[static_cast<size_t>(t) * w + x] = 1;
        }
    }
    return out;
}

// Length of the run of line ink through each line pixel along rows (horizontal)
// or columns.
inline std::vector<int32_t> LineRuns(const fixtures::Page& p, bool horizontal) {
    const int32_t w = p.width, h = p.height;
    std::vector<int32_t> len(static_cast<size_t>(w) * h, 0);
    const int32_t outer = horizontal ? h : w, inner = horizontal ? w : h;
    for (int32_t o = 0; o < outer; ++o) {
        int32_t i = 0;
        while (i < inner) {
            const auto idx = [&](int32_t k) { return horizontal ? static_cast<size_t>(o) * w + k : static_cast<size_t>(k) * w + o; };
            if (p.label[idx(i)] != fixtures::kLineInk) {
                ++i;
                continue;
            }
            int32_t j = i;
            while (j < inner && p.label[idx(j)] == fixtures::kLineInk) ++j;
            for (int32_t k = i; k < j; ++k) len[idx(k)] = j - i;
            i = j;
        }
    }
    return len;
}

// Counts the page `after` (1 bit) against drawing p, over rows y0 .. y1. Only
// pixels black in `before` (the page erasure started from) take part, so
// binarization losses do not count against erasure; newBlack counts pixels that
// are black after but were white before.
inline Report Measure(const fixtures::Page& p, const CRasterImage& before, const CRasterImage& after, int32_t y0 = 0,
                      int32_t y1 = -1) {
    if (y1 < 0) y1 = p.height - 1;
    const std::vector<uint8_t> nearText = NearMask(p, fixtures::kTextInk, kNear);
    const std::vector<uint8_t> nearLine = NearMask(p, fixtures::kLineInk, kNear);
    const std::vector<int32_t> hRun = LineRuns(p, true);
    const std::vector<int32_t> vRun = LineRuns(p, false);
    Report r;
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = 0; x < p.width; ++x) {
            const size_t i = static_cast<size_t>(y) * p.width + x;
            const int32_t black = fixtures::BlackAt(after, x, y);
            if (!fixtures::BlackAt(before, x, y)) {
                r.newBlack += black;
                continue;
            }
            const uint8_t l = p.label[i];
            if (l == fixtures::kLineInk) {
                const int64_t cleared = black ? 0 : 1;
                r.line.total++;
                r.line.hit += cleared;
                Share& s = (hRun[i] >= kCrossingRun && vRun[i] >= kCrossingRun) ? r.lineCrossing
                           : nearText[i]                                       ? r.lineNearInk
                                                                               : r.lineClean;
                s.total++;
                s.hit += cleared;
            } else if (l == fixtures::kTextInk) {
                const int64_t kept = black ? 1 : 0;
                r.text.total++;
                r.text.hit += kept;
                Share& s = nearLine[i] ? r.textNearLine : r.textAway;
                s.total++;
                s.hit += kept;
            }
        }
    }
    return r;
}

}  // namespace quality
