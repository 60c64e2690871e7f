// Work on pages of dense noise beside a drawn form, A4 at 300 dpi (2480 x 3508),
// 1 bit: detection and erasure through the engine with the default profile, and
// with the small-length profile (MinHorLineLength=2, MinVerLineLength=2,
// MaxLineWidth=30) on the noise page, and with those plus every chain kept and no
// bridging (FilterSmallDSCC=0, RLS=0), where each noise speck is an item and the
// extension across gaps dominates; and the default and small-length cases again
// with the page guard of the ocr preset (DenseStripRuns at its preset value).
// The erasure plan on the noise page at 8 bits with bridging off (RLS=0, and
// RLS=2, which reads as off) and slant lines kept (HasSlantLine=1), where the
// lines of the noise do not fall to the skew filter: detection and erasure timed apart.
// `--memory` prints the peak resident memory
// of each case instead, each measured in a child process of its own, and its
// ratio to the form page's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "detect/frame_detector.h"
#include "detect/presets.h"
#include "engine/line_engine.h"
#include "fixtures/page_drawing.h"

namespace {

constexpr int32_t kWidth = 2480;
constexpr int32_t kHeight = 3508;

enum Case {
    kForm = 0,
    kNoiseDefault = 1,
    kNoiseSmall = 2,
    kNoiseEveryChain = 3,
    kFormGuarded = 4,
    kNoiseDefaultGuarded = 5,
    kNoiseSmallGuarded = 6
};
const char* const kCaseNames[] = {"form", "noise_default_profile", "noise_small_lengths", "noise_every_chain",
                                  "form_guarded", "noise_default_guarded", "noise_small_guarded"};

bool Guarded(Case c) { return c == kFormGuarded || c == kNoiseDefaultGuarded || c == kNoiseSmallGuarded; }

// The ocr preset's value of the page guard.
std::string GuardValue() {
    for (const auto& [key, value] : *FindPreset("ocr"))
        if (key == "DenseStripRuns") return value;
    return "0";
}

const CRasterImage& PageOf(Case c) {
    static const CRasterImage form = fixtures::ToRaster(fixtures::DrawForm(fixtures::FormLayout{}), 1);
    static const CRasterImage noise = fixtures::ToRaster(fixtures::DrawNoise(kWidth, kHeight, 300, 2463534242u), 1);
    return c == kForm || c == kFormGuarded ? form : noise;
}

ProfileSource ProfileOf(Case c) {
    ProfileSource s;
    s.path = "/nonexistent/quillet-bench.ini";  // every key at its default
    if (c == kNoiseSmall || c == kNoiseEveryChain || c == kNoiseSmallGuarded)
        s.overrides = {{"MinHorLineLength", "2"}, {"MinVerLineLength", "2"}, {"MaxLineWidth", "30"}};
    if (c == kNoiseEveryChain) {
        s.overrides.emplace_back("FilterSmallDSCC", "0");
        s.overrides.emplace_back("RLS", "0");
    }
    if (Guarded(c)) s.overrides.emplace_back("DenseStripRuns", GuardValue());
    return s;
}

// One page through a fresh detector: detection, then erasure into host rows.
int32_t DetectAndErase(Case c, std::vector<uint8_t>& out, std::vector<uint8_t*>& rows) {
    const CRasterImage& page = PageOf(c);
    CLineEngine engine;
    engine.SetProfileSource(ProfileOf(c));
    if (engine.LoadLineTemplate("/dev/null") != 1) return -1;
    const int32_t found =
        engine.DetectFrame(page.rows, page.width, page.height, 1, 0, 0, page.width - 1, page.height - 1);
    double skew = 0.0;
    if (found == 1) (void)engine.EraseLine(rows.data(), 0, page.height, &skew);
    (void)out;
    return engine.Horizontal().count + engine.Vertical().count;
}

void BM_Page(benchmark::State& state) {
    const Case c = static_cast<Case>(state.range(0));
    state.SetLabel(kCaseNames[c]);
    const int32_t stride = static_cast<int32_t>(CImageData::StrideFor(kWidth, 1));
    std::vector<uint8_t> out(static_cast<size_t>(stride) * kHeight);
    std::vector<uint8_t*> rows(kHeight);
    for (int32_t y = 0; y < kHeight; ++y) rows[y] = out.data() + static_cast<size_t>(y) * stride;
    (void)PageOf(c);
    int32_t lines = 0;
    for (auto _ : state) {
        lines = DetectAndErase(c, out, rows);
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = lines;
}
BENCHMARK(BM_Page)
    ->Arg(kForm)
    ->Arg(kNoiseDefault)
    ->Arg(kNoiseSmall)
    ->Arg(kNoiseEveryChain)
    ->Arg(kFormGuarded)
    ->Arg(kNoiseDefaultGuarded)
    ->Arg(kNoiseSmallGuarded)
    ->Unit(benchmark::kMillisecond);

// The noise page at 8 bits (binarized, its specks make several times the lines
// of the 1-bit page) with bridging off and slant lines kept: `state.range(0)` is
// RLS's value, `state.range(1)` 0 to time detection, 1 to time erasure alone
// (detection runs with the timer paused).
void BM_SlantNoise(benchmark::State& state) {
    const std::string rls = std::to_string(state.range(0));
    const bool eraseOnly = state.range(1) != 0;
    state.SetLabel(std::string("8-bit noise RLS=") + rls + " HasSlantLine=1, " + (eraseOnly ? "erase" : "detect"));
    static const CRasterImage page = fixtures::ToRaster(fixtures::DrawNoise(kWidth, kHeight, 300, 2463534242u), 8);
    const int32_t stride = static_cast<int32_t>(CImageData::StrideFor(kWidth, 1));
    std::vector<uint8_t> out(static_cast<size_t>(stride) * kHeight);
    std::vector<uint8_t*> rows(kHeight);
    for (int32_t y = 0; y < kHeight; ++y) rows[y] = out.data() + static_cast<size_t>(y) * stride;
    int32_t lines = 0;
    for (auto _ : state) {
        if (eraseOnly) state.PauseTiming();
        CLineEngine engine;
        ProfileSource profile;
        profile.path = "/nonexistent/quillet-bench.ini";
        profile.overrides = {{"RLS", rls}, {"HasSlantLine", "1"}};
        engine.SetProfileSource(std::move(profile));
        (void)engine.LoadLineTemplate("/dev/null");
        const int32_t found =
            engine.DetectFrame(page.rows, page.width, page.height, 8, 0, 0, page.width - 1, page.height - 1);
        if (eraseOnly) state.ResumeTiming();
        double skew = 0.0;
        if (eraseOnly && found == 1) (void)engine.EraseLine(rows.data(), 0, page.height, &skew);
        lines = engine.Horizontal().count + engine.Vertical().count;
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = lines;
}
BENCHMARK(BM_SlantNoise)->Args({0, 0})->Args({0, 1})->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);

// Peak resident memory of one case in a child process, in kB, or -1.
long PeakMemoryOf(Case c) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int32_t stride = static_cast<int32_t>(CImageData::StrideFor(kWidth, 1));
        std::vector<uint8_t> out(static_cast<size_t>(stride) * kHeight);
        std::vector<uint8_t*> rows(kHeight);
        for (int32_t y = 0; y < kHeight; ++y) rows[y] = out.data() + static_cast<size_t>(y) * stride;
        _exit(DetectAndErase(c, out, rows) < 0 ? 1 : 0);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--memory") == 0) {
        const long form = PeakMemoryOf(kForm);
        for (Case c : {kForm, kNoiseDefault, kNoiseSmall, kNoiseEveryChain, kFormGuarded, kNoiseDefaultGuarded,
                       kNoiseSmallGuarded}) {
            const long kb = c == kForm ? form : PeakMemoryOf(c);
            std::printf("%-24s peak %7ld kB  %.2fx the form page\n", kCaseNames[c], kb,
                        form > 0 ? static_cast<double>(kb) / static_cast<double>(form) : 0.0);
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
