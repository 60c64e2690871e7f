// The page's own resolution estimate on pages of known resolution: the real
// samples (when a folder is given), the quality corpus, and the fixtures' forms
// drawn at several resolutions. One line per page: true and estimated dpi, what
// was measured, and the estimate's time; then the median time on an A4 page at
// 300 dpi.
//   dpi-estimate-report [SAMPLES_DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus.h"
#include "engine/line_engine.h"
#include "fixtures/page_drawing.h"
#include "page_run.h"
#include "pipeline/dpi_estimate.h"
#include "pipeline/page_convert.h"
#include "quillet/page_files.hpp"

namespace {

double Now() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// True resolutions of the samples, by file name (0: not known).
int32_t SampleDpi(const std::string& name) {
    if (name.find("handprint-form") != std::string::npos) return 300;
    if (name.find("table-scan") != std::string::npos) return 150;
    if (name.find("music-staff") != std::string::npos) return 150;
    if (name.find("filled-form") != std::string::npos) return 200;
    if (name.find("table-page") != std::string::npos) return 200;
    return 0;
}

struct Tally {
    int32_t pages = 0;
    int32_t exact = 0;      // the estimate
    int32_t textExact = 0;  // the letters alone
};

void Report(const std::string& name, int32_t trueDpi, const CImageData& bwRaster, Tally& tally) {
    quillet::PageImage bw;
    if (!quillet::CopyFromRaster(bwRaster, bw, 0)) return;
    const double t = Now();
    const quillet::TextMeasure m = quillet::MeasureText(bw);
    const int32_t textDpi = quillet::DpiFromText(m);
    const int32_t paperDpi = quillet::DpiFromPaperSize(bw.width, bw.height, textDpi);
    const int32_t dpi = paperDpi > 0 ? paperDpi : textDpi;
    const double ms = Now() - t;
    ++tally.pages;
    if (dpi == trueDpi) ++tally.exact;
    if (textDpi == trueDpi) ++tally.textExact;
    std::printf("%-44s true %4d est %4d (text %4d paper %4d)  n %6d  h25 %5.1f h50 %5.1f h75 %5.1f  K %5.2f  %6.1f ms\n", name.c_str(), trueDpi,
                dpi, textDpi, paperDpi, m.components, m.heightLow, m.heightMedian, m.heightHigh, m.heightMedian > 0 ? trueDpi / m.heightMedian : 0.0, ms);
}

CRasterImage Binarized(const quillet::PageImage& page) {
    CRasterImage out;
    if (CLineEngine::LoadPageRows(quillet::RowTable(page).data(), page.width, page.height, page.bitsPerPixel, out) !=
        ResultCode::kOk)
        return CRasterImage();
    return out;
}

void Samples(const std::string& dir, Tally& tally) {
    std::error_code ec;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (quillet::IsImagePath(e.path().string())) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        quillet::PageFileReader reader;
        std::string reason;
        quillet::PageImage page;
        if (reader.Open(f, reason) != quillet::Status::kOk || reader.ReadPage(0, page, reason) != quillet::Status::kOk)
            continue;
        const std::string name = std::filesystem::path(f).filename().string();
        std::printf("(%s states %d dpi)\n", name.c_str(), page.dpi);
        Report(name, SampleDpi(name), Binarized(page), tally);
    }
}

void Corpus(Tally& tally) {
    for (int32_t i = 0; i < quality::CorpusSize(); ++i) {
        const quality::CorpusPage page = quality::DrawPage(quality::CorpusRecipe(i));
        Report(page.name, page.dpi, quality::BinarizedPage(quality::RenderPage(page)), tally);
    }
}

// A 300-dpi drawing at `dpi`, nearest neighbour.
fixtures::Page Resampled(const fixtures::Page& p, int32_t dpi) {
    const int32_t w = static_cast<int32_t>(static_cast<int64_t>(p.width) * dpi / 300);
    const int32_t h = static_cast<int32_t>(static_cast<int64_t>(p.height) * dpi / 300);
    fixtures::Page out(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            out.label[static_cast<size_t>(y) * w + x] = p.At(x * 300 / dpi, y * 300 / dpi);
    return out;
}

void Drawn(Tally& tally) {
    const fixtures::Page form = fixtures::DrawForm(fixtures::FormLayout{});
    const fixtures::Page dense = fixtures::DrawDenseForm(2480, 3508, 11);
    for (int32_t dpi : {150, 200, 300, 400}) {
        Report("fixture form " + std::to_string(dpi), dpi, fixtures::ToRaster(Resampled(form, dpi), 1), tally);
        Report("fixture dense " + std::to_string(dpi), dpi, fixtures::ToRaster(Resampled(dense, dpi), 1), tally);
    }
}

void TimeA4() {
    quillet::PageImage bw;
    if (!quillet::CopyFromRaster(fixtures::ToRaster(fixtures::DrawDenseForm(2480, 3508, 11), 1), bw, 0)) return;
    std::vector<double> times;
    int32_t dpi = 0;
    for (int32_t i = 0; i < 21; ++i) {
        const double t = Now();
        dpi = quillet::EstimateDpi(bw);
        times.push_back(Now() - t);
    }
    std::sort(times.begin(), times.end());
    std::printf("A4 300 dpi dense form: estimate %d, median %.2f ms (min %.2f, max %.2f) over 21 runs\n", dpi,
                times[times.size() / 2], times.front(), times.back());
}

}  // namespace

int main(int argc, char** argv) {
    Tally samples, corpus, drawn;
    if (argc > 1) Samples(argv[1], samples);
    Corpus(corpus);
    Drawn(drawn);
    std::printf("exact: samples %d/%d, corpus %d/%d, drawn %d/%d\n", samples.exact, samples.pages, corpus.exact,
                corpus.pages, drawn.exact, drawn.pages);
    std::printf("letters alone exact: samples %d/%d, corpus %d/%d, drawn %d/%d\n", samples.textExact,
                samples.pages, corpus.textExact, corpus.pages, drawn.textExact, drawn.pages);
    TimeA4();
    return 0;
}
