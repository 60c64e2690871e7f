// A batch's report as static web pages in one directory: index.html lists every
// page with its thumbnails (before: the black-and-white page with the found lines,
// after: the cleaned page) and its figures, problems first, sortable and
// filterable by status. It is read from the disk as it is: no server, no network.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "quillet/batch.hpp"

namespace quillet {

// The width of the thumbnails the report is made for (BatchOptions::thumbnailWidth).
inline constexpr int32_t kReportThumbnailWidth = 200;

// Writes the report as the pages come: DIR/index.html once, the thumbnails of
// each page at once (DIR/thumbs/), the page records (DIR/data/) every 100 pages
// and at least every `flushSeconds`, so that a run that stops early leaves a
// report of the pages done. Every file is written whole or not at all.
class HtmlReport {
public:
    HtmlReport();
    ~HtmlReport();
    HtmlReport(const HtmlReport&) = delete;
    HtmlReport& operator=(const HtmlReport&) = delete;

    // Creates DIR (and its parents) and writes the index page with no pages yet.
    // Returns kOk, or kFileError with a reason.
    Status Open(const std::string& dir, std::string& reason);
    // Adds one page with the thumbnails its report carries. Returns kOk, or
    // kFileError with a reason; the page is listed all the same, without the
    // pictures that could not be written.
    Status Add(const PageReport& rep, std::string& reason);
    // Writes the records not written yet and marks the report complete with the
    // batch's time. Returns kOk, or kFileError with a reason.
    Status Finish(const BatchSummary& summary, std::string& reason);

    double flushSeconds = 1.0;  // records are written at least this often; 0: after every page

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace quillet
