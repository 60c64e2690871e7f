// Prints every result of the page pipeline on a fixed set of pages, one line per
// page and profile: each found line to 17 digits, the skew, the erased count and
// a hash of the cleaned page. Two builds that print the same text give the same
// results; speed work compares its output with that of the build before it.
//   result-digest [SAMPLES_DIR] [--preset NAME] [--quick] [--threads N]
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/page_drawing.h"
#include "pipeline/page_convert.h"
#include "quillet/page_files.hpp"
#include "quillet/pipeline.hpp"

namespace {

struct NamedPage {
    std::string name;
    quillet::PageImage page;
};

uint64_t HashPage(const quillet::PageImage& p) {
    uint64_t h = 1469598103934665603ull;
    const int32_t rowBytes = (p.width * p.bitsPerPixel + 7) / 8;
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t* row = p.Row(y);
        for (int32_t i = 0; i < rowBytes; ++i) {
            uint8_t b = row[i];
            // Bits past the width of the last byte are padding.
            if (p.bitsPerPixel == 1 && i == rowBytes - 1 && (p.width & 7) != 0) b &= static_cast<uint8_t>(0xff << (8 - (p.width & 7)));
            h = (h ^ b) * 1099511628211ull;
        }
    }
    return h;
}

void Add(std::vector<NamedPage>& pages, const std::string& name, const fixtures::Page& drawn, int32_t bits,
         int32_t noise = 0) {
    NamedPage np{name + "/" + std::to_string(bits), {}};
    if (!quillet::CopyFromRaster(fixtures::ToRaster(drawn, bits, 20, 235, noise, 3), np.page, 300)) return;
    pages.push_back(std::move(np));
}

void AddDrawnPages(std::vector<NamedPage>& pages, bool quick) {
    const fixtures::Page dense = fixtures::DrawDenseForm(2480, 3508, 11);
    for (int32_t bits : {1, 8, 24}) Add(pages, "dense-a4", dense, bits, bits == 1 ? 0 : 12);
    if (quick) return;
    const fixtures::Page form = fixtures::DrawForm(fixtures::FormLayout{});
    for (int32_t bits : {1, 8}) Add(pages, "form-a4", form, bits);
    Add(pages, "form-a4-turned", fixtures::Rotate(form, 0.035), 1);
    Add(pages, "small-form", fixtures::DrawForm(fixtures::SmallFormLayout()), 8, 20);
    for (auto [w, h] : {std::pair{1749, 2481}, std::pair{997, 1403}, std::pair{203, 131}, std::pair{1031, 1}, std::pair{1, 517}}) {
        const std::string name = "dense-" + std::to_string(w) + "x" + std::to_string(h);
        for (int32_t bits : {1, 8, 24}) Add(pages, name, fixtures::DrawDenseForm(w, h, 5), bits, 9);
    }
    Add(pages, "noise-30", fixtures::DrawNoise(1200, 900, 300, 4), 1);
    Add(pages, "noise-8", fixtures::DrawNoise(1200, 900, 80, 5), 8);
}

void AddSamplePages(std::vector<NamedPage>& pages, const std::string& dir) {
    std::error_code ec;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (quillet::IsImagePath(e.path().string())) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        quillet::PageFileReader reader;
        std::string reason;
        if (reader.Open(f, reason) != quillet::Status::kOk) continue;
        for (int32_t i = 0; i < reader.PageCount(); ++i) {
            NamedPage np{std::filesystem::path(f).filename().string() + "#" + std::to_string(i), {}};
            if (reader.ReadPage(i, np.page, reason) == quillet::Status::kOk) pages.push_back(std::move(np));
        }
    }
}

void PrintLines(const char* tag, const std::vector<quillet::Line>& lines) {
    std::printf(" %s%zu", tag, lines.size());
    for (const auto& l : lines)
        std::printf(" [%d %d %d %d %d %d %.17g %.17g %.17g %d %d]", l.candidate, l.kind, l.x1, l.y1, l.x2, l.y2, l.angle,
                    l.width, l.quality, l.offSkew, l.reliable);
}

}  // namespace

int main(int argc, char** argv) {
    std::string samples;
    std::string preset;
    int32_t threads = 1;
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--preset") == 0 && i + 1 < argc) preset = argv[++i];
        else if (std::strcmp(argv[i], "--quick") == 0) quick = true;
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) threads = std::atoi(argv[++i]);
        else samples = argv[i];
    }
    std::vector<NamedPage> pages;
    AddDrawnPages(pages, quick);
    if (!samples.empty()) AddSamplePages(pages, samples);
    quillet::PipelineOptions options;
    options.preset = preset;
    options.threads = threads;
    quillet::PagePipeline pipeline(options);
    for (const auto& np : pages) {
        const quillet::PageResult r = pipeline.Run(np.page);
        std::printf("%s status=%d dpi=%d skew=%.17g erased=%d clean=%016" PRIx64, np.name.c_str(),
                    static_cast<int>(r.status), r.dpi, r.skew, r.erased, HashPage(r.cleaned));
        PrintLines("H", r.horizontal);
        PrintLines("V", r.vertical);
        std::printf("\n");
    }
    return 0;
}
