// Speed of the directional line extractors on a 1-bit A4 page at 300 dpi
// (2480 x 3508) with a ruled form and dense text: both extractors end to end, the
// front half alone (strip scanning, run trees and chain items), scanning alone, the
// component labelling of the run trees, and the column scan by the vector
// transposition, byte column by byte column and with the plain pixel-by-pixel
// finder for comparison.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>
#include <vector>

#include "dirline/column_transpose.h"
#include "dirline/dir_line.h"
#include "dirline/run_finders.h"
#include "fixtures/page_drawing.h"

namespace {

const CRasterImage& Page() {
    static const CRasterImage page = fixtures::ToRaster(fixtures::DrawDenseForm(2480, 3508, 11), 1);
    return page;
}

// The detector's block when the profile sets nothing ("RLS" is on there).
DirLineParams ProfileDefaults() { return DirLineParams{30, 0, 0, 14, 1, 1, 0, 15}; }

// A fresh copy of the page's pixels: column bridging paints into the image.
void Refresh(CRasterImage& work) {
    const CRasterImage& page = Page();
    std::memcpy(work.bits, page.bits, static_cast<size_t>(page.stride) * page.height);
}

int64_t RunCount(const CDirLine& d) {
    int64_t n = 0;
    for (const auto& t : d.trees)
        if (t) n += t->nextFree;
    return n;
}

// Bytes held by an extractor's trees and record arrays.
int64_t HeldBytes(const CDirLine& d) {
    int64_t b = 0;
    for (const auto& t : d.trees) {
        if (!t) continue;
        b += static_cast<int64_t>(t->nodes.capacity() * sizeof(RunNode) + t->lineHeads.capacity() * 4 +
                                  t->visited.capacity() +
                                  t->components.capacity() * sizeof(ComponentBox));
    }
    b += static_cast<int64_t>(d.items.capacity() * sizeof(ChainItem) +
                              d.candidates.capacity() * sizeof(LineCandidate) + d.lines.capacity() * sizeof(FrameLine));
    return b;
}

double PeakRssMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_DetectBothExtractors(benchmark::State& state) {
    CRasterImage work(Page());
    CDirLine h;
    CDirLine v;
    h.SetParameters(1, ProfileDefaults());
    v.SetParameters(0, ProfileDefaults());
    Refresh(work);
    if (h.Detect(work, 0, 0, work.width - 1, work.height - 1) != ResultCode::kOk ||
        v.Detect(work, 0, 0, work.width - 1, work.height - 1) != ResultCode::kOk || h.lineCount == 0 ||
        v.lineCount == 0) {
        state.SkipWithError("the extractors found no lines on the form page");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Refresh(work);
        state.ResumeTiming();
        benchmark::DoNotOptimize(h.Detect(work, 0, 0, work.width - 1, work.height - 1));
        benchmark::DoNotOptimize(v.Detect(work, 0, 0, work.width - 1, work.height - 1));
    }
    state.counters["runs_h"] = static_cast<double>(RunCount(h));
    state.counters["runs_v"] = static_cast<double>(RunCount(v));
    state.counters["items_h"] = h.itemCount;
    state.counters["items_v"] = v.itemCount;
    state.counters["cands_h"] = h.candidateCount;
    state.counters["cands_v"] = v.candidateCount;
    state.counters["lines_h"] = h.lineCount;
    state.counters["lines_v"] = v.lineCount;
    state.counters["held_MiB"] = static_cast<double>(HeldBytes(h) + HeldBytes(v)) / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = PeakRssMiB();
    state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DetectBothExtractors)->Unit(benchmark::kMillisecond);

// The strips of one extractor as the driver cuts them: scanning, and with
// `chains` set also chain extraction and fitting, without candidates.
void FrontHalf(CDirLine& d, CRasterImage& img, bool chains) {
    d.Clear();
    const bool alongY = d.direction == 1;
    const int32_t first = 0;
    const int32_t last = alongY ? img.height - 1 : img.width - 1;
    const int32_t n = (last - first + 399) / 400;
    d.stripCount = n;
    d.trees.resize(static_cast<size_t>(n));
    d.stripItemEnd.assign(static_cast<size_t>(n), 0);
    for (int32_t i = 0; i < n; ++i) {
        d.trees[static_cast<size_t>(i)] = std::make_unique<CConnTree>();
        d.trees[static_cast<size_t>(i)]->direction = d.direction;
        d.currentStrip = i;
        const int32_t s0 = first + 400 * i;
        const int32_t s1 = first + std::min(400 * i + 420, last - first);
        const ResultCode status = alongY ? d.ScanStrip(img, 0, s0, img.width - 1, s1)
                                      : d.ScanStrip(img, s0, 0, s1, img.height - 1);
        benchmark::DoNotOptimize(status);
        if (chains) (void)d.ExtractChains();
        d.stripItemEnd[static_cast<size_t>(i)] = d.itemCount;
        d.stripFirstItem = d.itemCount;
    }
}

void BM_FrontHalf(benchmark::State& state) {
    const int32_t direction = static_cast<int32_t>(state.range(0));
    const bool chains = state.range(1) != 0;
    CRasterImage work(Page());
    CDirLine d;
    d.SetParameters(direction, ProfileDefaults());
    for (auto _ : state) {
        state.PauseTiming();
        Refresh(work);
        state.ResumeTiming();
        FrontHalf(d, work, chains);
    }
    state.counters["runs"] = static_cast<double>(RunCount(d));
    state.counters["items"] = d.itemCount;
}
BENCHMARK(BM_FrontHalf)
    ->ArgNames({"horizontal", "chains"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

// Component labelling of every strip's run tree, as the size estimate asks for it
// on its first strips: the trees of one extractor's scan, labelled afresh each time.
void BM_LabelComponents(benchmark::State& state) {
    const int32_t direction = static_cast<int32_t>(state.range(0));
    CRasterImage work(Page());
    CDirLine d;
    d.SetParameters(direction, ProfileDefaults());
    Refresh(work);
    FrontHalf(d, work, false);
    int64_t components = 0;
    for (auto _ : state) {
        components = 0;
        for (const auto& t : d.trees) {
            if (!t || t->LabelComponents() != 0) continue;
            components += t->componentCount;
        }
        benchmark::DoNotOptimize(components);
    }
    state.counters["components"] = static_cast<double>(components);
    state.counters["runs"] = static_cast<double>(RunCount(d));
}
BENCHMARK(BM_LabelComponents)->ArgName("horizontal")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Finding the column runs of the whole page strip by strip: 2, the strip's columns
// transposed by the vector kernel of the machine; 1, byte column by byte column;
// 0, the plain pixel-by-pixel finder.
void BM_ColumnRuns(benchmark::State& state) {
    const int64_t way = state.range(0);
    const CRasterImage& img = Page();
    std::vector<ScanRun> runs(2 * 421);
    const int32_t byteCount = (img.width + 7) / 8;
    std::vector<uint64_t> block(ColumnBitmapWords(byteCount, ColumnWords(421)));
    int64_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (int32_t t = 0; t < img.height; t += 400) {
            const int32_t b = std::min(t + 420, img.height - 1);
            const int32_t rows = b - t + 1;
            const int32_t words = ColumnWords(rows);
            if (way == 2) {
                TransposeStripColumns(img.bits, img.stride, 0, byteCount, t, b, block.data(), words);
                for (int32_t x = 0; x < img.width; ++x)
                    total += RunsFromColumnBits(block.data() + static_cast<size_t>(x) * words, rows, t, runs.data());
            } else if (way == 1) {
                for (int32_t bx = 0; bx < byteCount; ++bx) {
                    TransposeByteColumn(img.bits, img.stride, bx, t, b, block.data(), words);
                    for (int32_t j = 0; j < 8 && bx * 8 + j < img.width; ++j)
                        total += RunsFromColumnBits(block.data() + j * words, rows, t, runs.data());
                }
            } else {
                for (int32_t x = 0; x < img.width; ++x) total += FindColumnRuns(img.bits, img.stride, x, t, b, runs.data());
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["runs"] = static_cast<double>(total);
}
BENCHMARK(BM_ColumnRuns)->ArgName("way")->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
