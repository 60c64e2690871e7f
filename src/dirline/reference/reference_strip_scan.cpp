// The strip scan one pixel at a time: see reference_strip_scan.h.
#include "dirline/reference/reference_strip_scan.h"

#include <cstddef>

#include "dirline/run_finders.h"

namespace reference {

namespace {

bool BlackAt(const CRasterImage& img, int32_t x, int32_t y) {
    if (!img.HasPixels() || x < 0 || y < 0 || x >= img.width || y >= img.height) return false;
    return ((img.rows[y][x >> 3] >> (7 - (x & 7))) & 1) != 0;
}

}  // namespace

std::vector<ScanRun> RowRuns(const CRasterImage& img, int32_t y, int32_t x0, int32_t x1) {
    std::vector<ScanRun> out;
    bool open = false;
    for (int32_t x = x0; x <= x1; ++x) {
        const bool black = BlackAt(img, x, y);
        if (black && !open) {
            out.push_back(ScanRun{0, x, 0, x, 0, 255, 0});
            open = true;
        } else if (!black && open) {
            out.back().end = out.back().hi = x - 1;
            open = false;
        }
    }
    if (open) out.back().end = out.back().hi = x1;
    return out;
}

bool ScanStrip(CRasterImage& img, int32_t direction, bool rls, int32_t l, int32_t t, int32_t r, int32_t b,
               CConnTree& tree) {
    tree.direction = direction;
    if (tree.Init(l, t, r, b) != 1) return false;
    std::vector<ScanRun> runs(2 * 1000);
    const bool columns = direction == 1;
    for (int32_t s = columns ? l : t; s <= (columns ? r : b); ++s) {
        int32_t n = 0;
        if (columns) {
            n = FindColumnRuns(img.bits, img.stride, s, t, b, runs.data());
            if (rls) BridgeColumnRuns(img, s, runs.data(), n);
        } else {
            for (int32_t x = l; x <= r; ++x) {
                const bool black = BlackAt(img, x, s);
                const bool before = x > l && BlackAt(img, x - 1, s);
                if (black && !before) runs[static_cast<size_t>(n)] = ScanRun{0, x, x, x, x, 255, 0};
                if (black) runs[static_cast<size_t>(n)].end = runs[static_cast<size_t>(n)].hi = x;
                if (black && (x == r || !BlackAt(img, x + 1, s))) ++n;
            }
            if (rls) BridgeRowRuns(runs.data(), n);
        }
        const int32_t lastC = columns ? img.height - 1 : img.width - 1;
        for (int32_t i = 0; i < n; ++i) {
            ScanRun& run = runs[static_cast<size_t>(i)];
            run.line = s;
            auto black = [&](int32_t c) { return BlackAt(img, columns ? s : c, columns ? c : s); };
            if (run.end == (columns ? b : r) && run.end != lastC)
                while (run.end < lastC && black(run.end + 1)) ++run.end;
            if (run.start == (columns ? t : l) && run.start > 0)
                while (run.start > 0 && black(run.start - 1)) --run.start;
        }
        if (tree.AddLine(runs.data(), n, s) != 0) return false;
    }
    return true;
}

}  // namespace reference
