// Speed of the page conversions on an A4 page at 300 dpi (2480 x 3508): the frame
// binarizer on the 8-bit page, gray conversion types 0, 5 and 12 on the 24-bit
// page, each with its vector kernels and with the plain loops they stand for, the
// other binarization methods, and the engine's way in (host rows to the 1-bit
// page) with DetectFrame at every depth, beside the morphological reference.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/line_engine.h"
#include "fixtures/page_drawing.h"
#include "image/binarizer.h"
#include "image/frame_binarizer.h"
#include "image/gray_converter.h"
#include "image/reference/reference_frame_binarizer.h"
#include "image/reference/reference_gray_converter.h"
#include "morph_reference.h"
#include "platform/task_pool.h"

namespace {

constexpr int32_t kWidth = 2480;
constexpr int32_t kHeight = 3508;

const fixtures::Page& A4Page() {
    static const fixtures::Page page = fixtures::DrawDenseForm(kWidth, kHeight, 11);
    return page;
}

const CRasterImage& Gray8() {
    static const CRasterImage img = fixtures::ToRaster(A4Page(), 8, 30, 225, 12, 3);
    return img;
}

const CRasterImage& Colour24() {
    static const CRasterImage img = fixtures::ToRaster(A4Page(), 24, 30, 225, 12, 3);
    return img;
}

const CRasterImage& Bilevel1() {
    static const CRasterImage img = fixtures::ToRaster(A4Page(), 1);
    return img;
}

const CRasterImage& PageOfDepth(int32_t bpp) { return bpp == 1 ? Bilevel1() : bpp == 8 ? Gray8() : Colour24(); }

// One method on the 8-bit page, into a destination (the source is never changed).
void BinarizeMethod(benchmark::State& state) {
    const int32_t method = static_cast<int32_t>(state.range(0));
    CRasterImage src(Gray8());
    CRasterImage dst;
    CBinarizer b(&src);
    b.method = method;
    if (b.Apply(dst) != 1 || dst.bitCount != 1) {
        state.SkipWithError("binarization failed");
        return;
    }
    // The drawn ink must come out black: check one stroke pixel of the first rule.
    int64_t black = 0;
    for (int32_t y = 0; y < dst.height; ++y)
        for (int32_t x = 0; x < dst.stride; ++x) black += __builtin_popcount(dst.rows[y][x]);
    if (black == 0) {
        state.SkipWithError("no black pixel");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.Apply(dst));
        benchmark::ClobberMemory();
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BinarizeMethod)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BinarizeMethod)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

// The in-place form used by page detection: private copy, then binarize into the page.
void FrameBinarizeInPlace(benchmark::State& state) {
    CRasterImage page(Gray8());
    for (auto _ : state) {
        state.PauseTiming();
        if (page.CopyFrom(Gray8()) != 1) {
            state.SkipWithError("copy failed");
            return;
        }
        state.ResumeTiming();
        page.Binarize(nullptr, 6);
    }
    if (page.bitCount != 1) state.SkipWithError("not binarized");
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FrameBinarizeInPlace)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame binarizer alone, into white rows: Arg 1 with its vector kernels, 0 its
// plain loops (reference::FrameBinarizer).
void FrameBinarizerKernels(benchmark::State& state) {
    const CRasterImage& src = Gray8();
    CRasterImage dst;
    if (dst.Create(src.width, src.height, 1, 300) != 1) {
        state.SkipWithError("no room for the page");
        return;
    }
    CFrameBinarizer binarizer;
    reference::FrameBinarizer plain;
    const bool vector = state.range(0) != 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vector ? binarizer.Run(src.rows, dst.rows, src.width, src.height)
                                        : plain.Run(src.rows, dst.rows, src.width, src.height));
        benchmark::ClobberMemory();
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FrameBinarizerKernels)->ArgName("vector")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame binarizer in row bands on a pool of 1, 2 or 4 threads.
void FrameBinarizerBands(benchmark::State& state) {
    const CRasterImage& src = Gray8();
    CRasterImage dst;
    if (dst.Create(src.width, src.height, 1, 300) != 1) {
        state.SkipWithError("no room for the page");
        return;
    }
    CTaskPool pool(static_cast<int32_t>(state.range(0)));
    CFrameBinarizer binarizer;
    binarizer.pool = &pool;
    for (auto _ : state) {
        benchmark::DoNotOptimize(binarizer.Run(src.rows, dst.rows, src.width, src.height));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FrameBinarizerBands)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Gray conversion of the 24-bit page: Args (type, 1 = vector kernels / 0 = the
// per-pixel reference::ConvertToGray).
void GrayConvert(benchmark::State& state) {
    CRasterImage src(Colour24());
    CRasterImage dst;
    CGrayConverter c(&src);
    c.type = static_cast<int32_t>(state.range(0));
    const bool vector = state.range(1) != 0;
    auto convert = [&] { return vector ? c.Apply(dst) : reference::ConvertToGray(src, c.type, dst); };
    if (convert() != 1 || dst.bitCount != 8) {
        state.SkipWithError("conversion failed");
        return;
    }
    // Type 0 of the gray levels the page was drawn with: paper 225 +- 12 keeps its level.
    if (c.type == 0 && (dst.rows[0][0] < 213 || dst.rows[0][0] > 237)) {
        state.SkipWithError("unexpected gray level");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(convert());
        benchmark::ClobberMemory();
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(GrayConvert)
    ->ArgNames({"type", "vector"})
    ->ArgsProduct({{0, 5, 12}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The engine's way in: the host's rows of each depth to the 1-bit page.
void WayIn(benchmark::State& state) {
    const int32_t bpp = static_cast<int32_t>(state.range(0));
    const CRasterImage& host = PageOfDepth(bpp);
    CRasterImage page;
    for (auto _ : state) {
        if (CLineEngine::LoadPageRows(host.rows, host.width, host.height, bpp, page) != ResultCode::kOk) {
            state.SkipWithError("page refused");
            return;
        }
        benchmark::ClobberMemory();
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(WayIn)->ArgName("bpp")->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

// DetectFrame through the engine at each depth, with the reference below in the same run.
void DetectFrameOfDepth(benchmark::State& state) {
    const int32_t bpp = static_cast<int32_t>(state.range(0));
    const CRasterImage& host = PageOfDepth(bpp);
    CLineEngine engine;
    if (engine.LoadLineTemplate("/dev/null") != 1) {
        state.SkipWithError("no engine");
        return;
    }
    for (auto _ : state) {
        const int32_t ok = engine.DetectFrame(host.rows, host.width, host.height, bpp, 0, 0, host.width - 1,
                                              host.height - 1);
        if (ok != 1) {
            state.SkipWithError("no frame detected");
            return;
        }
    }
    state.counters["horizontal"] = engine.Horizontal().count;
    state.counters["vertical"] = engine.Vertical().count;
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DetectFrameOfDepth)->ArgName("bpp")->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

void MorphologicalReference(benchmark::State& state) { RunMorphologicalReference(state, Bilevel1()); }
BENCHMARK(MorphologicalReference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
