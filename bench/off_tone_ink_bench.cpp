// Speed of OffToneInkMargin's restore after erasure on the engine benchmark's A4
// form page (2480 x 3508, 8 and 24 bits), against the reference, which reads
// every tile of the page pixel by pixel. The erased page is the ocr preset's
// with the margin off.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "detect/detect_params.h"
#include "detect/presets.h"
#include "engine/line_engine.h"
#include "erase/off_tone_ink.h"
#include "erase/reference/reference_off_tone_ink.h"
#include "fixtures/page_drawing.h"

namespace {

constexpr int32_t kMargin = 30;

struct Prepared {
    CRasterImage scanned;    // the page as the host hands it
    CRasterImage binarized;  // as the engine binarizes it
    CRasterImage erased;     // the preset's erasure without the restore
};

const Prepared& PageOf(int32_t bpp) {
    static std::map<int32_t, std::unique_ptr<Prepared>> pages;
    std::unique_ptr<Prepared>& slot = pages[bpp];
    if (slot) return *slot;
    slot = std::make_unique<Prepared>();
    Prepared& p = *slot;
    (void)p.scanned.CopyFrom(fixtures::ToRaster(fixtures::DrawDenseForm(2480, 3508, 11), bpp, 30, 225, 12, 3));
    (void)CLineEngine::LoadPageRows(p.scanned.rows, p.scanned.width, p.scanned.height, bpp, p.binarized);
    CLineEngine engine;
    (void)engine.LoadLineTemplate("/dev/null");
    ProfileSource source;
    source.noFile = true;
    source.defaults = *FindPreset("ocr");
    source.overrides = {{"PageDpi", "300"}, {"OffToneInkMargin", "0"}};
    engine.SetSettings(SettingsFromProfile(LayerProfile(CProfileFile(), source)));
    (void)engine.DetectFrame(p.scanned.rows, p.scanned.width, p.scanned.height, bpp, 0, 0, p.scanned.width - 1,
                             p.scanned.height - 1);
    (void)p.erased.Create(p.scanned.width, p.scanned.height, 1, 300);
    double skew = 0.0;
    (void)engine.EraseLine(p.erased.rows, 0, p.erased.height, &skew);
    return p;
}

// The restore on a fresh copy of the erased page in each iteration.
template <class Restore>
void OnErasedCopies(benchmark::State& state, Restore restore) {
    const Prepared& p = PageOf(static_cast<int32_t>(state.range(0)));
    CRasterImage work;
    (void)work.CopyFrom(p.erased);
    int64_t restored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.bits, p.erased.bits, static_cast<size_t>(work.stride) * static_cast<size_t>(work.height));
        state.ResumeTiming();
        restored = restore(p, work);
        benchmark::DoNotOptimize(restored);
    }
    state.counters["restored"] = static_cast<double>(restored);
}

void BM_RestoreOffToneInk(benchmark::State& state) {
    OnErasedCopies(state, [](const Prepared& p, CRasterImage& work) {
        return RestoreOffToneInk(work, p.binarized, p.scanned, kMargin);
    });
}
BENCHMARK(BM_RestoreOffToneInk)->ArgName("bpp")->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

void BM_RestoreOffToneInkReference(benchmark::State& state) {
    OnErasedCopies(state, [](const Prepared& p, CRasterImage& work) {
        return reference::RestoreOffToneInk(work, p.binarized, p.scanned, kMargin);
    });
}
BENCHMARK(BM_RestoreOffToneInkReference)->ArgName("bpp")->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
