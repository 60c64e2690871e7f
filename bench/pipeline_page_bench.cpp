// What one page costs through the page pipeline against what a host pays for the
// same A4 form page (2480 x 3508 at 300 dpi) with DetectFrame and EraseLine; and a
// run of pages against a store of 1,000 templates. Each pipeline run is timed with
// the template file kept from page to page (reload 0) and read again for every page
// (reload 1, through ReloadTemplates), which is what every page cost before the
// pipeline kept its store. BM_PipelineOverHost times the two ways in turn on the
// same page in one run and reports their ratio; BM_Batch200 runs 200 pages with and
// without the store, against the matching time the store adds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "engine/line_engine.h"
#include "fixtures/page_drawing.h"
#include "match/line_template.h"
#include "pipeline/page_convert.h"
#include "quillet/pipeline.hpp"

namespace {

constexpr int32_t kWidth = 2480;
constexpr int32_t kHeight = 3508;
constexpr int32_t kTemplates = 1000;
constexpr int32_t kLinesPerDirection = 40;

// The form page at 1, 8 or 24 bits; gray and colour with ink 30 on paper 225 and
// some noise, as the engine benchmark draws it.
const CRasterImage& RasterOf(int32_t bpp) {
    static const fixtures::Page form = fixtures::DrawDenseForm(kWidth, kHeight, 11);
    static CRasterImage pages[3] = {fixtures::ToRaster(form, 1), fixtures::ToRaster(form, 8, 30, 225, 12, 3),
                                    fixtures::ToRaster(form, 24, 30, 225, 12, 3)};
    return pages[bpp == 1 ? 0 : bpp == 8 ? 1 : 2];
}

quillet::PageImage PageOf(int32_t bpp) {
    quillet::PageImage page;
    (void)quillet::CopyFromRaster(RasterOf(bpp), page, 300);
    return page;
}

FrameLine Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    FrameLine l{};
    l.x1 = x1;
    l.y1 = y1;
    l.x2 = x2;
    l.y2 = y2;
    l.width = 3.0;
    l.quality = 1.0;
    return l;
}

// Template k: 40 rows and 40 columns whose spacing and extent vary with k.
LineTemplate Form(int32_t k) {
    const int32_t left = 150 + (k * 7) % 120;
    const int32_t top = 250 + (k * 13) % 140;
    const int32_t rowStep = 62 + (k % 11);
    const int32_t colStep = 44 + (k % 7);
    LineTemplate r{};
    r.id = 1000 + k;
    r.horizontalCount = kLinesPerDirection;
    r.verticalCount = kLinesPerDirection;
    for (int32_t i = 0; i < kLinesPerDirection; ++i) {
        const int32_t right = left + colStep * (kLinesPerDirection - 1);
        const int32_t bottom = top + rowStep * (kLinesPerDirection - 1);
        r.horizontalLines[i] = ToTemplateLine(Line(left, top + rowStep * i, right, top + rowStep * i));
        r.verticalLines[i] = ToTemplateLine(Line(left + colStep * i, top, left + colStep * i, bottom));
    }
    return r;
}

// A template file of 1,000 records in the temporary directory, removed at exit.
struct StoreFile {
    std::string path;
    StoreFile() {
        char name[] = "/tmp/quillet-store-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) return;
        std::vector<uint8_t> bytes(kTemplateRecordBytes * kTemplates);
        for (int32_t k = 0; k < kTemplates; ++k) EncodeTemplateRecord(Form(k), bytes.data() + kTemplateRecordBytes * k);
        const bool whole = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        close(fd);
        if (whole) path = name;
        else std::remove(name);
    }
    ~StoreFile() {
        if (!path.empty()) std::remove(path.c_str());
    }
};

const std::string& StorePath() {
    static const StoreFile store;
    return store.path;
}

void PagesPerSecond(benchmark::State& state) {
    state.counters["pages_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The host's two calls per page; the detector for each page loaded untimed.
void BM_HostDetectAndErase(benchmark::State& state) {
    const CRasterImage& page = RasterOf(static_cast<int32_t>(state.range(0)));
    CLineEngine engine;
    std::vector<uint8_t> bits(CImageData::StrideFor(page.width, 1) * static_cast<size_t>(page.height));
    std::vector<uint8_t*> rows;
    for (int32_t y = 0; y < page.height; ++y) rows.push_back(bits.data() + CImageData::StrideFor(page.width, 1) * y);
    for (auto _ : state) {
        state.PauseTiming();
        (void)engine.LoadLineTemplate("/dev/null");
        state.ResumeTiming();
        double skew = 0.0;
        benchmark::DoNotOptimize(
            engine.DetectFrame(page.rows, page.width, page.height, page.bitCount, 0, 0, page.width - 1, page.height - 1));
        benchmark::DoNotOptimize(engine.EraseLine(rows.data(), 0, page.height, &skew));
    }
    PagesPerSecond(state);
}
BENCHMARK(BM_HostDetectAndErase)->ArgName("bpp")->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

// Pages through one pipeline, as the batch runner's workers run them.
void RunPages(benchmark::State& state, const quillet::PageImage& page, const quillet::PipelineOptions& options,
              bool reload) {
    quillet::PagePipeline pipeline(options);
    const quillet::PageResult first = pipeline.Run(page);
    if (!first.detected) {
        state.SkipWithError(("the pipeline failed: " + first.reason).c_str());
        return;
    }
    for (auto _ : state) {
        if (reload) pipeline.ReloadTemplates();
        benchmark::DoNotOptimize(pipeline.Run(page));
    }
    state.counters["templates"] = static_cast<double>(first.ranking.size());
    PagesPerSecond(state);
}

// The whole page: binarized, detected and erased, no templates.
void BM_PipelinePage(benchmark::State& state) {
    quillet::PipelineOptions options;
    options.preset = quillet::kNoPreset;
    RunPages(state, PageOf(static_cast<int32_t>(state.range(0))), options, state.range(1) != 0);
}
BENCHMARK(BM_PipelinePage)
    ->ArgNames({"bpp", "reload"})
    ->ArgsProduct({{1, 8, 24}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The 8-bit page (and the others) on a pipeline of several threads, against 1:
// compare the medians of one run.
void BM_PipelinePageThreads(benchmark::State& state) {
    quillet::PipelineOptions options;
    options.preset = quillet::kNoPreset;
    options.threads = static_cast<int32_t>(state.range(1));
    const quillet::PageImage page = PageOf(static_cast<int32_t>(state.range(0)));
    quillet::PagePipeline pipeline(options);
    quillet::StageTimes sum;
    for (auto _ : state) {
        const quillet::PageResult r = pipeline.Run(page);
        sum.grayMs += r.times.grayMs;
        sum.binarizeMs += r.times.binarizeMs;
        sum.detectMs += r.times.detectMs;
        sum.eraseMs += r.times.eraseMs;
    }
    // The stages' mean milliseconds, to show which of them bound the ratio.
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["binarize_ms"] = (sum.grayMs + sum.binarizeMs) / n;
    state.counters["detect_ms"] = sum.detectMs / n;
    state.counters["erase_ms"] = sum.eraseMs / n;
    PagesPerSecond(state);
}
BENCHMARK(BM_PipelinePageThreads)
    ->ArgNames({"bpp", "threads"})
    ->ArgsProduct({{8, 1, 24}, {1, 2, 4}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The 8-bit page ranked against the 1,000 templates as well.
void BM_PipelineStore1000(benchmark::State& state) {
    if (StorePath().empty()) {
        state.SkipWithError("cannot write the template file");
        return;
    }
    quillet::PipelineOptions options;
    options.preset = quillet::kNoPreset;
    options.templatesPath = StorePath();
    RunPages(state, PageOf(8), options, state.range(0) != 0);
}
BENCHMARK(BM_PipelineStore1000)->ArgName("reload")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// One page as a host runs it (DetectFrame and EraseLine, the detector loaded
// untimed) and through a pipeline, alternately, so that both see the same machine.
// Counters: the medians of each and their ratio.
void BM_PipelineOverHost(benchmark::State& state) {
    const int32_t bpp = static_cast<int32_t>(state.range(0));
    const CRasterImage& raster = RasterOf(bpp);
    const quillet::PageImage page = PageOf(bpp);
    CLineEngine engine;
    std::vector<uint8_t> bits(CImageData::StrideFor(raster.width, 1) * static_cast<size_t>(raster.height));
    std::vector<uint8_t*> rows;
    for (int32_t y = 0; y < raster.height; ++y)
        rows.push_back(bits.data() + CImageData::StrideFor(raster.width, 1) * static_cast<size_t>(y));
    quillet::PipelineOptions options;
    options.preset = quillet::kNoPreset;
    quillet::PagePipeline pipeline(options);
    (void)pipeline.Run(page);
    std::vector<double> host, piped;
    bool same = true;
    for (auto _ : state) {
        (void)engine.LoadLineTemplate("/dev/null");
        auto t = std::chrono::steady_clock::now();
        double skew = 0.0;
        benchmark::DoNotOptimize(engine.DetectFrame(raster.rows, raster.width, raster.height, raster.bitCount, 0, 0,
                                                    raster.width - 1, raster.height - 1));
        benchmark::DoNotOptimize(engine.EraseLine(rows.data(), 0, raster.height, &skew));
        host.push_back(Milliseconds(t));
        t = std::chrono::steady_clock::now();
        const quillet::PageResult r = pipeline.Run(page);
        piped.push_back(Milliseconds(t));
        same = same && r.erased == engine.ErasedLines() && r.skew == skew && r.cleaned.pixels.size() == bits.size() &&
               r.cleaned.pixels == bits;
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["host_ms"] = median(host);
    state.counters["pipeline_ms"] = median(piped);
    state.counters["ratio"] = median(host) > 0.0 ? median(piped) / median(host) : 0.0;
    // 1 when every page gave the pipeline the host's cleaned page, skew and erased count.
    state.counters["same_result"] = same ? 1 : 0;
}
BENCHMARK(BM_PipelineOverHost)->ArgName("bpp")->Arg(1)->Arg(8)->Arg(24)->Iterations(60)->Unit(benchmark::kMillisecond);

// 200 A4 pages (four forms in turn, 8 bits) through one pipeline without templates
// and through one with the 1,000-template store, page by page in turn. Counters:
// each batch's time, the matching time of the store's batch (the pipeline's own
// measure of scoring and registration), and what the store costs beyond it.
void BM_Batch200(benchmark::State& state) {
    if (StorePath().empty()) {
        state.SkipWithError("cannot write the template file");
        return;
    }
    constexpr int32_t kPages = 200;
    std::vector<quillet::PageImage> forms;
    for (uint32_t seed : {11u, 12u, 13u, 14u}) {
        quillet::PageImage page;
        (void)quillet::CopyFromRaster(
            fixtures::ToRaster(fixtures::DrawDenseForm(kWidth, kHeight, seed), 8, 30, 225, 12, 3), page, 300);
        forms.push_back(std::move(page));
    }
    quillet::PipelineOptions plain;
    plain.preset = quillet::kNoPreset;
    quillet::PipelineOptions withStore = plain;
    withStore.templatesPath = StorePath();
    double plainMs = 0.0, storeMs = 0.0, matchMs = 0.0;
    for (auto _ : state) {
        quillet::PagePipeline without(plain);
        quillet::PagePipeline with(withStore);
        plainMs = storeMs = matchMs = 0.0;
        for (int32_t i = 0; i < kPages; ++i) {
            const quillet::PageImage& page = forms[static_cast<size_t>(i) % forms.size()];
            auto t = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(without.Run(page));
            plainMs += Milliseconds(t);
            t = std::chrono::steady_clock::now();
            const quillet::PageResult r = with.Run(page);
            storeMs += Milliseconds(t);
            matchMs += r.times.matchMs;
        }
    }
    state.counters["batch_ms_no_store"] = plainMs;
    state.counters["batch_ms_store"] = storeMs;
    state.counters["match_ms"] = matchMs;
    state.counters["beyond_match_ms"] = storeMs - plainMs - matchMs;
}
BENCHMARK(BM_Batch200)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
