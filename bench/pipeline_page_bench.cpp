// What one page costs through the page pipeline against what a host pays for the
// same A4 form page (2480 x 3508 at 300 dpi) with DetectFrame and EraseLine; and a
// run of pages against a store of 1,000 templates. Each pipeline run is timed with
// the template file kept from page to page (reload 0) and read again for every page
// (reload 1, through ReloadTemplates), which is what every page cost before the
// pipeline kept its store.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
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

}  // namespace

BENCHMARK_MAIN();
