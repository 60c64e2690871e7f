// Workers take files in input order from a window that moves as the calling
// thread reports them: a worker may start file i only while i is fewer than
// `window` files ahead of the next file to report, which bounds both the work in
// flight and the reports held back. Each worker owns its pipeline and engine;
// the engines' per-thread state keeps them apart.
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
// How often the progress is given while the next file to report is in work.
constexpr auto kProgressInterval = std::chrono::milliseconds(200);

void Count(const PageReport& rep, BatchSummary& s) {
    ++s.pages;
    if (rep.skipped) {
        ++s.skipped;
    } else if (rep.result.status == Status::kOk) {
        ++s.ok;
    } else if (rep.result.status == Status::kNothingFound || rep.result.status == Status::kRejected) {
        ++s.nothingFound;
    } else {
        ++s.failed;
    }
}

struct FileSlot {
    std::vector<PageReport> reports;
    bool done = false;
};

class BatchState {
public:
    BatchState(const std::vector<BatchFile>& files, const BatchOptions& options, size_t window)
        : files(files), options(options), window(window), slots(files.size()), known(static_cast<int64_t>(files.size())) {}

    // The worker loop: claims files, runs them, hands in their reports.
    void Work(PagePipeline& pipeline) {
        FileHooks hooks;
        hooks.opened = [this](int32_t count) { known += count - 1; };
        hooks.pageDone = [this] {
            ++done;
            wake.notify_all();
        };
        hooks.pagePixels = ThumbnailMaker(options.thumbnailWidth);
        for (;;) {
            size_t i = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                claimable.wait(lock, [&] { return nextClaim >= files.size() || nextClaim < nextReport + window; });
                if (nextClaim >= files.size()) return;
                i = nextClaim++;
            }
            std::vector<PageReport> reports = RunGuarded(files[i], pipeline, hooks);
            {
                std::lock_guard<std::mutex> lock(mutex);
                slots[i].reports = std::move(reports);
                slots[i].done = true;
            }
            wake.notify_all();
        }
    }

    // RunFile, with a failure report when memory runs out on the way.
    std::vector<PageReport> RunGuarded(const BatchFile& file, PagePipeline& pipeline, const FileHooks& hooks) {
        try {
            return RunFile(file, pipeline, options.skipExisting, hooks);
        } catch (...) {
            std::vector<PageReport> failed(1);
            failed[0].file = file.input;
            failed[0].result.status = Status::kOutOfMemory;
            failed[0].result.reason = "not enough memory for '" + file.input + "'";
            return failed;
        }
    }

    // The reporting loop of the calling thread.
    void Report(const PageCallback& onPage, const ProgressCallback& onProgress, BatchSummary& summary) {
        const auto start = std::chrono::steady_clock::now();
        const auto seconds = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        for (size_t next = 0; next < files.size(); ++next) {
            std::vector<PageReport> reports;
            {
                std::unique_lock<std::mutex> lock(mutex);
                while (!slots[next].done) {
                    wake.wait_for(lock, kProgressInterval);
                    if (onProgress && !slots[next].done) {
                        lock.unlock();
                        onProgress(done.load(), known.load(), seconds());
                        lock.lock();
                    }
                }
                reports = std::move(slots[next].reports);
                slots[next].reports.clear();
                nextReport = next + 1;
            }
            claimable.notify_all();
            for (const PageReport& rep : reports) {
                Count(rep, summary);
                if (onPage) onPage(rep);
            }
            if (onProgress) onProgress(done.load(), known.load(), seconds());
        }
        summary.seconds = seconds();
    }

    // Lets blocked workers end when the reporting stops early.
    void Close() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            nextReport = files.size();
        }
        claimable.notify_all();
    }

private:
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
};

PipelineOptions OptionsForOutputs(const std::vector<BatchFile>& files, PipelineOptions options, bool thumbnails) {
    if (thumbnails) options.keepBinarized = true;
    for (const BatchFile& f : files) {
        if (!f.output.empty()) options.erase = true;
        if (!f.overlay.empty()) options.keepBinarized = true;
    }
    return options;
}

}  // namespace

BatchSummary RunBatch(const std::vector<BatchFile>& files, const BatchOptions& options, const PageCallback& onPage,
                      const ProgressCallback& onProgress) {
    BatchSummary summary;
    if (files.empty()) return summary;
    int32_t jobs = options.jobs > 0 ? options.jobs : static_cast<int32_t>(std::thread::hardware_concurrency());
    jobs = std::max(1, std::min<int32_t>(jobs, static_cast<int32_t>(std::min<size_t>(files.size(), 4096))));
    const int32_t perJob = options.window > 0 ? options.window : kDefaultWindowPerJob;
    const PipelineOptions pipelineOptions = OptionsForOutputs(files, options.pipeline, options.thumbnailWidth > 0);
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
        // No thread could be started: the calling thread works the files itself.
        PagePipeline pipeline(pipelineOptions);
        FileHooks hooks;
        hooks.pagePixels = ThumbnailMaker(options.thumbnailWidth);
        for (const BatchFile& f : files)
            for (const PageReport& rep : RunFile(f, pipeline, options.skipExisting, hooks)) {
                Count(rep, summary);
                if (onPage) onPage(rep);
            }
        return summary;
    }
    try {
        state.Report(onPage, onProgress, summary);
    } catch (...) {
        // A callback that throws ends the reporting; the workers still finish.
    }
    state.Close();
    for (std::thread& t : workers) t.join();
    return summary;
}

}  // namespace quillet
