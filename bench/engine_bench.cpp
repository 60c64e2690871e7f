// End-to-end speed of the library on an A4 form page at 300 dpi (2480 x 3508),
// through the engine as a host drives it, for 1-, 8- and 24-bit pages: DetectFrame
// and EraseLine each, the two together, and the stages on their own (gray
// conversion, binarization, both extractors with the cleanup, erasure). In the same
// run, as the reference, the classic morphological line removal (openings with long
// line elements) on the same page; after the run a table gives each median against
// the reference's median. The same pipeline on A5, A3 and A4 at 600 dpi shows how
// the time scales with the page's area (ms per megapixel). The ocr preset on the
// same pages, beside the detector's own defaults (preset none), gives the preset's own cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "detect/detect_params.h"
#include "detect/frame_detector.h"
#include "detect/presets.h"
#include "engine/line_engine.h"
#include "fixtures/page_drawing.h"
#include "morph_reference.h"

namespace {

// Gray conversion of colour pages (standard luminance) and the frame binarizer,
// as the engine applies them.
constexpr int32_t kGrayLuminance = 0;
constexpr int32_t kFrameBinarizer = 6;

// Page sizes of the scaling runs, in pixels.
struct PageSize {
    const char* name;
    int32_t width, height;
};
constexpr PageSize kSizes[] = {
    {"A5", 1748, 2480}, {"A4", 2480, 3508}, {"A3", 3508, 4960}, {"A4@600", 4960, 7016}};
constexpr int32_t kA4 = 1;

// The page at twice the resolution: every pixel becomes two by two, so lines and
// text keep their size on paper, as a scan at 600 dpi of the same form.
fixtures::Page Doubled(const fixtures::Page& p) {
    fixtures::Page out(2 * p.width, 2 * p.height);
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x)
            out.label[static_cast<size_t>(y) * out.width + x] = p.label[static_cast<size_t>(y / 2) * p.width + x / 2];
    return out;
}

// A5, A4 and A3 are drawn at 300 dpi; A4 at 600 dpi is the A4 page doubled.
const fixtures::Page& FormPage(int32_t size) {
    static std::map<int32_t, fixtures::Page> pages;
    auto it = pages.find(size);
    if (it == pages.end()) {
        const PageSize& s = kSizes[size];
        it = pages.emplace(size, s.width == 2 * kSizes[kA4].width ? Doubled(FormPage(kA4))
                                                                   : fixtures::DrawDenseForm(s.width, s.height, 11))
                 .first;
    }
    return it->second;
}

// The page at 1, 8 or 24 bits; gray and colour pages with ink 30 on paper 225
// and some noise, so binarization has work to do.
const CRasterImage& PageOf(int32_t bpp, int32_t size = kA4) {
    static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<CRasterImage>> pages;
    auto& slot = pages[{bpp, size}];
    if (!slot) {
        slot = std::make_unique<CRasterImage>(bpp == 1 ? fixtures::ToRaster(FormPage(size), 1)
                                                       : fixtures::ToRaster(FormPage(size), bpp, 30, 225, 12, 3));
    }
    return *slot;
}

// Rows of a 1-bit page for EraseLine to write into.
struct OutputRows {
    std::vector<uint8_t> bits;
    std::vector<uint8_t*> rows;
    explicit OutputRows(const CRasterImage& page) {
        const size_t stride = CImageData::StrideFor(page.width, 1);
        bits.resize(stride * static_cast<size_t>(page.height));
        rows.resize(static_cast<size_t>(page.height));
        for (int32_t y = 0; y < page.height; ++y) rows[static_cast<size_t>(y)] = bits.data() + stride * y;
    }
};

int32_t Detect(CLineEngine& engine, const CRasterImage& page) {
    return engine.DetectFrame(page.rows, page.width, page.height, page.bitCount, 0, 0, page.width - 1,
                              page.height - 1);
}

void PagesPerSecond(benchmark::State& state) {
    state.counters["pages_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DetectFrame(benchmark::State& state) {
    const CRasterImage& page = PageOf(static_cast<int32_t>(state.range(0)));
    CLineEngine engine;
    (void)engine.LoadLineTemplate("/dev/null");
    if (Detect(engine, page) != 1) {
        state.SkipWithError("no frame found on the form page");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(Detect(engine, page));
    state.counters["horizontal"] = engine.Horizontal().count;
    state.counters["vertical"] = engine.Vertical().count;
    PagesPerSecond(state);
}
BENCHMARK(BM_DetectFrame)->ArgName("bpp")->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

// EraseLine erases once per detector, so each iteration loads a fresh detector and
// detects the page with the timer paused.
void BM_EraseLine(benchmark::State& state) {
    const CRasterImage& page = PageOf(static_cast<int32_t>(state.range(0)));
    CLineEngine engine;
    OutputRows out(page);
    for (auto _ : state) {
        state.PauseTiming();
        (void)engine.LoadLineTemplate("/dev/null");
        (void)Detect(engine, page);
        state.ResumeTiming();
        double skew = 0.0;
        benchmark::DoNotOptimize(engine.EraseLine(out.rows.data(), 0, page.height, &skew));
    }
    PagesPerSecond(state);
}
// A fixed count of iterations: the untimed detection of each would otherwise take
// minutes before the short timed part adds up to the usual measuring time.
BENCHMARK(BM_EraseLine)->ArgName("bpp")->Arg(1)->Arg(8)->Arg(24)->Iterations(40)->Unit(benchmark::kMillisecond);

// What a host pays per page: DetectFrame and EraseLine (a fresh detector, loaded
// with the timer paused, for each page).
void EndToEnd(benchmark::State& state, CLineEngine& engine, const CRasterImage& page) {
    OutputRows out(page);
    (void)engine.LoadLineTemplate("/dev/null");
    if (Detect(engine, page) != 1) {
        state.SkipWithError("no frame found on the form page");
        return;
    }
    state.counters["lines"] = engine.Horizontal().count + engine.Vertical().count;
    for (auto _ : state) {
        state.PauseTiming();
        (void)engine.LoadLineTemplate("/dev/null");
        state.ResumeTiming();
        double skew = 0.0;
        benchmark::DoNotOptimize(Detect(engine, page));
        benchmark::DoNotOptimize(engine.EraseLine(out.rows.data(), 0, page.height, &skew));
    }
    PagesPerSecond(state);
}

void BM_DetectAndErase(benchmark::State& state) {
    CLineEngine engine;
    EndToEnd(state, engine, PageOf(static_cast<int32_t>(state.range(0))));
}
BENCHMARK(BM_DetectAndErase)->ArgName("bpp")->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

// The same pages with the ocr preset's keys, given ahead as the pipeline gives
// them (the settings record of the preset at 300 dpi, no profile file read).
void BM_DetectAndErasePreset(benchmark::State& state) {
    CLineEngine engine;
    ProfileSource source;
    source.noFile = true;
    source.defaults = *FindPreset("ocr");
    source.overrides = {{"PageDpi", "300"}};
    engine.SetSettings(SettingsFromProfile(LayerProfile(CProfileFile(), source)));
    EndToEnd(state, engine, PageOf(static_cast<int32_t>(state.range(0))));
}
BENCHMARK(BM_DetectAndErasePreset)->ArgName("bpp")->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

// ---- stages ----

// Times `stage` on a fresh copy of the page in each iteration.
template <class Stage>
void OnFreshCopies(benchmark::State& state, const CRasterImage& page, Stage stage) {
    CRasterImage work;
    for (auto _ : state) {
        state.PauseTiming();
        (void)work.CopyFrom(page);
        state.ResumeTiming();
        stage(work);
    }
}

void BM_StageGray(benchmark::State& state) {
    OnFreshCopies(state, PageOf(24), [](CRasterImage& w) { w.ConvertToGray(nullptr, kGrayLuminance); });
}
BENCHMARK(BM_StageGray)->Unit(benchmark::kMillisecond);

void BM_StageBinarize(benchmark::State& state) {
    OnFreshCopies(state, PageOf(8), [](CRasterImage& w) { w.Binarize(nullptr, kFrameBinarizer); });
}
BENCHMARK(BM_StageBinarize)->Unit(benchmark::kMillisecond);

// Both extractors and the cross-direction cleanup on the 1-bit page; the page is
// refreshed between iterations, since column bridging paints into it.
void BM_StageExtract(benchmark::State& state) {
    const CRasterImage& page = PageOf(1);
    CRasterImage work;
    (void)work.CopyFrom(page);
    CFrameDetector detector;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.bits, page.bits, static_cast<size_t>(page.stride) * page.height);
        state.ResumeTiming();
        benchmark::DoNotOptimize(detector.Detect(work, 0, 0, work.width - 1, work.height - 1));
    }
    state.counters["horizontal"] = detector.horizontal.lineCount;
    state.counters["vertical"] = detector.vertical.lineCount;
}
BENCHMARK(BM_StageExtract)->Unit(benchmark::kMillisecond);

// Skew and erasure of the detected lines (planning, band measurement, painting)
// on the 1-bit page, restored between iterations.
void BM_StageErase(benchmark::State& state) {
    const CRasterImage& page = PageOf(1);
    CRasterImage work;
    (void)work.CopyFrom(page);
    CFrameDetector detector;
    (void)detector.Detect(work, 0, 0, work.width - 1, work.height - 1);
    CRasterImage detected;
    (void)detected.CopyFrom(work);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.bits, detected.bits, static_cast<size_t>(page.stride) * page.height);
        detector.linesErased = 0;
        state.ResumeTiming();
        benchmark::DoNotOptimize(detector.EstimatePageSkew());
        benchmark::DoNotOptimize(detector.EraseLines());
    }
    state.counters["erased"] = detector.erasedLines;
}
BENCHMARK(BM_StageErase)->Unit(benchmark::kMillisecond);

// ---- scaling ----

// DetectFrame + EraseLine on 1-bit pages of growing size.
void BM_Scaling(benchmark::State& state) {
    const int32_t size = static_cast<int32_t>(state.range(0));
    const CRasterImage& page = PageOf(1, size);
    state.SetLabel(kSizes[size].name);
    CLineEngine engine;
    EndToEnd(state, engine, page);
    state.counters["megapixels"] = static_cast<double>(page.width) * page.height / 1e6;
}
BENCHMARK(BM_Scaling)->ArgName("size")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Reference: the morphological removal on the same 1-bit A4 page.
void BM_MorphologicalReference(benchmark::State& state) { RunMorphologicalReference(state, PageOf(1)); }
BENCHMARK(BM_MorphologicalReference)->Unit(benchmark::kMillisecond);

// Collects the medians of the run and prints them against the reference's, and
// the scaling runs per megapixel against the A4 page. Times are CPU times of the
// one benchmark thread, which other work on a shared machine disturbs less than
// wall times.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
            const auto mp = r.counters.find("megapixels");
            medians_.push_back({r.run_name.str(), r.GetAdjustedCPUTime(), mp == r.counters.end() ? 0.0 : mp->second.value,
                                r.report_label});
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        double reference = 0.0;
        double a4 = 0.0;
        for (const Median& m : medians_) {
            if (m.name.rfind("BM_MorphologicalReference", 0) == 0) reference = m.ms;
            if (m.label == kSizes[kA4].name) a4 = m.ms;
        }
        if (reference > 0.0) {
            std::printf("\nmedian CPU ms and ratio to the morphological reference (%.2f ms) of the same run:\n", reference);
            for (const Median& m : medians_)
                std::printf("  %-34s %9.2f ms  %6.3f x\n", m.name.c_str(), m.ms, m.ms / reference);
        }
        PrintPresetRatios();
        if (a4 > 0.0) {
            std::printf("\nscaling, 1-bit DetectFrame + EraseLine:\n");
            for (const Median& m : medians_) {
                if (m.megapixels <= 0.0) continue;
                std::printf("  %-8s %6.2f MP %9.2f ms  %6.3f ms/MP  %5.2f x A4\n", m.label.c_str(), m.megapixels, m.ms,
                            m.ms / m.megapixels, m.ms / a4);
            }
        }
    }

private:
    // Each preset case against the same depth's case with the detector's own defaults.
    void PrintPresetRatios() const {
        static const std::string kPreset = "BM_DetectAndErasePreset";
        static const std::string kDefaults = "BM_DetectAndErase";
        bool header = false;
        for (const Median& p : medians_) {
            if (p.name.rfind(kPreset, 0) != 0) continue;
            const std::string plain = kDefaults + p.name.substr(kPreset.size());
            for (const Median& m : medians_) {
                if (m.name != plain || m.ms <= 0.0) continue;
                if (!header) std::printf("\nthe ocr preset against preset none, DetectFrame + EraseLine:\n");
                header = true;
                std::printf("  %-34s %9.2f ms  %9.2f ms  %6.3f x\n", p.name.c_str(), p.ms, m.ms, p.ms / m.ms);
            }
        }
    }

    struct Median {
        std::string name;
        double ms;
        double megapixels;
        std::string label;
    };
    std::vector<Median> medians_;
};

}  // namespace

// Nine repetitions and their aggregates unless the command line says otherwise,
// so that the ratio table has medians to compare.
int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    bool repetitions = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) repetitions = true;
    static char kRepetitions[] = "--benchmark_repetitions=9";
    static char kAggregates[] = "--benchmark_report_aggregates_only=true";
    if (!repetitions) {
        args.push_back(kRepetitions);
        args.push_back(kAggregates);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
