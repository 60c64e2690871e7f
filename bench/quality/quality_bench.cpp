// The quality bench: draws the corpus, runs every page through the engine once
// per variant (profile overrides), and prints line recall and precision, pixel
// shares, skew error, time and Tesseract's character error rate per variant.
//
//   quality-bench [--family first|heldout|both] [--variant VARIANT]... [--pages LIST]
//                 [--jobs N] [--no-ocr] [--profile FILE] [--dump DIR] [--per-page]
//                 [--split dpi|bits|layout] [--summary] [--csv FILE]
//
// The first family is the corpus the presets were tuned on; the held-out family
// is drawn by code of its own and is for measuring only. With `both` every table
// is printed once per half, and --summary adds one compact table per half with a
// column per page group (1, 8, 24 bits, dropout) and variant.
//
// VARIANT is "[NAME:]ITEM,ITEM,..." with items KEY=VALUE, preset=NAME or dpi (the
// page's resolution as PageDpi); "default" and "ocr" (= preset=ocr,dpi) are the
// variants when none is given. LIST is page numbers and ranges, e.g. 0-7,12.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "bench_summary.h"
#include "corpus.h"
#include "glyph_text.h"
#include "heldout_corpus.h"

namespace {

using namespace quality;

void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: quality-bench [--family first|heldout|both] [--variant [NAME:]ITEM,...]...\n"
                 "                     [--pages LIST] [--jobs N] [--no-ocr] [--profile FILE] [--dump DIR]\n"
                 "                     [--per-page] [--split dpi|bits|layout] [--summary] [--csv FILE] [--list]\n"
                 "  family: first (default, the %d pages the presets were tuned on), heldout (%d pages\n"
                 "          drawn apart, for measuring only) or both, each half reported on its own\n"
                 "  ITEM: KEY=VALUE | preset=NAME | dpi      (default variants: default, ocr)\n"
                 "  LIST: page numbers and ranges of the one family chosen, e.g. 0-7,12\n"
                 "  --summary: per half one table of the main figures by page group (1, 8, 24 bits, dropout)\n",
                 CorpusSize(), HeldoutSize());
}

bool ParsePages(const std::string& list, int32_t size, std::vector<int32_t>& pages) {
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string item = list.substr(start, end - start);
        start = end + 1;
        const size_t dash = item.find('-');
        char* rest = nullptr;
        const long a = std::strtol(item.c_str(), &rest, 10);
        long b = a;
        if (dash != std::string::npos) b = std::strtol(item.c_str() + dash + 1, &rest, 10);
        if (rest == nullptr || *rest != '\0' || a < 0 || b < a || b >= size) return false;
        for (long i = a; i <= b; ++i) pages.push_back(static_cast<int32_t>(i));
    }
    return !pages.empty();
}

enum class Family { kFirst = 0, kHeldout = 1 };
const char* const kHalfTitle[2] = {"first half (tuned on)", "held-out half"};

struct Job {
    Family family;
    int32_t index;
};

int32_t FamilySize(Family f) { return f == Family::kFirst ? CorpusSize() : HeldoutSize(); }

std::string DepthGroup(int32_t bits) { return bits == 1 ? "1 bit" : std::to_string(bits) + " bits"; }

// The tables of one half: per page, per group of --split, and over the half.
int32_t Report(const std::vector<PageResult>& results, const std::vector<Variant>& variants, bool perPage,
               const std::string& split, bool ocrWanted);

// Draws a page of either family and measures it.
GroupedResult RunJob(const Job& job, const std::vector<Variant>& variants, const EvalOptions& options) {
    GroupedResult g;
    if (job.family == Family::kFirst) {
        const CorpusPage page = DrawPage(CorpusRecipe(job.index));
        g.result = EvaluatePage(page, variants, options);
        g.group = DepthGroup(page.look.bits);
        g.plainText = page.lines.empty();
    } else {
        const HeldoutPage page = DrawHeldoutPage(HeldoutPageRecipe(job.index));
        g.result = EvaluatePage(page.page, page.image, variants, options);
        g.group = page.group;
        g.plainText = page.page.lines.empty();
    }
    return g;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Variant> variants;
    std::vector<int32_t> pages;
    int32_t jobs = 4;
    bool perPage = false, list = false, summary = false;
    std::vector<Family> families;
    std::string pageList;
    std::string split, csv;
    EvalOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--variant" && next(v)) {
            Variant var;
            std::string error;
            if (!ParseVariant(v, var, error)) {
                std::fprintf(stderr, "quality-bench: bad variant '%s': %s\n", v.c_str(), error.c_str());
                return 2;
            }
            variants.push_back(var);
        } else if (a == "--pages" && next(v)) {
            pageList = v;
        } else if (a == "--family" && next(v)) {
            if (v == "first") families = {Family::kFirst};
            else if (v == "heldout") families = {Family::kHeldout};
            else if (v == "both") families = {Family::kFirst, Family::kHeldout};
            else {
                std::fprintf(stderr, "quality-bench: --family takes first, heldout or both\n");
                return 2;
            }
        } else if (a == "--summary") {
            summary = true;
        } else if (a == "--jobs" && next(v)) {
            jobs = std::max(1, std::atoi(v.c_str()));
        } else if (a == "--profile" && next(v)) {
            options.profilePath = v;
        } else if (a == "--dump" && next(v)) {
            options.dumpDir = v;
        } else if (a == "--no-ocr") {
            options.ocr = false;
        } else if (a == "--split" && next(v)) {
            if (v != "dpi" && v != "bits" && v != "layout") {
                std::fprintf(stderr, "quality-bench: --split takes dpi, bits or layout\n");
                return 2;
            }
            split = v;
        } else if (a == "--csv" && next(v)) {
            csv = v;
        } else if (a == "--per-page") {
            perPage = true;
        } else if (a == "--list") {
            list = true;
        } else if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else {
            Usage(stderr);
            return 2;
        }
    }
    if (variants.empty()) {
        for (const char* text : {"default", "ocr"}) {
            Variant var;
            std::string error;
            (void)ParseVariant(text, var, error);
            variants.push_back(var);
        }
    }
    if (families.empty()) families = {Family::kFirst};
    if (!pageList.empty()) {
        if (families.size() != 1) {
            std::fprintf(stderr, "quality-bench: --pages needs one family\n");
            return 2;
        }
        if (!ParsePages(pageList, FamilySize(families[0]), pages)) {
            std::fprintf(stderr, "quality-bench: bad page list '%s' (pages 0-%d)\n", pageList.c_str(), FamilySize(families[0]) - 1);
            return 2;
        }
    }
    std::vector<Job> jobs_;
    for (Family f : families) {
        if (!pages.empty()) {
            for (int32_t i : pages) jobs_.push_back({f, i});
        } else {
            for (int32_t i = 0; i < FamilySize(f); ++i) jobs_.push_back({f, i});
        }
    }
    for (int32_t f = 0; f < kFontCount; ++f) {
        if (!CGlyphFont(FontPath(f)).Ok()) {
            std::fprintf(stderr, "quality-bench: cannot open the font '%s' (package fonts-dejavu-core)\n",
                         FontPath(f).c_str());
            return 3;
        }
    }
    std::string missingFont;
    if (std::find(families.begin(), families.end(), Family::kHeldout) != families.end() && !HeldoutFontsPresent(missingFont)) {
        std::fprintf(stderr,
                     "quality-bench: cannot open the font '%s' (packages fonts-urw-base35, fonts-liberation, "
                     "fonts-freefont-ttf)\n",
                     missingFont.c_str());
        return 3;
    }
    if (list) {
        for (const Job& j : jobs_) {
            if (j.family == Family::kFirst) {
                const PageRecipe r = CorpusRecipe(j.index);
                std::printf("%3d  %s  %d x %d\n", j.index, DrawPage(r).name.c_str(), r.width300 * r.dpi / 300,
                            r.height300 * r.dpi / 300);
            } else {
                const HeldoutRecipe r = HeldoutPageRecipe(j.index);
                const HeldoutPage p = DrawHeldoutPage(r);
                std::printf("%3d  %s  %d x %d  (%s)\n", j.index, p.page.name.c_str(), p.page.rules.width, p.page.rules.height,
                            p.group.c_str());
            }
        }
        return 0;
    }
    if (!options.dumpDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.dumpDir, ec);
        if (!std::filesystem::is_directory(options.dumpDir, ec)) {
            std::fprintf(stderr, "quality-bench: cannot make the directory '%s'\n", options.dumpDir.c_str());
            return 3;
        }
    }
    bool ocrWanted = options.ocr;
    if (options.ocr && !TesseractAvailable()) {
        std::fprintf(stderr, "quality-bench: tesseract not found; OCR part skipped\n");
        options.ocr = false;
    }
    char scratch[] = "/tmp/quality-bench-XXXXXX";
    if (options.ocr) {
        if (mkdtemp(scratch) == nullptr) {
            std::fprintf(stderr, "quality-bench: cannot make a scratch directory; OCR part skipped\n");
            options.ocr = false;
        } else {
            options.scratch = scratch;
        }
    }

    std::printf("quality bench, corpus %d, held-out family %d: %zu pages, variants:", kCorpusVersion, kHeldoutVersion,
                jobs_.size());
    for (const Variant& var : variants) {
        std::printf(" %s{", var.name.c_str());
        for (size_t k = 0; k < var.keys.size(); ++k)
            std::printf("%s%s=%s", k ? "," : "", var.keys[k].first.c_str(), var.keys[k].second.c_str());
        std::printf("%s%s}", var.pageDpi && !var.keys.empty() ? "," : "", var.pageDpi ? "PageDpi=<page dpi>" : "");
    }
    std::printf("\n");
    std::fflush(stdout);

    std::vector<GroupedResult> grouped(jobs_.size());
    std::atomic<size_t> nextPage{0};
    std::atomic<int32_t> done{0};
    // Progress only on a terminal, so logs and pipes get the table alone.
    const bool progress = isatty(STDERR_FILENO) != 0;
    auto worker = [&]() {
        for (size_t k = nextPage++; k < jobs_.size(); k = nextPage++) {
            grouped[k] = RunJob(jobs_[k], variants, options);
            const int32_t n = ++done;
            if (progress) std::fprintf(stderr, "\r%d/%zu pages", n, jobs_.size());
        }
    };
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < std::min<int32_t>(jobs, static_cast<int32_t>(jobs_.size())); ++t) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();
    if (progress) std::fprintf(stderr, "\n");
    if (options.ocr) rmdir(scratch);
    for (const Family f : families) {
        std::vector<PageResult> results;
        std::vector<GroupedResult> half;
        for (size_t k = 0; k < jobs_.size(); ++k) {
            if (jobs_[k].family != f) continue;
            results.push_back(grouped[k].result);
            half.push_back(grouped[k]);
        }
        if (families.size() > 1) std::printf("\n==== %s, %zu pages\n", kHalfTitle[static_cast<int32_t>(f)], results.size());
        const int32_t status = Report(results, variants, perPage, split, ocrWanted);
        if (status != 0) return status;
        if (summary) PrintSummary(stdout, kHalfTitle[static_cast<int32_t>(f)], half, variants, {"1 bit", "8 bits", "24 bits", "dropout"});
    }
    if (!csv.empty()) {
        FILE* f = std::fopen(csv.c_str(), "w");
        if (f == nullptr) {
            std::fprintf(stderr, "quality-bench: cannot write '%s'\n", csv.c_str());
            return 3;
        }
        std::vector<PageResult> all;
        for (const GroupedResult& g : grouped) all.push_back(g.result);
        WriteCsv(f, all, variants);
        std::fclose(f);
    }
    return 0;
}

namespace {

int32_t Report(const std::vector<PageResult>& results, const std::vector<Variant>& variants, bool perPage,
               const std::string& split, bool ocrWanted) {

    for (const PageResult& r : results)
        if (!r.error.empty()) std::fprintf(stderr, "quality-bench: %s: %s\n", r.name.c_str(), r.error.c_str());
    if (perPage) PrintPages(stdout, results, variants);
    if (!split.empty()) {
        // One table per resolution, depth or layout, then the whole corpus.
        auto groupOf = [&](const PageResult& r) {
            if (split == "dpi") return std::to_string(r.dpi) + " dpi";
            if (split == "bits") return std::to_string(r.bits) + " bits";
            const size_t from = r.name.rfind("heldout-", 0) == 0 ? 8 : 0;
            return r.name.substr(from, r.name.find('-', from) - from);
        };
        std::vector<std::string> groups;
        for (const PageResult& r : results)
            if (std::find(groups.begin(), groups.end(), groupOf(r)) == groups.end()) groups.push_back(groupOf(r));
        std::sort(groups.begin(), groups.end());
        for (const std::string& g : groups) {
            std::vector<PageResult> part;
            for (const PageResult& r : results)
                if (groupOf(r) == g) part.push_back(r);
            std::printf("== %s (%zu pages)\n", g.c_str(), part.size());
            PrintTable(stdout, SumResults(part, variants.size()), variants, ocrWanted);
        }
        std::printf("== all pages\n");
    }
    PrintTable(stdout, SumResults(results, variants.size()), variants, ocrWanted);
    return 0;
}

}  // namespace
