// Matching the lines of one page against a store of 1,000 templates of 40
// horizontal and 40 vertical lines each, the page turned by a small skew.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dirline/frame_line.h"
#include "match/line_template.h"
#include "match/normalise.h"

namespace {

constexpr int32_t kWidth = 2480;
constexpr int32_t kHeight = 3508;
constexpr int32_t kTemplates = 1000;
constexpr int32_t kLinesPerDirection = 40;
constexpr int32_t kPageForm = 617;  // the store index of the page's own form
constexpr double kSkew = 0.006;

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

// Form k: 40 rows and 40 columns whose spacing and extent vary with k.
void Form(int32_t k, std::vector<FrameLine>& h, std::vector<FrameLine>& v) {
    const int32_t left = 150 + (k * 7) % 120;
    const int32_t top = 250 + (k * 13) % 140;
    const int32_t rowStep = 62 + (k % 11);
    const int32_t colStep = 44 + (k % 7);
    const int32_t right = left + colStep * (kLinesPerDirection - 1);
    const int32_t bottom = top + rowStep * (kLinesPerDirection - 1);
    h.clear();
    v.clear();
    for (int32_t i = 0; i < kLinesPerDirection; ++i) {
        // Every third row spans only the right half, as sub-headings do.
        const int32_t x1 = (i + k) % 3 == 0 ? (left + right) / 2 : left;
        h.push_back(Line(x1, top + rowStep * i, right, top + rowStep * i));
        const int32_t y1 = (i + k) % 4 == 0 ? (top + bottom) / 2 : top;
        v.push_back(Line(left + colStep * i, y1, left + colStep * i, bottom));
    }
}

LineTemplate Record(int32_t id, const std::vector<FrameLine>& h, const std::vector<FrameLine>& v) {
    LineTemplate r{};
    r.id = id;
    r.horizontalCount = static_cast<int32_t>(h.size());
    r.verticalCount = static_cast<int32_t>(v.size());
    for (size_t i = 0; i < h.size(); ++i) {
        r.horizontalLines[i] = ToTemplateLine(h[i]);
        r.verticalLines[i] = ToTemplateLine(v[i]);
    }
    return r;
}

// The page as a scan shifted by (35, -20), turned by kSkew and scaled by `scale`
// about the origin shows it.
void Scan(std::vector<FrameLine>& lines, double scale = 1.0) {
    const double cx = (kWidth - 1) / 2.0;
    const double cy = (kHeight - 1) / 2.0;
    const double c = std::cos(kSkew);
    const double s = std::sin(kSkew);
    for (FrameLine& l : lines) {
        for (auto [x, y] : {std::make_pair(&l.x1, &l.y1), std::make_pair(&l.x2, &l.y2)}) {
            const double px = *x + 35 - cx;
            const double py = *y - 20 - cy;
            *x = static_cast<int32_t>(std::lround((cx + px * c + py * s) * scale));
            *y = static_cast<int32_t>(std::lround((cy - px * s + py * c) * scale));
        }
    }
}

// The page against the whole store, aligned on the reference corner (0), by the
// offset the lines vote for (1), or by the vote refined to a scale (2); the page
// scanned at range(1) / 1000 of the template's size, and with range(2) != 0 that
// scale given as the expected one (a known resolution ratio).
void BM_MatchTemplates(benchmark::State& state) {
    const MatchAlignment alignment = state.range(0) == 0   ? MatchAlignment::kReferenceCorner
                                     : state.range(0) == 1 ? MatchAlignment::kVote
                                                           : MatchAlignment::kVoteRefined;
    const double scanScale = static_cast<double>(state.range(1)) / 1000.0;
    std::vector<double> expected;
    if (state.range(2) != 0) expected.assign(static_cast<size_t>(kTemplates), 1.0 / scanScale);
    CTemplateStore store;
    std::vector<FrameLine> h;
    std::vector<FrameLine> v;
    for (int32_t k = 0; k < kTemplates; ++k) {
        Form(k, h, v);
        if (!store.Append(Record(1000 + k, h, v))) {
            state.SkipWithError("out of memory");
            return;
        }
    }

    // Check the result once before timing: against its own form and a form of
    // other rows and columns the page picks its own; against the whole store (where
    // forms with nearly the same ruling tie) it still scores near 1.0.
    int32_t id = 0;
    double score = 0.0;
    CTemplateStore pair;
    std::vector<FrameLine> oh;
    std::vector<FrameLine> ov;
    Form(kPageForm + 5, oh, ov);
    oh.resize(12);
    ov.resize(9);
    Form(kPageForm, h, v);
    if (!pair.Append(Record(1, oh, ov)) || !pair.Append(Record(2, h, v))) {
        state.SkipWithError("out of memory");
        return;
    }
    Scan(h, scanScale);
    Scan(v, scanScale);
    const std::vector<double> expectedPair(2, expected.empty() ? 1.0 : expected[0]);
    const auto match = [&](const CTemplateStore& s, const std::vector<double>* e) {
        std::vector<double> scores;
        (void)ScoreEveryTemplate(s, 1, h.data(), kLinesPerDirection, v.data(), kLinesPerDirection, kWidth, kHeight,
                                 kSkew, scores, alignment, e);
        id = -1;
        score = 0.0;
        for (size_t i = 0; i < scores.size(); ++i) {
            if (scores[i] > score) {
                score = scores[i];
                id = s.Record(static_cast<int32_t>(i)).id;
            }
        }
    };
    match(pair, expected.empty() ? nullptr : &expectedPair);
    const bool ownWins = id == 2 && score >= 0.99;
    const std::string pairResult = std::to_string(id) + " " + std::to_string(score);
    match(store, expected.empty() ? nullptr : &expected);
    // (A scaled page is also the page of other forms of the store with a finer or
    // coarser pitch: the score is what is asked for.)
    if (!ownWins || score < 0.99) {
        state.SkipWithError(("unexpected match: " + pairResult + ", store " + std::to_string(id) + " " + std::to_string(score)).c_str());
        return;
    }
    for (auto _ : state) {
        match(store, expected.empty() ? nullptr : &expected);
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(score);
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["score"] = score;
}
BENCHMARK(BM_MatchTemplates)
    ->Args({0, 1000, 0})
    ->Args({1, 1000, 0})
    ->Args({2, 1000, 0})
    ->Args({2, 1025, 0})
    ->Args({2, 980, 0})
    ->Args({2, 667, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
