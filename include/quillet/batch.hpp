// Many files through the page pipeline on several threads: one worker per job,
// each with its own pipeline and engine, files taken in turn from a bounded
// window, every page reported in input order, outputs written whole or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quillet/pipeline.hpp"

namespace quillet {

// One input file and where its results go.
struct BatchFile {
    std::string input;
    std::string output;   // cleaned pages; empty: none written. A .tif keeps every page in one
                          // file; other formats get one file per page of a multi-page input
    std::string overlay;  // the found lines drawn over the black-and-white page; empty: none
};

struct BatchOptions {
    PipelineOptions pipeline;  // erase and keepBinarized are set as the outputs need
    int32_t jobs = 0;          // workers; 0: one per hardware thread
    bool skipExisting = false; // leave pages whose output file is already there
    int32_t window = 0;        // files in work or waiting to be reported, per job; 0: 2
    int32_t thumbnailWidth = 0; // > 0: each page's report carries thumbnails at most this wide
};

// What happened to one page, without its pixels (but for the thumbnails asked for).
struct PageReport {
    std::string file;      // the input path as given
    int32_t page = 0;      // 1 = first page; 0 when the file itself could not be read
    int32_t pageCount = 0; // pages of the file (0 when it could not be read)
    std::string output;    // the file this page went to, empty when none
    std::string overlay;
    bool skipped = false;  // its output was there already (skipExisting)
    PageResult result;     // status and reason also tell file failures (kFileError, kPageTooLarge)
    // With BatchOptions::thumbnailWidth, for pages that were processed: the page as the
    // detector saw it with the found lines over it (24 bits; horizontal red, vertical blue)
    // and the cleaned page (8-bit gray), scaled down by the worker.
    PageImage thumbBefore;
    PageImage thumbAfter;
};

struct BatchSummary {
    int64_t pages = 0;         // page reports given, skipped ones included
    int64_t ok = 0;
    int64_t nothingFound = 0;  // kNothingFound and kRejected
    int64_t failed = 0;        // every other status: unreadable files and pages, failed writes
    int64_t skipped = 0;
    double seconds = 0.0;
};

// Called on the thread that runs the batch, page by page in input order.
using PageCallback = std::function<void(const PageReport&)>;
// Called on the same thread after each report: pages done, pages known so far
// (pages of the files opened, plus one for each file not yet opened), seconds since the start.
using ProgressCallback = std::function<void(int64_t done, int64_t total, double seconds)>;

// Runs every file. Never throws; failures are reported per page and the batch goes on.
BatchSummary RunBatch(const std::vector<BatchFile>& files, const BatchOptions& options, const PageCallback& onPage,
                      const ProgressCallback& onProgress = nullptr);

// Runs one file on the calling thread with `pipeline` (its options decide the
// stages), writing its outputs; every page is handed to `onPage` as it is done.
void ProcessFile(const BatchFile& file, PagePipeline& pipeline, bool skipExisting, const PageCallback& onPage);

}  // namespace quillet
