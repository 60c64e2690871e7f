// The time of the quality bench's pages through the engine, variant against
// variant, without the scoring and OCR around it: every page of the chosen halves
// is drawn once, then put through the engine (DetectFrame + EraseLine, as the
// quality bench times it) by each variant in turn, `--runs` times; each page
// keeps its least time per variant. Per half it prints the median time per page
// and the median per page of each variant's time against the first one's, the
// figures of the quality bench's "time per page" rows, from more runs.
// `--only NAME` runs that variant alone, for a profiler.
//
//   preset-timing [--family first|heldout|both] [--runs N] [--variant [NAME:]ITEM,...]...
//                 [--only NAME] [--per-page]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "corpus.h"
#include "corpus_page.h"
#include "heldout_corpus.h"
#include "page_run.h"

namespace {

using namespace quality;

struct TimedPage {
    std::string name;
    int32_t half = 0;  // 0: first half, 1: held-out half
    int32_t dpi = 300;
    CRasterImage image;
    std::vector<double> ms;  // least time per variant
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void Usage() {
    std::fprintf(stderr,
                 "usage: preset-timing [--family first|heldout|both] [--runs N] [--variant [NAME:]ITEM,...]...\n"
                 "                     [--only NAME] [--per-page]\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool first = true, heldout = true, perPage = false;
    int32_t runs = 5;
    std::string only;
    std::vector<Variant> variants;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasNext = i + 1 < argc;
        if (a == "--family" && hasNext) {
            const std::string f = argv[++i];
            first = f == "first" || f == "both";
            heldout = f == "heldout" || f == "both";
            if (!first && !heldout) {
                Usage();
                return 2;
            }
        } else if (a == "--runs" && hasNext) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--only" && hasNext) {
            only = argv[++i];
        } else if (a == "--variant" && hasNext) {
            Variant v;
            std::string error;
            if (!ParseVariant(argv[++i], v, error)) {
                std::fprintf(stderr, "preset-timing: %s\n", error.c_str());
                return 2;
            }
            variants.push_back(v);
        } else if (a == "--per-page") {
            perPage = true;
        } else {
            Usage();
            return 2;
        }
    }
    if (variants.empty()) {
        for (const char* text : {"default", "ocr"}) {
            Variant v;
            std::string error;
            (void)ParseVariant(text, v, error);
            variants.push_back(v);
        }
    }
    std::vector<bool> timed(variants.size(), true);
    if (!only.empty()) {
        bool found = false;
        for (size_t k = 0; k < variants.size(); ++k) {
            timed[k] = variants[k].name == only;
            found = found || timed[k];
        }
        if (!found) {
            std::fprintf(stderr, "preset-timing: no variant '%s'\n", only.c_str());
            return 2;
        }
    }

    std::vector<TimedPage> pages;
    if (first) {
        for (int32_t i = 0; i < CorpusSize(); ++i) {
            const CorpusPage page = DrawPage(CorpusRecipe(i));
            pages.push_back({page.name, 0, page.dpi, RenderPage(page), {}});
        }
    }
    if (heldout) {
        for (int32_t i = 0; i < HeldoutSize(); ++i) {
            HeldoutPage page = DrawHeldoutPage(HeldoutPageRecipe(i));
            pages.push_back({page.page.name, 1, page.page.dpi, std::move(page.image), {}});
        }
    }
    for (TimedPage& p : pages) p.ms.assign(variants.size(), 1e300);
    // The variants take turns on each page, in an order that turns from run to run.
    for (int32_t r = 0; r < runs; ++r)
        for (TimedPage& p : pages)
            for (size_t j = 0; j < variants.size(); ++j) {
                const size_t k = (j + static_cast<size_t>(r)) % variants.size();
                if (!timed[k]) continue;
                const EngineRun run = RunEngine(p.image, p.dpi, variants[k], "/dev/null");
                p.ms[k] = std::min(p.ms[k], run.ms);
            }
    if (!only.empty()) return 0;

    const char* const kHalf[2] = {"first half", "held-out half"};
    for (int32_t half = 0; half < 2; ++half) {
        std::vector<std::vector<double>> ms(variants.size()), ratios(variants.size());
        for (const TimedPage& p : pages) {
            if (p.half != half) continue;
            if (perPage) {
                std::printf("%-44s", p.name.c_str());
                for (size_t k = 0; k < variants.size(); ++k) std::printf(" %8.2f", p.ms[k]);
                std::printf("\n");
            }
            for (size_t k = 0; k < variants.size(); ++k) {
                ms[k].push_back(p.ms[k]);
                if (p.ms[0] > 0.0) ratios[k].push_back(p.ms[k] / p.ms[0]);
            }
        }
        if (ms[0].empty()) continue;
        std::printf("%s, %zu pages, least of %d runs per page:\n", kHalf[half], ms[0].size(), runs);
        for (size_t k = 0; k < variants.size(); ++k)
            std::printf("  %-12s median %7.2f ms per page, median per page %5.3f x %s\n", variants[k].name.c_str(),
                        Median(ms[k]), Median(ratios[k]), variants[0].name.c_str());
    }
    return 0;
}
