// Workers take files in input order from a window that moves as the calling
// thread reports them: a worker may start file i only while i is fewer than
// `window` files ahead of the next file to report, which bounds both the work in
// flight and the reports held back. Each worker owns its pipeline and engine;
// the engines' per-thread state keeps them apart. The calling thread gives a
// file's reports, then puts its outputs in place.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "pipeline/file_runner.h"
#include "pipeline/thumbnail.h"
#include "quillet/batch.hpp"

namespace quillet {
namespace {

// Files per job in the window when none is given.
constexpr int32_t kDefaultWindowPerJob = 2;
// How often the progress is given, and a stop looked for, while the next file to
// report is in work.
constexpr auto kProgressInterval = std::chrono::milliseconds(200);

// Adds (sign 1) or takes back (sign -1) one report in the summary.
void Count(const PageReport& rep, BatchSummary& s, int64_t sign) {
    s.pages += sign;
    if (rep.skipped) {
        s.skipped += sign;
    } else if (rep.withheld) {
        s.withheld += sign;
    } else if (rep.result.status == Status::kOk) {
        s.ok += sign;
    } else if (rep.result.status == Status::kNothingFound || rep.result.status == Status::kNoMatch) {
        s.nothingFound += sign;
    } else {
        s.failed += sign;
    }
    if (rep.processed) s.processed += sign;
    if (rep.written) s.written += sign;
}

// Gives the reports of one file run in order, then puts its outputs in place;
// a page whose output could not be put in place is given again, corrected.
class Reporter {
public:
    Reporter(const PageCallback& onPage, BatchSummary& summary) : onPage(onPage), summary(summary) {}

    void Deliver(FileRun& run) {
        if (run.stopped) summary.stopped = true;
        // A file taken just as the stop came, before its first page.
        if (run.stopped && run.reports.empty()) ++summary.filesNotStarted;
        const int64_t first = next;
        for (PageReport& rep : run.reports) {
            rep.sequence = next++;
            Count(rep, summary, 1);
            if (onPage) onPage(rep);
        }
        // What a correction changes, to take it back from the summary.
        std::vector<std::pair<Status, bool>> before;
        before.reserve(run.reports.size());
        for (const PageReport& rep : run.reports) before.emplace_back(rep.result.status, rep.written);
        for (size_t i : PutOutputsInPlace(run)) {
            PageReport& rep = run.reports[i];
            PageReport earlier = rep;
            earlier.result.status = before[i].first;
            earlier.written = before[i].second;
            Count(earlier, summary, -1);
            rep.sequence = first + static_cast<int64_t>(i);
            rep.correction = true;
            Count(rep, summary, 1);
            if (onPage) onPage(rep);
        }
    }

private:
    const PageCallback& onPage;
    BatchSummary& summary;
    int64_t next = 0;
};

struct FileSlot {
    FileRun run;
    bool done = false;
};

class BatchState {
public:
    BatchState(const std::vector<BatchFile>& files, const BatchOptions& options, size_t window)
        : files(files), options(options), window(window), slots(files.size()), known(static_cast<int64_t>(files.size())) {}

    // The worker loop: claims files, runs them, hands in their runs.
    void Work(PagePipeline& pipeline) {
        FileHooks hooks;
        hooks.opened = [this](int32_t count) { known += count - 1; };
        hooks.pageDone = [this] {
            ++done;
            wake.notify_all();
        };
        hooks.pagePixels = ThumbnailMaker(options.thumbnailWidth);
        FileRunOptions runOptions = RunOptions();
        for (;;) {
            size_t i = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                claimable.wait(lock, [&] {
                    return Halting() || nextClaim >= files.size() || nextClaim < nextReport + window;
                });
                if (Halting() || nextClaim >= files.size()) return;
                i = nextClaim++;
            }
            FileRun run = RunGuarded(files[i], pipeline, runOptions, hooks);
            {
                std::lock_guard<std::mutex> lock(mutex);
                slots[i].run = std::move(run);
                slots[i].done = true;
            }
            wake.notify_all();
        }
    }

    FileRunOptions RunOptions() const {
        FileRunOptions runOptions;
        runOptions.skipExisting = options.skipExisting;
        runOptions.partial = options.partial;
        runOptions.makeDirectories = options.makeDirectories;
        runOptions.stopRequested = [this] { return Halting(); };
        return runOptions;
    }

    // RunFile, with a failure report when memory runs out on the way.
    static FileRun RunGuarded(const BatchFile& file, PagePipeline& pipeline, const FileRunOptions& runOptions,
                              const FileHooks& hooks) {
        try {
            return RunFile(file, pipeline, runOptions, hooks);
        } catch (...) {
            FileRun failed;
            failed.reports.resize(1);
            failed.reports[0].file = file.input;
            failed.reports[0].result.status = Status::kOutOfMemory;
            failed.reports[0].result.reason = "not enough memory for '" + file.input + "'";
            return failed;
        }
    }

    // The reporting loop of the calling thread.
    void Report(Reporter& reporter, const ProgressCallback& onProgress, BatchSummary& summary) {
        const auto start = std::chrono::steady_clock::now();
        const auto seconds = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        for (size_t next = 0; next < files.size(); ++next) {
            FileRun run;
            {
                std::unique_lock<std::mutex> lock(mutex);
                while (!slots[next].done) {
                    if (Halting()) {
                        claimable.notify_all();
                        // A file no worker took is never taken now.
                        if (next >= nextClaim) {
                            summary.stopped = true;
                            summary.filesNotStarted += static_cast<int64_t>(files.size() - next);
                            summary.seconds = seconds();
                            return;
                        }
                    }
                    wake.wait_for(lock, kProgressInterval);
                    if (onProgress && !slots[next].done) {
                        lock.unlock();
                        onProgress(done.load(), known.load(), seconds());
                        lock.lock();
                    }
                }
                run = std::move(slots[next].run);
                slots[next].run = FileRun();
                nextReport = next + 1;
            }
            claimable.notify_all();
            try {
                reporter.Deliver(run);
            } catch (...) {
                DiscardOutputs(run);
                throw;
            }
            if (onProgress) onProgress(done.load(), known.load(), seconds());
        }
        summary.seconds = seconds();
    }

    // Ends the work early (the reporting stopped): no file is claimed any more.
    void Quit() {
        quit = true;
        claimable.notify_all();
    }

    // After the workers ended: removes the staged outputs of runs never reported.
    void DiscardUnreported() {
        for (FileSlot& slot : slots) DiscardOutputs(slot.run);
    }

private:
    bool Halting() const { return quit.load() || (options.stop != nullptr && options.stop->load()); }

    const std::vector<BatchFile>& files;
    const BatchOptions& options;
    const size_t window;
    std::mutex mutex;
    std::condition_variable claimable;  // a worker may claim the next file
    std::condition_variable wake;       // a page or a file is done
    std::vector<FileSlot> slots;
    size_t nextClaim = 0;
    size_t nextReport = 0;
    std::atomic<int64_t> done{0};
    std::atomic<int64_t> known;
    std::atomic<bool> quit{false};
};

PipelineOptions OptionsForOutputs(const std::vector<BatchFile>& files, PipelineOptions options, bool thumbnails) {
    if (thumbnails) options.keepBinarized = true;
    for (const BatchFile& f : files) {
        if (!f.output.empty()) options.erase = true;
        if (!f.overlay.empty()) options.keepBinarized = true;
    }
    return options;
}

// The batch on the calling thread alone, when no worker thread can be started.
void RunOnCallingThread(const std::vector<BatchFile>& files, const BatchOptions& options,
                        const PipelineOptions& pipelineOptions, Reporter& reporter, BatchSummary& summary) {
    PagePipeline pipeline(pipelineOptions);
    FileRunOptions runOptions;
    runOptions.skipExisting = options.skipExisting;
    runOptions.partial = options.partial;
    runOptions.makeDirectories = options.makeDirectories;
    runOptions.stopRequested = [&options] { return options.stop != nullptr && options.stop->load(); };
    FileHooks hooks;
    hooks.pagePixels = ThumbnailMaker(options.thumbnailWidth);
    for (size_t i = 0; i < files.size(); ++i) {
        if (runOptions.stopRequested()) {
            summary.stopped = true;
            summary.filesNotStarted += static_cast<int64_t>(files.size() - i);
            return;
        }
        FileRun run = BatchState::RunGuarded(files[i], pipeline, runOptions, hooks);
        try {
            reporter.Deliver(run);
        } catch (...) {
            DiscardOutputs(run);
            return;
        }
    }
}

}  // namespace

BatchSummary RunBatch(const std::vector<BatchFile>& files, const BatchOptions& options, const PageCallback& onPage,
                      const ProgressCallback& onProgress) {
    BatchSummary summary;
    if (files.empty()) return summary;
    // Without a job count, pages of several threads each share the machine's threads.
    const int32_t pageThreads = std::max(options.pipeline.threads, 1);
    int32_t jobs = options.jobs > 0 ? options.jobs
                                    : static_cast<int32_t>(std::thread::hardware_concurrency()) / pageThreads;
    jobs = std::max(1, std::min<int32_t>(jobs, static_cast<int32_t>(std::min<size_t>(files.size(), 4096))));
    const int32_t perJob = options.window > 0 ? options.window : kDefaultWindowPerJob;
    const PipelineOptions pipelineOptions = OptionsForOutputs(files, options.pipeline, options.thumbnailWidth > 0);
    Reporter reporter(onPage, summary);
    BatchState state(files, options, static_cast<size_t>(jobs) * static_cast<size_t>(perJob));
    std::vector<std::thread> workers;
    try {
        for (int32_t j = 0; j < jobs; ++j)
            workers.emplace_back([&state, &pipelineOptions] {
                PagePipeline pipeline(pipelineOptions);
                state.Work(pipeline);
            });
    } catch (...) {
        // Fewer threads than asked: the ones that started do the work.
    }
    if (workers.empty()) {
        RunOnCallingThread(files, options, pipelineOptions, reporter, summary);
        return summary;
    }
    try {
        state.Report(reporter, onProgress, summary);
    } catch (...) {
        // A callback that throws ends the reporting.
    }
    state.Quit();
    for (std::thread& t : workers) t.join();
    state.DiscardUnreported();
    return summary;
}

}  // namespace quillet
