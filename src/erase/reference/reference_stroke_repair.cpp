// Stroke repair a cell at a time: see reference_stroke_repair.h.
#include "erase/reference/reference_stroke_repair.h"

#include <algorithm>
#include <vector>

#include "erase/erase_geometry.h"
#include "erase/stroke_repair_steps.h"
#include "platform/try_alloc.h"

namespace reference {

using stroke_repair::Repair;

void ReadBandCells(const CRasterImage& img, const BandWindow& w, uint8_t* cells) {
    const size_t span = static_cast<size_t>(w.span);
    const size_t stride = static_cast<size_t>(img.stride);
    for (int32_t i = 0; i < w.count; ++i) {
        uint8_t* out = cells + static_cast<size_t>(i) * span;
        std::fill(out, out + span, uint8_t{0});
        int32_t k0 = 0;
        int32_t k1 = 0;
        if (!OnPageCells(img, w, i, k0, k1)) continue;
        const int32_t t = w.t0 + i;
        const int32_t c0 = w.base[static_cast<size_t>(i)];
        if (w.horizontal != 0) {
            const uint8_t* column = img.bits + static_cast<size_t>(t / 8);
            const int32_t shift = 7 - t % 8;
            for (int32_t k = k0; k < k1; ++k)
                out[k] = static_cast<uint8_t>((column[static_cast<size_t>(c0 + k) * stride] >> shift) & 1);
        } else {
            const uint8_t* row = img.bits + static_cast<size_t>(t) * stride;
            for (int32_t k = k0; k < k1; ++k) {
                const int32_t x = c0 + k;
                out[k] = static_cast<uint8_t>((row[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1);
            }
        }
    }
}

bool SnapshotBand(const CDirLine& ex, const CRasterImage& img, int32_t index, int32_t from, int32_t to,
                  BandWindow& window) {
    if (!stroke_repair::SizeBandWindow(ex, img, index, from, to, window)) return false;
    reference::ReadBandCells(img, window, window.before.data());
    return true;
}

namespace {

// The columns erasure cleared and the band, the medians taken afresh for every
// column of the window.
bool FindBand(Repair& r, const std::vector<uint8_t>& after, int32_t limit) {
    const BandWindow& w = r.w;
    for (int32_t i = 0; i < w.count; ++i) {
        int32_t a = -1;
        int32_t b = -1;
        for (int32_t k = 0; k < w.span; ++k) {
            if (r.Before(i, k) && after[r.At(i, k)] == 0) {
                if (a < 0) a = k;
                b = k;
            }
        }
        r.clearedLo[static_cast<size_t>(i)] = a;
        r.clearedHi[static_cast<size_t>(i)] = b;
    }
    std::vector<int32_t> lo;
    std::vector<int32_t> hi;
    if (!stroke_repair::NoteClearedColumns(r, limit, lo, hi)) return false;
    std::vector<int32_t> loHist(static_cast<size_t>(w.span), 0);
    std::vector<int32_t> hiHist(static_cast<size_t>(w.span), 0);
    int32_t n = 0;
    auto add = [&](int32_t i, int32_t d) {
        if (i < 0 || i >= w.count || lo[static_cast<size_t>(i)] < 0) return;
        loHist[static_cast<size_t>(lo[static_cast<size_t>(i)])] += d;
        hiHist[static_cast<size_t>(hi[static_cast<size_t>(i)])] += d;
        n += d;
    };
    constexpr int32_t kReach = stroke_repair::kBandReachAlong;
    for (int32_t i = -kReach; i < kReach && i < w.count; ++i) add(i, 1);
    for (int32_t i = 0; i < w.count; ++i) {
        add(i + kReach, 1);
        add(i - kReach - 1, -1);
        if (n == 0) continue;
        stroke_repair::SetBand(r, i, stroke_repair::HistogramRank(loHist, (n - 1) / 2),
                               stroke_repair::HistogramRank(hiHist, n / 2));
    }
    return true;
}

// Every cleared cell of the columns near the cleared ones is offered for restoring.
bool RestoreOutsideBand(Repair& r, std::vector<uint8_t>& restored) {
    stroke_repair::BandRestorer restorer(r, restored);
    for (int32_t i = restorer.From(); i <= restorer.To(); ++i)
        if (!restorer.SeedCleared(i, 0, r.w.span - 1)) return false;
    if (!restorer.Grow()) return false;
    restorer.DropRidges();
    return true;
}

}  // namespace

int32_t RepairStrokes(CRasterImage& img, const BandWindow& window, double width) {
    if (!stroke_repair::RepairableWindow(img, window)) return 0;
    RepairCells c;
    Repair r{window, c.cur, {}, {}, -1, -1, {}, {}, {}};
    std::vector<uint8_t> after;  // the window as erasure left it
    if (!stroke_repair::PrepareRepair(r, c) || !TryResize(after, r.cur.size())) return -1;
    reference::ReadBandCells(img, window, r.cur.data());
    std::copy(r.cur.begin(), r.cur.end(), after.begin());
    if (!FindBand(r, after, RunLimit(width) + stroke_repair::kCleanExtra)) return 0;
    if (!RestoreOutsideBand(r, c.restored) || !stroke_repair::MarkCrossingStrokes(r, c.keep)) return -1;
    stroke_repair::KeepCrossingInBand(r, c.keep, [](int32_t, int32_t) {});
    // Repair changes cells only in the columns erasure cleared.
    int32_t changed = 0;
    for (int32_t i = r.first; i <= r.last; ++i)
        for (int32_t k = 0; k < window.span; ++k)
            if (r.cur[r.At(i, k)] != after[r.At(i, k)]) {
                stroke_repair::WriteCell(img, r, i, k);
                ++changed;
            }
    return changed;
}

int32_t EraseLinePieceKeepingStrokes(const CDirLine& ex, CRasterImage& img, const LinePiece& piece, int32_t index) {
    int32_t from = 0;
    int32_t to = 0;
    if (img.bitCount != 1 || !stroke_repair::RepairSpan(ex, piece, index, from, to))
        return EraseLinePiece(ex, img, piece, index, 1);
    BandWindow window;
    const bool have = reference::SnapshotBand(ex, img, index, from, to, window);
    (void)EraseLinePiece(ex, img, piece, index, 1);
    if (have) (void)reference::RepairStrokes(img, window, ex.lines[static_cast<size_t>(index)].width);
    return 0;
}

}  // namespace reference
