// The quality bench: draws the corpus, runs every page through the engine once
// per variant (profile overrides), and prints line recall and precision, pixel
// shares, skew error, time and Tesseract's character error rate per variant.
//
//   quality-bench [--variant VARIANT]... [--pages LIST] [--jobs N] [--no-ocr]
//                 [--profile FILE] [--dump DIR] [--per-page] [--split dpi|bits|layout]
//                 [--csv FILE]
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
#include "corpus.h"
#include "glyph_text.h"

namespace {

using namespace quality;

// Runs the bench from command line to printed tables. Options are parsed first, then fonts,
// directories and Tesseract are checked, so that setup problems show before any page is evaluated.
// Worker threads share a page counter and each fills its own slots of one results vector, which
// the main thread reads only after joining them. A bad command line exits with 2, and a missing
// font or an unusable output path with 3.
void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: quality-bench [--variant [NAME:]ITEM,...]... [--pages LIST] [--jobs N] [--no-ocr]\n"
                 "                     [--profile FILE] [--dump DIR] [--per-page] [--split dpi|bits|layout]\n"
                 "                     [--csv FILE] [--list]\n"
                 "  ITEM: KEY=VALUE | preset=NAME | dpi      (default variants: default, ocr)\n"
                 "  LIST: page numbers and ranges, e.g. 0-7,12 (all %d pages by default)\n",
                 CorpusSize());
}

// Appends to `pages`, so repeated --pages options add up, and order and duplicates are kept:
// "0-7,12" gives nine entries. On false, items before the bad one may already have been added.
bool ParsePages(const std::string& list, std::vector<int32_t>& pages) {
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
        // For "3-7" the first strtol stops at the dash; this second call moves `rest` to the end
        // of the item, so the check below sees what follows the 7. "7-3" fails on b < a, and "-5"
        // on a < 0.
        if (dash != std::string::npos) b = std::strtol(item.c_str() + dash + 1, &rest, 10);
        if (rest == nullptr || *rest != '\0' || a < 0 || b < a || b >= CorpusSize()) return false;
        for (long i = a; i <= b; ++i) pages.push_back(static_cast<int32_t>(i));
    }
    return !pages.empty();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Variant> variants;
    std::vector<int32_t> pages;
    int32_t jobs = 4;
    bool perPage = false, list = false;
    std::string split, csv;
    EvalOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the option's value and advances the loop's own index past it. When no argument is
        // left it returns false, so the option's condition fails, the chain falls through to the
        // final else and usage is printed.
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
            if (!ParsePages(v, pages)) {
                std::fprintf(stderr, "quality-bench: bad page list '%s' (pages 0-%d)\n", v.c_str(), CorpusSize() - 1);
                return 2;
            }
        } else if (a == "--jobs" && next(v)) {
            // atoi gives 0 for text that is no number, so both "--jobs 0" and "--jobs x" mean one
            // worker.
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
    // The defaults go through the same parser as typed variants, so they also take their text as
    // their name.
    if (variants.empty()) {
        for (const char* text : {"default", "ocr"}) {
            Variant var;
            std::string error;
            (void)ParseVariant(text, var, error);
            variants.push_back(var);
        }
    }
    if (pages.empty())
        for (int32_t i = 0; i < CorpusSize(); ++i) pages.push_back(i);
    // Comes before --list too, because listing draws each page to learn its name.
    for (int32_t f = 0; f < kFontCount; ++f) {
        if (!CGlyphFont(FontPath(f)).Ok()) {
            std::fprintf(stderr, "quality-bench: cannot open the font '%s' (package fonts-dejavu-core)\n",
                         FontPath(f).c_str());
            return 3;
        }
    }
    if (list) {
        for (int32_t i : pages) {
            const PageRecipe r = CorpusRecipe(i);
            // Sizes are stored for 300 dpi. Multiplying before dividing keeps the integer result
            // useful: 2480 at 200 dpi gives 496000 / 300 = 1653, whereas 200 / 300 alone would be
            // 0.
            std::printf("%3d  %s  %d x %d\n", i, DrawPage(r).name.c_str(), r.width300 * r.dpi / 300, r.height300 * r.dpi / 300);
        }
        return 0;
    }
    if (!options.dumpDir.empty()) {
        std::error_code ec;
        // The outcome is judged by the is_directory test, since create_directories also returns
        // false for a directory that already exists. The error_code keeps both calls from
        // throwing.
        std::filesystem::create_directories(options.dumpDir, ec);
        if (!std::filesystem::is_directory(options.dumpDir, ec)) {
            std::fprintf(stderr, "quality-bench: cannot make the directory '%s'\n", options.dumpDir.c_str());
            return 3;
        }
    }
    // Remembers the request itself, as options.ocr may be switched off below; the tables are given
    // this value, so they can tell skipped OCR from OCR that was not asked for.
    bool ocrWanted = options.ocr;
    if (options.ocr && !TesseractAvailable()) {
        std::fprintf(stderr, "quality-bench: tesseract not found; OCR part skipped\n");
        options.ocr = false;
    }
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char scratch[] = "/tmp/quality-bench-XXXXXX";
    if (options.ocr) {
        if (mkdtemp(scratch) == nullptr) {
            std::fprintf(stderr, "quality-bench: cannot make a scratch directory; OCR part skipped\n");
            options.ocr = false;
        } else {
            options.scratch = scratch;
        }
    }

    std::printf("quality bench, corpus %d: %zu pages, variants:", kCorpusVersion, pages.size());
    for (const Variant& var : variants) {
        std::printf(" %s{", var.name.c_str());
        for (size_t k = 0; k < var.keys.size(); ++k)
            std::printf("%s%s=%s", k ? "," : "", var.keys[k].first.c_str(), var.keys[k].second.c_str());
        // PageDpi is shown as a placeholder because its value differs from page to page.
        std::printf("%s%s}", var.pageDpi && !var.keys.empty() ? "," : "", var.pageDpi ? "PageDpi=<page dpi>" : "");
    }
    std::printf("\n");
    // Output to a file or pipe is buffered, so without the flush the header would not appear until
    // much later in a long run.
    std::fflush(stdout);

    // Sized up front so that the vector never reallocates while workers write to it. Slot k
    // belongs to pages[k], which keeps the report in page order whichever worker finishes first.
    std::vector<PageResult> results(pages.size());
    std::atomic<size_t> nextPage{0};
    std::atomic<int32_t> done{0};
    // Progress only on a terminal, so logs and pipes get the table alone.
    const bool progress = isatty(STDERR_FILENO) != 0;
    auto worker = [&]() {
        // The atomic increment hands out each index once, so no lock is needed. Every worker stops
        // on its first index past the end: three pages and two workers leave the counter at 5.
        for (size_t k = nextPage++; k < pages.size(); k = nextPage++) {
            // Drawn inside the worker, so at most one drawn page per thread is held here at a
            // time.
            const CorpusPage page = DrawPage(CorpusRecipe(pages[k]));
            results[k] = EvaluatePage(page, variants, options);
            // The incremented value is kept in n, because reading `done` again could show another
            // worker's progress.
            const int32_t n = ++done;
            if (progress) std::fprintf(stderr, "\r%d/%zu pages", n, pages.size());
        }
    };
    std::vector<std::thread> threads;
    // No more threads than pages are started, as the surplus would find nothing to do.
    for (int32_t t = 0; t < std::min<int32_t>(jobs, static_cast<int32_t>(pages.size())); ++t) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();
    if (progress) std::fprintf(stderr, "\n");
    // Waits for the join because workers may still be using the directory. rmdir removes it only
    // when it is empty.
    if (options.ocr) rmdir(scratch);

    // Errors are reported after the run, in page order, and do not change the exit code.
    for (const PageResult& r : results)
        if (!r.error.empty()) std::fprintf(stderr, "quality-bench: %s: %s\n", r.name.c_str(), r.error.c_str());
    if (perPage) PrintPages(stdout, results, variants);
    // An unwritable CSV path ends the program here, after any per-page output but before the
    // summary tables.
    if (!csv.empty()) {
        FILE* f = std::fopen(csv.c_str(), "w");
        if (f == nullptr) {
            std::fprintf(stderr, "quality-bench: cannot write '%s'\n", csv.c_str());
            return 3;
        }
        WriteCsv(f, results, variants);
        std::fclose(f);
    }
    if (!split.empty()) {
        // One table per resolution, depth or layout, then the whole corpus.
        auto groupOf = [&](const PageResult& r) {
            // A layout group is the part of the page name before its first '-'. A name without one
            // forms a group by itself, since substr then takes the whole string.
            if (split == "dpi") return std::to_string(r.dpi) + " dpi";
            if (split == "bits") return std::to_string(r.bits) + " bits";
            return r.name.substr(0, r.name.find('-'));
        };
        std::vector<std::string> groups;
        for (const PageResult& r : results)
            if (std::find(groups.begin(), groups.end(), groupOf(r)) == groups.end()) groups.push_back(groupOf(r));
        // The labels sort as text, so "24 bits" would come before "8 bits".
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
    // Printed with or without --split, from the full results and not from the group sums.
    PrintTable(stdout, SumResults(results, variants.size()), variants, ocrWanted);
    return 0;
}
