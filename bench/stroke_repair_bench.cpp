// Speed of erasure that keeps the strokes on the rules, on A4 form pages at 300
// dpi (2480 x 3508): every found line erased whole, one after the other, with the
// page restored between iterations. In the same run: the plain erasure of the
// same lines (what the repair adds to), the repair with its word-wise reading
// and scans, and the repair reading and scanning a cell at a time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "detect/frame_detector.h"
#include "erase/erase_geometry.h"
#include "erase/reference/reference_stroke_repair.h"
#include "erase/stroke_repair.h"
#include "fixtures/page_drawing.h"

namespace {

struct Prepared {
    CRasterImage original;  // the page as detection left it
    CRasterImage work;
    std::unique_ptr<CFrameDetector> detector = std::make_unique<CFrameDetector>();
};

// Detects the page once: 0 the ruled form of the sample page, 1 the dense form.
Prepared& Prepare(int64_t kind) {
    static Prepared prepared[2];
    Prepared& p = prepared[kind];
    if (!p.work.HasPixels()) {
        const fixtures::Page page =
            kind == 0 ? fixtures::DrawForm(fixtures::FormLayout{}) : fixtures::DrawDenseForm(2480, 3508, 11);
        (void)p.work.CopyFrom(fixtures::ToRaster(page, 1));
        (void)p.detector->Detect(p.work, 0, 0, p.work.width - 1, p.work.height - 1);
        (void)p.original.CopyFrom(p.work);
    }
    return p;
}

// Erases every line of the page: 0 plainly, 1 keeping strokes, 2 keeping strokes
// with the cell-by-cell reference. Returns the number of lines.
int32_t EraseAll(Prepared& p, int64_t how) {
    int32_t lines = 0;
    const CFrameDetector& d = *p.detector;
    for (const CDirLine* ex : {&d.horizontal, &d.vertical}) {
        const int32_t offset = ex == &d.horizontal ? 0 : d.horizontal.lineCount;
        for (int32_t i = 0; i < ex->lineCount; ++i) {
            const FrameLine& l = ex->lines[static_cast<size_t>(i)];
            const LinePiece piece{offset + i, {l.x1, l.y1}, {l.x2, l.y2}};
            if (how == 0)
                (void)EraseLinePiece(*ex, p.work, piece, i, 1);
            else if (how == 1)
                (void)EraseLinePieceKeepingStrokes(*ex, p.work, piece, i);
            else
                (void)reference::EraseLinePieceKeepingStrokes(*ex, p.work, piece, i);
            ++lines;
        }
    }
    return lines;
}

void BM_EraseKeepingStrokes(benchmark::State& state) {
    Prepared& p = Prepare(state.range(0));
    int32_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(p.work.bits, p.original.bits, static_cast<size_t>(p.work.stride) * p.work.height);
        state.ResumeTiming();
        lines = EraseAll(p, state.range(1));
        benchmark::ClobberMemory();
    }
    state.counters["lines"] = lines;
}
BENCHMARK(BM_EraseKeepingStrokes)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"page", "repair"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
