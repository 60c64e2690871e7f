// Writes drawn pages and the C++ pipeline's results on them, for the Python
// tests to compare with byte for byte, and times the pipeline for the bench.
//
//   quillet-pyref pages DIR     templates.tpl, and per case NAME.page, NAME.result,
//                               NAME.cleaned (see WriteCase)
//   quillet-pyref bench DIR N   DIR/a4.page (an A4 300 dpi 8-bit form), then the
//                               milliseconds of N pipeline calls on it, one a line;
//                               N = 0: one call per line read from stdin, so that
//                               a bench can alternate these calls with its own
//   quillet-pyref threads T N   pages/s of T threads, each with its own pipeline,
//                               running N pages each of that A4 form
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/page_drawing.h"
#include "match/line_template.h"
#include "match/template_builder.h"
#include "quillet/pipeline.hpp"

namespace {

struct Case {
    const char* name;
    int32_t bitsPerPixel;
    int32_t grayType;
    bool deskew;
};

// Every depth with the default options, and colour with options that change the result.
constexpr Case kCases[] = {
    {"bw", 1, 0, false},
    {"gray", 8, 0, false},
    {"rgb", 24, 0, false},
    {"rgb-gray6-deskew", 24, 6, true},
};

quillet::PageImage ToPage(const CRasterImage& raster) {
    quillet::PageImage page;
    if (!page.Allocate(raster.width, raster.height, raster.bitCount, 300)) std::abort();
    for (int32_t y = 0; y < raster.height; ++y)
        for (int32_t i = 0; i < raster.stride; ++i) page.Row(y)[i] = raster.rows[y][i];
    return page;
}

// A page file: "QPAGE width height bitsPerPixel stride\n" and the rows.
bool WritePage(const std::string& path, const quillet::PageImage& page) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::fprintf(f, "QPAGE %d %d %d %d\n", page.width, page.height, page.bitsPerPixel, page.stride);
    const bool ok = std::fwrite(page.pixels.data(), 1, page.pixels.size(), f) == page.pixels.size();
    return std::fclose(f) == 0 && ok;
}

void PrintLine(std::FILE* f, char dir, const quillet::Line& l) {
    std::fprintf(f, "line %c %d %d %d %d %d %d %a %a %a %d %d\n", dir, l.candidate, l.kind, l.x1, l.y1, l.x2, l.y2,
                 l.angle, l.width, l.quality, l.offSkew, l.reliable);
}

// NAME.result: the result's fields, doubles in hexadecimal so that nothing is
// rounded; NAME.cleaned: the cleaned page as a page file.
bool WriteResult(const std::string& base, const quillet::PageResult& r) {
    std::FILE* f = std::fopen((base + ".result").c_str(), "w");
    if (f == nullptr) return false;
    std::fprintf(f, "status %s\ndetected %d\nskew %a\nerased %d\n", quillet::StatusName(r.status), r.detected ? 1 : 0,
                 r.skew, r.erased);
    for (const quillet::Line& l : r.horizontal) PrintLine(f, 'h', l);
    for (const quillet::Line& l : r.vertical) PrintLine(f, 'v', l);
    for (const quillet::TemplateScore& s : r.ranking) std::fprintf(f, "rank %d %a %d\n", s.id, s.score, s.index);
    return std::fclose(f) == 0 && WritePage(base + ".cleaned", r.cleaned);
}

FrameLine ToFrameLine(const quillet::Line& l) {
    return FrameLine{l.candidate, l.kind, l.x1, l.y1, l.x2, l.y2, l.angle, l.width, l.quality, l.offSkew, l.reliable};
}

// A template record of the lines the pipeline finds on `page`, appended to `path`.
bool AppendTemplate(const std::string& path, int32_t id, const quillet::PageImage& page) {
    const quillet::PageResult r = quillet::ProcessPage(page, quillet::PipelineOptions{});
    std::vector<FrameLine> h, v;
    for (const auto& l : r.horizontal) h.push_back(ToFrameLine(l));
    for (const auto& l : r.vertical) v.push_back(ToFrameLine(l));
    auto record = std::make_unique<LineTemplate>();
    if (BuildTemplateRecord(id, h.data(), static_cast<int32_t>(h.size()), v.data(), static_cast<int32_t>(v.size()),
                            r.width, r.height, r.skew, *record, nullptr, nullptr) != kBuildDone)
        return false;
    return WriteTemplateRecord(path, *record, true) == kTemplateWriteDone;
}

int WritePages(const std::string& dir) {
    const fixtures::Page form = fixtures::DrawForm(fixtures::SmallFormLayout());
    fixtures::FormLayout other = fixtures::SmallFormLayout();
    other.rows = 3;
    other.cols = 2;
    const std::string templates = dir + "/templates.tpl";
    std::remove(templates.c_str());
    if (!AppendTemplate(templates, 7, ToPage(fixtures::ToRaster(fixtures::DrawForm(other), 8))) ||
        !AppendTemplate(templates, 3, ToPage(fixtures::ToRaster(form, 8))))
        return 1;
    // A slight turn, so that deskewing has work to do.
    const fixtures::Page turned = fixtures::Rotate(form, 0.01);
    for (const Case& c : kCases) {
        const quillet::PageImage page = ToPage(fixtures::ToRaster(c.deskew ? turned : form, c.bitsPerPixel, 20, 235, 12));
        quillet::PipelineOptions options;
        options.templatesPath = templates;
        options.grayType = c.grayType;
        options.deskew = c.deskew;
        const std::string base = dir + "/" + c.name;
        if (!WritePage(base + ".page", page) || !WriteResult(base, quillet::ProcessPage(page, options))) return 1;
    }
    return 0;
}

int Bench(const std::string& dir, int runs) {
    const quillet::PageImage page = ToPage(fixtures::ToRaster(fixtures::DrawForm(fixtures::FormLayout{}), 8));
    if (!WritePage(dir + "/a4.page", page)) return 1;
    quillet::PagePipeline pipeline;
    char line[64];
    for (int i = 0; runs > 0 ? i < runs : std::fgets(line, sizeof line, stdin) != nullptr; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const quillet::PageResult r = pipeline.Run(page);
        const auto t1 = std::chrono::steady_clock::now();
        if (r.status != quillet::Status::kOk) return 1;
        std::printf("%.3f\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
        std::fflush(stdout);
    }
    return 0;
}

// The same pages on `threads` threads with one pipeline each, for comparing the
// Python module's thread scaling with the library's own on the same machine.
int Threads(int threads, int pagesEach) {
    const quillet::PageImage page = ToPage(fixtures::ToRaster(fixtures::DrawForm(fixtures::FormLayout{}), 8));
    std::vector<std::thread> workers;
    const auto t0 = std::chrono::steady_clock::now();
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&page, pagesEach] {
            quillet::PagePipeline pipeline;
            for (int i = 0; i < pagesEach; ++i) (void)pipeline.Run(page);
        });
    for (std::thread& w : workers) w.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.3f\n", threads * pagesEach / seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "pages" && argc == 3) return WritePages(argv[2]);
    if (mode == "bench" && argc == 4) return Bench(argv[2], std::atoi(argv[3]));
    if (mode == "threads" && argc == 4) return Threads(std::atoi(argv[2]), std::atoi(argv[3]));
    std::fprintf(stderr, "usage: quillet-pyref pages DIR | bench DIR RUNS | threads THREADS PAGES\n");
    return 2;
}
