// One input file through a pipeline: its pages read one at a time, each run and
// written to a staging file, the reports of the file handed out when it is
// complete, its outputs put in place after that.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "quillet/batch.hpp"

namespace quillet {

// Hooks of a file's run, called on the running thread.
struct FileHooks {
    std::function<void(int32_t pageCount)> opened;  // once the pages are counted
    std::function<void()> pageDone;                 // after every page
    std::function<void(PageReport&)> pagePixels;    // a processed page, before its pixels are dropped
};

struct FileRunOptions {
    bool skipExisting = false;
    bool partial = false;          // see BatchOptions::partial
    bool makeDirectories = false;  // create the missing directories of the outputs
    std::function<bool()> stopRequested;  // true: start no further page
};

// A complete output file waiting beside its target.
struct StagedOutput {
    std::string staged;
    std::string target;
};

struct FileRun {
    std::vector<PageReport> reports;   // one per page read, or one with page 0
    std::vector<StagedOutput> outputs; // to be put in place after the reports were given
    bool stopped = false;              // the stop came before the file's last page
};

// Runs the file and returns one report per page (one report with page 0 when the
// file cannot be read, is left out, or its outputs' directory cannot be made).
// Without `partial` the outputs of a file are staged only when every page came
// through; otherwise the processed pages are reported as withheld.
FileRun RunFile(const BatchFile& file, PagePipeline& pipeline, const FileRunOptions& options, const FileHooks& hooks);

// Puts the staged outputs of `run` in place. A report whose output could not be
// put in place becomes a file error; their indices are returned.
std::vector<size_t> PutOutputsInPlace(FileRun& run);

// Removes the staged outputs of `run` (a run whose reports will not be given).
void DiscardOutputs(FileRun& run);

}  // namespace quillet
