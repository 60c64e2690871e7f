// Writes an HTML batch report of many pages from generated page reports, for
// measuring the report: its size per page and how fast a browser opens it.
//   html-report-fill DIR [PAGES]   (default 10000 pages)
// Every page carries the thumbnails of one drawn A4 page at 300 dpi (each page's
// files are written, the pictures are the same); the statuses and figures vary
// as in a batch with a few failures and pages where nothing was found.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixtures/page_drawing.h"
#include "image/image_data.h"
#include "pipeline/page_convert.h"
#include "pipeline/thumbnail.h"
#include "quillet/batch_report.hpp"
#include "quillet/pipeline.hpp"

namespace {

// A processed A4 page with its thumbnails, as a worker hands it over.
quillet::PageReport DrawnPage() {
    fixtures::FormLayout layout;
    layout.seed = 7;
    layout.rows = 14;
    layout.cols = 4;
    const CRasterImage raster = fixtures::ToRaster(fixtures::DrawForm(layout), 8, 30, 225, 12, 3);
    quillet::PageImage page;
    (void)quillet::CopyFromRaster(raster, page, 300);
    quillet::PipelineOptions options;
    options.keepBinarized = true;
    quillet::PageReport rep;
    rep.result = quillet::ProcessPage(page, options);
    quillet::MakeThumbnails(rep, quillet::kReportThumbnailWidth);
    rep.result.binarized = quillet::PageImage();
    rep.result.cleaned = quillet::PageImage();
    return rep;
}

// Page `i` of the batch: every 50th failed, every 30th with nothing found.
quillet::PageReport PageNumber(const quillet::PageReport& drawn, int64_t i) {
    char name[64];
    std::snprintf(name, sizeof name, "scans/box-%03lld/page-%06lld.tif", static_cast<long long>(i / 500),
                  static_cast<long long>(i));
    quillet::PageReport rep;
    rep.file = name;
    rep.page = 1;
    rep.pageCount = 1;
    rep.output = std::string("clean/") + (name + 6);
    if (i % 50 == 7) {
        rep.page = rep.pageCount = 0;  // as for a file that cannot be read
        rep.result.status = quillet::Status::kFileError;
        rep.result.reason = "cannot read '" + rep.file + "': not an image file";
        return rep;
    }
    rep.result = drawn.result;
    rep.thumbBefore = drawn.thumbBefore;
    rep.thumbAfter = drawn.thumbAfter;
    rep.result.horizontal.resize(static_cast<size_t>(10 + i % 13));
    rep.result.vertical.resize(static_cast<size_t>(3 + i % 7));
    rep.result.erased = static_cast<int32_t>(10 + i % 17);
    rep.result.skew = static_cast<double>(i % 41 - 20) * 0.0003;
    rep.result.times.detectMs = 20.0 + static_cast<double>(i % 97);
    if (i % 30 == 11) {
        rep.result.status = quillet::Status::kNothingFound;
        rep.result.reason = "no lines found";
        rep.result.horizontal.clear();
        rep.result.vertical.clear();
        rep.result.erased = 0;
    }
    return rep;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: html-report-fill DIR [PAGES]\n");
        return 2;
    }
    const long long pages = argc == 3 ? std::atoll(argv[2]) : 10000;
    const quillet::PageReport drawn = DrawnPage();
    if (drawn.thumbBefore.Empty() || drawn.thumbAfter.Empty()) {
        std::fprintf(stderr, "html-report-fill: the drawn page gave no thumbnails\n");
        return 3;
    }
    quillet::HtmlReport report;
    std::string reason;
    if (report.Open(argv[1], reason) != quillet::Status::kOk) {
        std::fprintf(stderr, "html-report-fill: %s\n", reason.c_str());
        return 3;
    }
    const auto start = std::chrono::steady_clock::now();
    for (long long i = 0; i < pages; ++i)
        if (report.Add(PageNumber(drawn, i), reason) != quillet::Status::kOk) {
            std::fprintf(stderr, "html-report-fill: %s\n", reason.c_str());
            return 3;
        }
    quillet::BatchSummary summary;
    summary.pages = pages;
    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (report.Finish(summary, reason) != quillet::Status::kOk) {
        std::fprintf(stderr, "html-report-fill: %s\n", reason.c_str());
        return 3;
    }
    std::printf("wrote %s: %lld pages in %.2f s (%.2f ms per page)\n", argv[1], pages, summary.seconds,
                1000.0 * summary.seconds / static_cast<double>(std::max(1LL, pages)));
    return 0;
}
