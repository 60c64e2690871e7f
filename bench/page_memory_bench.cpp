// Peak heap of one A4 page at 300 dpi (2480 x 3508) through the engine, and through
// the page pipeline: the bytes
// allocated on top of the host's page while DetectFrame and EraseLine run, at the
// highest point. Each page runs on a thread of its own, so that the run-tree pools and
// scratch a thread keeps from page to page count as the page's. This program counts
// every operator new and delete of its own, so its other figures are not timings. The pipeline's figure is set against its bound:
// the page, its 1-bit copy and what detection and erasure of that copy take (the
// run trees, line sets and erasure plan, measured on a bare detector).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "detect/frame_detector.h"
#include "engine/line_engine.h"
#include "fixtures/page_drawing.h"
#include "pipeline/page_convert.h"
#include "quillet/pipeline.hpp"

namespace {

std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};

// Blocks are counted at the size the C library gave them, on the way in and out alike.
// Kept out of line: inlined into the allocators, the compiler would see malloc and
// free paired with new and delete.
[[gnu::noinline]] void* CountedAlloc(size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) return nullptr;
    const int64_t live = liveBytes += static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return p;
}

[[gnu::noinline]] void CountedFree(void* p) {
    if (p == nullptr) return;
    liveBytes -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

void* operator new(size_t n) {
    void* p = CountedAlloc(n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }

namespace {

// The peak heap above what was live before, while `work` runs on a new thread
// (whose thread-local state is released when it ends).
template <class Work>
int64_t PeakOnFreshThread(Work work) {
    const int64_t base = liveBytes.load();
    peakBytes = base;
    std::thread thread(work);
    thread.join();
    return peakBytes.load() - base;
}

// Args: bits per pixel. Counters: the page's own size and the peak above it, in MB.
void EnginePagePeak(benchmark::State& state) {
    const int32_t bpp = static_cast<int32_t>(state.range(0));
    const CRasterImage host = fixtures::ToRaster(fixtures::DrawDenseForm(2480, 3508, 11), bpp, 30, 225, 12, 3);
    const int32_t outStride = static_cast<int32_t>(CImageData::StrideFor(host.width, 1));
    std::vector<uint8_t> out(static_cast<size_t>(outStride) * host.height);
    std::vector<uint8_t*> outRows(host.height);
    for (int32_t y = 0; y < host.height; ++y) outRows[y] = out.data() + static_cast<size_t>(y) * outStride;
    int64_t extra = 0;
    for (auto _ : state) {
        // A fresh engine for every page, as a host that loads, detects, erases and frees.
        bool through = false;
        extra = PeakOnFreshThread([&] {
            CLineEngine engine;
            double skew = 0.0;
            through = engine.LoadLineTemplate("/dev/null") == 1 &&
                      engine.DetectFrame(host.rows, host.width, host.height, bpp, 0, 0, host.width - 1,
                                         host.height - 1) == 1 &&
                      engine.EraseLine(outRows.data(), 0, host.height, &skew) == 1;
        });
        if (!through) {
            state.SkipWithError("the page did not go through");
            return;
        }
    }
    const double mb = 1024.0 * 1024.0;
    const double page = static_cast<double>(host.stride) * host.height / mb;
    state.counters["page_MB"] = page;
    state.counters["peak_above_page_MB"] = static_cast<double>(extra) / mb;
    state.counters["peak_with_page_MB"] = page + static_cast<double>(extra) / mb;
}
BENCHMARK(EnginePagePeak)->ArgName("bpp")->Arg(8)->Arg(24)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Peak heap of a bare detector's detection and erasure of a 1-bit copy of `host`
// (the copy itself not counted): the run trees, line sets and erasure plan.
int64_t DetectAndErasePeak(const CRasterImage& host) {
    CRasterImage page;
    if (CLineEngine::LoadPageRows(host.rows, host.width, host.height, host.bitCount, page) != ResultCode::kOk) return -1;
    bool detected = false;
    const int64_t peak = PeakOnFreshThread([&] {
        CFrameDetector detector;
        detector.profileSource.noFile = true;
        detected = detector.Detect(page, 0, 0, page.width - 1, page.height - 1) == ResultCode::kOk;
        if (detected) (void)detector.EraseLines();
    });
    return detected ? peak : -1;
}

// The same page through a page pipeline (detector defaults, erased, no templates),
// a new pipeline for the page; the result's cleaned page is counted, as it is alive
// when Run returns.
void PipelinePagePeak(benchmark::State& state) {
    const int32_t bpp = static_cast<int32_t>(state.range(0));
    const CRasterImage raster = fixtures::ToRaster(fixtures::DrawDenseForm(2480, 3508, 11), bpp, 30, 225, 12, 3);
    quillet::PageImage host;
    if (!quillet::CopyFromRaster(raster, host, 300)) {
        state.SkipWithError("no memory for the page");
        return;
    }
    const int64_t detectAndErase = DetectAndErasePeak(raster);
    quillet::PipelineOptions options;
    options.preset = quillet::kNoPreset;
    options.grayType = static_cast<int32_t>(state.range(1));
    int64_t extra = 0;
    for (auto _ : state) {
        bool detected = false;
        extra = PeakOnFreshThread([&] {
            quillet::PagePipeline pipeline(options);
            detected = pipeline.Run(host).detected;
        });
        if (!detected) {
            state.SkipWithError("the page did not go through");
            return;
        }
    }
    const double mb = 1024.0 * 1024.0;
    const double page = static_cast<double>(host.pixels.size()) / mb;
    const double oneBit = static_cast<double>(CImageData::StrideFor(host.width, 1)) * host.height / mb;
    const double bound = page + oneBit + static_cast<double>(detectAndErase) / mb;
    state.counters["page_MB"] = page;
    state.counters["peak_above_page_MB"] = static_cast<double>(extra) / mb;
    state.counters["peak_with_page_MB"] = page + static_cast<double>(extra) / mb;
    state.counters["one_bit_MB"] = oneBit;
    state.counters["detect_erase_MB"] = static_cast<double>(detectAndErase) / mb;
    state.counters["bound_MB"] = bound;
}
// Args: bits per pixel and the gray conversion type of a colour page.
BENCHMARK(PipelinePagePeak)
    ->ArgNames({"bpp", "gray"})
    ->Args({8, 0})
    ->Args({24, 0})
    ->Args({24, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
