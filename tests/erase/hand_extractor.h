// Extractor state built by hand from a drawn page, for testing erasure without
// running detection: one strip tree holding every run of black pixels of every
// scan line, and for each listed line its chain items, candidate and FrameLine.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dirline/dir_line.h"
#include "fixtures/page_drawing.h"

namespace handmade {

// One line: chain items over the along-ranges in `spans` (in order), each walking
// from the run that holds across-coordinate `c` on its first scan line along
// downFirst; the FrameLine gets the end points, angle, width and quality given.
struct Line {
    std::vector<std::pair<int32_t, int32_t>> spans;
    int32_t c;
    double width;
    double quality;
    int32_t x1, y1, x2, y2;
    double angle = 1000.0;  // 1000: LineAngle of the end points
};

// Fills ex (direction 1: horizontal lines, scan lines are columns) from img.
inline void Build(CDirLine& ex, const CRasterImage& img, int32_t direction, const std::vector<Line>& lines) {
    ex.direction = direction;
    auto tree = std::make_unique<CConnTree>();
    tree->direction = direction;
    ASSERT_EQ(tree->Init(0, 0, img.width - 1, img.height - 1), 1);
    const int32_t scanLines = direction != 0 ? img.width : img.height;
    const int32_t across = direction != 0 ? img.height : img.width;
    std::vector<ScanRun> runs;
    for (int32_t t = 0; t < scanLines; ++t) {
        runs.clear();
        for (int32_t c = 0; c < across;) {
            const auto black = [&](int32_t cc) {
                return direction != 0 ? fixtures::BlackAt(img, t, cc) : fixtures::BlackAt(img, cc, t);
            };
            if (!black(c)) {
                ++c;
                continue;
            }
            const int32_t s = c;
            while (c < across && black(c)) ++c;
            runs.push_back({t, s, c - 1, s, c - 1, 0, 0});
        }
        ASSERT_EQ(tree->AddLine(runs.data(), static_cast<int32_t>(runs.size()), t), 0);
    }
    ex.items.clear();
    ex.candidates.clear();
    ex.lines.clear();
    for (const Line& l : lines) {
        const int32_t firstItem = static_cast<int32_t>(ex.items.size());
        for (auto [t0, t1] : l.spans) {
            int32_t r = tree->lineHeads[static_cast<size_t>(t0)];
            while (r >= 0 && !(tree->nodes[static_cast<size_t>(r)].start <= l.c && l.c <= tree->nodes[static_cast<size_t>(r)].end))
                r = NextOnLine(tree->nodes.data(), r);
            ASSERT_GE(r, 0) << "no run at " << t0 << "," << l.c;
            const int32_t first = r;
            int32_t count = 1;
            while (RunLine(tree->nodes[static_cast<size_t>(r)]) < t1) {
                r = tree->nodes[static_cast<size_t>(r)].downFirst;
                ASSERT_GE(r, 0) << "chain broken before " << t1;
                ++count;
            }
            ChainItem it{};
            it.firstRun = first;
            it.lastRun = r;
            it.prevItem = static_cast<int32_t>(ex.items.size()) > firstItem ? static_cast<int32_t>(ex.items.size()) - 1 : -1;
            it.nextItem = -1;
            it.runCount = count;
            it.start = t0;
            it.end = t1;
            it.crossStart = it.crossEnd = l.c;
            it.width = l.width;
            if (it.prevItem >= 0) ex.items.back().nextItem = static_cast<int32_t>(ex.items.size());
            ex.items.push_back(it);
        }
        LineCandidate cand{};
        cand.firstItem = firstItem;
        cand.lastItem = static_cast<int32_t>(ex.items.size()) - 1;
        cand.width = l.width;
        cand.quality = l.quality;
        ex.candidates.push_back(cand);
        FrameLine f{};
        f.candidate = static_cast<int32_t>(ex.candidates.size()) - 1;
        f.x1 = l.x1;
        f.y1 = l.y1;
        f.x2 = l.x2;
        f.y2 = l.y2;
        f.angle = l.angle == 1000.0 ? LineAngle(l.x1, l.y1, l.x2, l.y2) : l.angle;
        f.width = l.width;
        f.quality = l.quality;
        ex.lines.push_back(f);
    }
    ex.itemCount = static_cast<int32_t>(ex.items.size());
    ex.candidateCount = static_cast<int32_t>(ex.candidates.size());
    ex.lineCount = static_cast<int32_t>(ex.lines.size());
    ex.trees.clear();
    ex.trees.push_back(std::move(tree));
    ex.stripCount = 1;
    ex.currentStrip = 0;
    ex.stripItemEnd.assign(100, ex.itemCount);
}

}  // namespace handmade
