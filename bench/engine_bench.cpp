// End-to-end speed of the library on an A4 form page at 300 dpi (2480 x 3508),
// through the engine as a host drives it: DetectFrame for 8-bit and 1-bit pages,
// EraseLine after DetectFrame, and, as a reference in the same run, the classic
// morphological line removal (openings with long line elements) on the same page.
#include <benchmark/benchmark.h>


#include <cstring>
#include <vector>

#include "engine/line_engine.h"
#include "fixtures/page_drawing.h"
#include "morph_reference.h"

namespace {

const fixtures::Page& FormPage() {
    static const fixtures::Page page = fixtures::DrawDenseForm(2480, 3508, 11);
    return page;
}

const CRasterImage& PageOfDepth(int32_t bpp) {
    static const CRasterImage one = fixtures::ToRaster(FormPage(), 1);
    static const CRasterImage eight = fixtures::ToRaster(FormPage(), 8, 30, 225, 12, 3);
    return bpp == 1 ? one : eight;
}

// An engine with an empty template store, ready for pages.
CLineEngine& ReadyEngine() {
    static CLineEngine engine;
    static const bool loaded = engine.LoadLineTemplate("/dev/null") == 1;
    (void)loaded;
    return engine;
}

void BM_DetectFrame(benchmark::State& state) {
    const int32_t bpp = static_cast<int32_t>(state.range(0));
    const CRasterImage& page = PageOfDepth(bpp);
    CLineEngine& engine = ReadyEngine();
    for (auto _ : state) {
        const int32_t ok = engine.DetectFrame(page.rows, page.width, page.height, bpp, 0, 0, page.width - 1,
                                              page.height - 1);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["horizontal"] = engine.detector->horizontal.lineCount;
    state.counters["vertical"] = engine.detector->vertical.lineCount;
    state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DetectFrame)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond);

// EraseLine erases once per detector, so each iteration loads a fresh detector and
// detects the page with the timer paused.
void BM_EraseLine(benchmark::State& state) {
    const CRasterImage& page = PageOfDepth(8);
    CLineEngine engine;
    const int32_t stride = static_cast<int32_t>(CImageData::StrideFor(page.width, 1));
    std::vector<uint8_t> out(static_cast<size_t>(stride) * page.height);
    std::vector<uint8_t*> rows(page.height);
    for (int32_t y = 0; y < page.height; ++y) rows[y] = out.data() + static_cast<size_t>(y) * stride;
    for (auto _ : state) {
        state.PauseTiming();
        (void)engine.LoadLineTemplate("/dev/null");
        (void)engine.DetectFrame(page.rows, page.width, page.height, 8, 0, 0, page.width - 1, page.height - 1);
        state.ResumeTiming();
        double skew = 0.0;
        benchmark::DoNotOptimize(engine.EraseLine(rows.data(), 0, page.height, &skew));
    }
}
BENCHMARK(BM_EraseLine)->Unit(benchmark::kMillisecond);

// Reference: the morphological removal on the same page.
void BM_MorphologicalReference(benchmark::State& state) { RunMorphologicalReference(state, PageOfDepth(1)); }
BENCHMARK(BM_MorphologicalReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
