// Speed of line erasure after detection on A4 form pages at 300 dpi (2480 x 3508):
// the detector's EraseLines (planning, band measurement, run painting) with the
// page restored and the erase-once flag reset between iterations, planning alone,
// and as a reference in the same run the morphological line removal (openings
// with long line elements) on the same page.
#include <benchmark/benchmark.h>


#include <cstring>
#include <memory>

#include "detect/frame_detector.h"
#include "fixtures/page_drawing.h"
#include "morph_reference.h"

namespace {

// 0: the ruled form of the sample page; 1: the dense form.
const fixtures::Page& FormPage(int64_t kind) {
    static const fixtures::Page form = fixtures::DrawForm(fixtures::FormLayout{});
    static const fixtures::Page dense = fixtures::DrawDenseForm(2480, 3508, 11);
    return kind == 0 ? form : dense;
}

struct Prepared {
    CRasterImage original;  // the page as detection left it
    CRasterImage work;
    std::unique_ptr<CFrameDetector> detector = std::make_unique<CFrameDetector>();
};

// Detects the page once; erasure then runs on `work`.
Prepared& Prepare(int64_t kind) {
    static Prepared prepared[2];
    Prepared& p = prepared[kind];
    if (!p.work.HasPixels()) {
        (void)p.work.CopyFrom(fixtures::ToRaster(FormPage(kind), 1));
        (void)p.detector->Detect(p.work, 0, 0, p.work.width - 1, p.work.height - 1);
        (void)p.detector->EstimatePageSkew();
        (void)p.original.CopyFrom(p.work);
    }
    return p;
}

void Restore(Prepared& p) {
    std::memcpy(p.work.bits, p.original.bits, static_cast<size_t>(p.work.stride) * p.work.height);
    p.detector->linesErased = 0;
}

void BM_EraseLines(benchmark::State& state) {
    Prepared& p = Prepare(state.range(0));
    CFrameDetector& d = *p.detector;
    Restore(p);
    (void)d.EraseLines();
    if (d.erasedLines == 0) {
        state.SkipWithError("nothing erased");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Restore(p);
        state.ResumeTiming();
        benchmark::DoNotOptimize(d.EraseLines());
    }
    state.counters["lines"] = d.horizontal.lineCount + d.vertical.lineCount;
    state.counters["erased"] = d.erasedLines;
    state.counters["pieces"] = d.pieceCount;
    state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EraseLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BuildErasePieces(benchmark::State& state) {
    Prepared& p = Prepare(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(p.detector->BuildErasePieces(30));
    state.counters["pieces"] = p.detector->pieceCount;
}
BENCHMARK(BM_BuildErasePieces)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reference: the morphological removal on the same page.
void BM_MorphologicalReference(benchmark::State& state) {
    RunMorphologicalReference(state, Prepare(state.range(0)).original);
}
BENCHMARK(BM_MorphologicalReference)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
