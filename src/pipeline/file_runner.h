// One input file through a pipeline: its pages read one at a time, each run and
// written to its output, the reports of the file handed out when it is complete.
#pragma once

#include <functional>
#include <vector>

#include "quillet/batch.hpp"

namespace quillet {

// Hooks of a file's run, called on the running thread.
struct FileHooks {
    std::function<void(int32_t pageCount)> opened;  // once the pages are counted
    std::function<void()> pageDone;                 // after every page
    std::function<void(PageReport&)> pagePixels;    // a processed page, before its pixels are dropped
};

// Runs the file and returns one report per page (one report with page 0 when the
// file cannot be read). A multi-page TIFF output is put in place only when every
// page of the file came through; otherwise every page's report tells why not.
std::vector<PageReport> RunFile(const BatchFile& file, PagePipeline& pipeline, bool skipExisting,
                                const FileHooks& hooks);

}  // namespace quillet
