// Many files through the page pipeline on several threads: one worker per job,
// each with its own pipeline and engine, files taken in turn from a bounded
// window, every page reported in input order, outputs written whole or not at all.
#pragma once

#include <atomic>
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
    // True: every "{page}" in the file name of `output` and `overlay` is replaced by
    // the page's number (1 = first), and every page goes to a file of its own.
    bool pageInName = false;
    // Not empty: the file is not opened; one report (page 0) gives it as a file error
    // with this reason ("not a regular file", a name shared with another input, ...).
    std::string refused{};
    // Not empty: the file is not opened; one report (page 0) gives it as skipped
    // with this reason ("not an image file name", ...).
    std::string skipped{};
};

struct BatchOptions {
    PipelineOptions pipeline;  // erase and keepBinarized are set as the outputs need
    int32_t jobs = 0;          // workers; 0: one per hardware thread, or per pipeline.threads of them
                               // (each worker's page runs on pipeline.threads threads)
    bool skipExisting = false; // leave pages whose output file is already there
    int32_t window = 0;        // files in work or waiting to be reported, per job; 0: 2
    int32_t thumbnailWidth = 0; // > 0: each page's report carries thumbnails at most this wide
    // A file whose pages did not all come through (a page that cannot be read or
    // processed, or the batch stopped within the file) writes nothing unless this
    // is set; then it writes the pages that came through.
    bool partial = false;
    bool makeDirectories = false;  // create the missing directories of each output
    // When set and true, no new page is started: pages in work are finished and
    // reported, files not started are left (BatchSummary::filesNotStarted).
    const std::atomic<bool>* stop = nullptr;
};

// What happened to one page, without its pixels (but for the thumbnails asked for).
struct PageReport {
    std::string file;      // the input path as given
    int32_t page = 0;      // 1 = first page; 0 when the file itself could not be read or was left out
    int32_t pageCount = 0; // pages of the file (0 when it could not be read)
    std::string output;    // the file this page went to, empty when none
    std::string overlay;
    bool skipped = false;  // its output was there already (skipExisting), or the file was
                           // left out (BatchFile::skipped; the reason says why)
    bool processed = false;  // the page went through the pipeline and left a page to write
                             // (found, nothing found, or below the minimum score)
    bool written = false;    // every output asked for holds this page
    // The page was processed, but its file did not come through whole, so nothing
    // of the file was written (see BatchOptions::partial); the reason says why.
    bool withheld = false;
    // RunBatch numbers its reports from 0 in the order it gives them. A report with
    // `correction` set repeats the number of an earlier one: that page's output could
    // not be put in place after its report was given, and this report tells why.
    int64_t sequence = 0;
    bool correction = false;
    PageResult result;     // status and reason also tell file failures (kFileError, kPageTooLarge)
    // With BatchOptions::thumbnailWidth, for pages that were processed: the page as the
    // detector saw it with the found lines over it (24 bits; horizontal red, vertical blue)
    // and the cleaned page (8-bit gray), scaled down by the worker.
    PageImage thumbBefore;
    PageImage thumbAfter;
};

struct BatchSummary {
    int64_t pages = 0;         // page reports given (corrections not counted twice), skipped ones included
    int64_t ok = 0;
    int64_t nothingFound = 0;  // kNothingFound and kNoMatch
    int64_t failed = 0;        // every other status: unreadable files and pages, failed writes
    int64_t skipped = 0;
    int64_t processed = 0;     // pages that went through the pipeline (PageReport::processed)
    int64_t written = 0;       // pages whose outputs were all written
    int64_t withheld = 0;      // processed, not written: their file did not come through whole
    int64_t filesNotStarted = 0;  // files left when the batch was stopped
    bool stopped = false;      // BatchOptions::stop ended the batch early
    double seconds = 0.0;
};

// Called on the thread that runs the batch, page by page in input order. The
// outputs of a file are put in place after its reports were given, so that a
// caller that records each report as it comes has recorded every page whose
// output exists.
using PageCallback = std::function<void(const PageReport&)>;
// Called on the same thread after each report: pages done, pages known so far
// (pages of the files opened, plus one for each file not yet opened), seconds since the start.
using ProgressCallback = std::function<void(int64_t done, int64_t total, double seconds)>;

// Runs every file. Never throws; failures are reported per page and the batch goes on.
BatchSummary RunBatch(const std::vector<BatchFile>& files, const BatchOptions& options, const PageCallback& onPage,
                      const ProgressCallback& onProgress = nullptr);

// Runs one file on the calling thread with `pipeline` (its options decide the
// stages), writing its outputs; every page is handed to `onPage` once its outputs
// are in place.
void ProcessFile(const BatchFile& file, PagePipeline& pipeline, bool skipExisting, const PageCallback& onPage);

}  // namespace quillet
