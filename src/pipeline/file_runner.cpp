// Outputs are written as pages come, to staging files beside their targets: into
// one TIFF writer for a multi-page file, or one file per page for formats that
// hold one page (with the page number in the name when the input has several
// pages). They are put in place by the caller once the file's pages are reported.
#include "pipeline/file_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "pipeline/output_staging.h"
#include "pipeline/overlay.h"
#include "quillet/page_files.hpp"

namespace quillet {
namespace {

constexpr const char* kPageMark = "{page}";

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// `path` with every page mark of its file name replaced by `pageNumber`.
std::string WithPageNumber(const std::string& path, int32_t pageNumber) {
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string out = path;
    const std::string number = std::to_string(pageNumber);
    for (size_t at = out.find(kPageMark, nameStart); at != std::string::npos; at = out.find(kPageMark, at + number.size()))
        out.replace(at, std::string(kPageMark).size(), number);
    return out;
}

// Where the pages of one document go.
class PageSink {
public:
    PageSink(std::string path, int32_t pageCount, bool pageInName)
        : target(std::move(path)), perPage(pageInName), many(!pageInName && HoldsManyPages(target)), pages(pageCount) {}
    ~PageSink() { Discard(); }
    PageSink(const PageSink&) = delete;
    PageSink& operator=(const PageSink&) = delete;

    bool Wanted() const { return !target.empty(); }
    // The file page `index` goes to.
    std::string PathOf(int32_t index) const {
        if (!Wanted()) return std::string();
        if (perPage) return WithPageNumber(target, index + 1);
        return many || pages == 1 ? target : PageFilePath(target, index + 1);
    }
    bool AlreadyThere(int32_t index) const { return Wanted() && Exists(PathOf(index)); }
    bool WritesOneFile() const { return many; }

    // Writes page `index` to its staging file. Returns false with a reason.
    bool Put(int32_t index, const PageImage& page, std::string& reason) {
        if (!many) {
            const std::string path = PathOf(index);
            reason = PathLengthProblem(path);
            if (!reason.empty()) return false;
            if (IsExistingDirectory(path)) {
                reason = "is a directory";
                return false;
            }
            std::string staged = StagingPathFor(path);
            if (WritePageFile(staged, page, reason) != Status::kOk) return false;
            outputs.push_back({std::move(staged), path});
            return true;
        }
        if (!writer && !broken) {
            writer = std::make_unique<PageFileWriter>();
            manyStaged = StagingPathFor(target);
            if (const std::string problem = PathLengthProblem(target); !problem.empty()) {
                Broken(problem);
            } else if (IsExistingDirectory(target)) {
                Broken("is a directory");
            } else if (writer->Open(manyStaged, reason) != Status::kOk) {
                Broken(reason);
            }
        }
        if (broken) {
            reason = brokenReason;
            return false;
        }
        return writer->Append(page, reason) == Status::kOk || Broken(reason);
    }

    // Closes a multi-page file into its staging file and hands every staging file
    // over to `out`. Returns false with a reason when the multi-page file failed.
    bool Finish(std::vector<StagedOutput>& out, std::string& reason) {
        if (many && writer) {
            if (broken) {
                reason = brokenReason;
                return false;
            }
            if (writer->Commit(reason) != Status::kOk) return false;
            outputs.push_back({manyStaged, target});
        }
        out.insert(out.end(), outputs.begin(), outputs.end());
        outputs.clear();
        return true;
    }

    // Removes what was staged and not handed over.
    void Discard() {
        writer.reset();  // an uncommitted writer removes its temporary file
        for (const StagedOutput& o : outputs) ::unlink(o.staged.c_str());
        outputs.clear();
    }

private:
    bool Broken(const std::string& why) {
        broken = true;
        brokenReason = why;
        return false;
    }

    std::string target;
    bool perPage;
    bool many;
    int32_t pages;
    std::unique_ptr<PageFileWriter> writer;
    std::string manyStaged;
    std::vector<StagedOutput> outputs;
    bool broken = false;
    std::string brokenReason;
};

void FailPage(PageReport& rep, Status status, const std::string& reason) {
    rep.result.status = status;
    rep.result.reason = reason;
}

// Drops the pixels of a report's result.
void DropPixels(PageResult& r) {
    r.cleaned = PageImage();
    r.binarized = PageImage();
}

// A report for the file as a whole (page 0); it names no output, as none is written.
PageReport FileReport(const BatchFile& file) {
    PageReport rep;
    rep.file = file.input;
    return rep;
}

// The one report of a file that is not run: left out, refused, unreadable.
FileRun OneReport(PageReport rep, const FileHooks& hooks) {
    if (hooks.opened) hooks.opened(1);
    if (hooks.pageDone) hooks.pageDone();
    FileRun run;
    run.reports.push_back(std::move(rep));
    return run;
}

// Pages that leave a page to write: found, nothing found, or below the minimum score.
bool HasPageToWrite(const PageReport& rep) {
    const Status s = rep.result.status;
    return !rep.skipped && (s == Status::kOk || s == Status::kNothingFound || s == Status::kNoMatch);
}

// Why the pages of a file that did not come through whole are not written.
std::string WithheldReason(const std::string& why) {
    return "not written: " + why + ", and the outputs of a file are written only whole";
}

}  // namespace

FileRun RunFile(const BatchFile& file, PagePipeline& pipeline, const FileRunOptions& options, const FileHooks& hooks) {
    if (!file.skipped.empty()) {
        PageReport rep = FileReport(file);
        rep.skipped = true;
        rep.result.reason = file.skipped;
        return OneReport(std::move(rep), hooks);
    }
    if (!file.refused.empty()) {
        PageReport rep = FileReport(file);
        FailPage(rep, Status::kFileError, file.refused);
        return OneReport(std::move(rep), hooks);
    }
    PageFileReader reader;
    reader.maxPixels = pipeline.Options().maxPixels;
    if (pipeline.Options().dpi > 0) reader.renderDpi = pipeline.Options().dpi;
    reader.maxFileSize = pipeline.Options().maxFileSize;
    reader.maxMemory = pipeline.Options().maxMemory;
    std::string reason;
    if (reader.Open(file.input, reason) != Status::kOk) {
        PageReport rep = FileReport(file);
        FailPage(rep, Status::kFileError, "cannot read '" + file.input + "': " + reason);
        return OneReport(std::move(rep), hooks);
    }
    const int32_t count = reader.PageCount();
    // Outputs that cannot be had fail the file before its pages are worked on.
    for (const std::string* out : {&file.output, &file.overlay}) {
        if (out->empty()) continue;
        reason = PathLengthProblem(*out);
        if (reason.empty() && options.makeDirectories && MakeDirectoriesFor(*out, reason)) continue;
        if (reason.empty() && !options.makeDirectories) continue;
        PageReport rep = FileReport(file);
        rep.pageCount = count;
        FailPage(rep, Status::kFileError, "cannot write '" + *out + "': " + reason);
        return OneReport(std::move(rep), hooks);
    }
    if (hooks.opened) hooks.opened(count);
    FileRun run;
    std::vector<PageReport>& reports = run.reports;
    PageSink cleaned(file.output, count, file.pageInName);
    PageSink overlay(file.overlay, count, file.pageInName);
    const bool writes = cleaned.Wanted() || overlay.Wanted();
    // A multi-page output that is there already stands for every page.
    const PageSink& main = cleaned.Wanted() ? cleaned : overlay;
    const bool skipAll = options.skipExisting && main.Wanted() && main.WritesOneFile() && main.AlreadyThere(0);
    std::string incomplete;  // why not every page came through
    for (int32_t i = 0; i < count; ++i) {
        if (options.stopRequested && options.stopRequested()) {
            run.stopped = true;
            incomplete = "the batch stopped before page " + std::to_string(i + 1) + " of " + std::to_string(count);
            break;
        }
        PageReport rep;
        rep.file = file.input;
        rep.page = i + 1;
        rep.pageCount = count;
        rep.output = cleaned.PathOf(i);
        rep.overlay = overlay.PathOf(i);
        if (skipAll || (options.skipExisting && !main.WritesOneFile() && main.AlreadyThere(i))) {
            rep.skipped = true;
            reports.push_back(std::move(rep));
            if (hooks.pageDone) hooks.pageDone();
            continue;
        }
        PageImage page;
        const Status read = reader.ReadPage(i, page, reason);
        // The file's bytes are not needed while its last page is worked on.
        if (i == count - 1) reader.Close();
        if (read != Status::kOk) {
            FailPage(rep, read, "cannot read page " + std::to_string(i + 1) + " of '" + file.input + "': " + reason);
            if (incomplete.empty())
                incomplete = "page " + std::to_string(i + 1) + " of " + std::to_string(count) + " cannot be read";
        } else {
            rep.result = pipeline.Run(page);
            page = PageImage();
            rep.processed = HasPageToWrite(rep);
            if (!rep.processed) {
                if (incomplete.empty())
                    incomplete = "page " + std::to_string(i + 1) + " of " + std::to_string(count) + " failed";
            } else {
                if (cleaned.Wanted() && !cleaned.Put(i, rep.result.cleaned, reason))
                    FailPage(rep, Status::kFileError, "cannot write '" + rep.output + "': " + reason);
                PageImage picture;
                if (overlay.Wanted()) {
                    if (!DrawOverlay(rep.result.binarized, rep.result.horizontal, rep.result.vertical, picture)) {
                        const char* why = rep.result.binarized.Empty()
                                              ? "cannot draw the overlay: the pipeline keeps no black-and-white page"
                                              : "cannot draw the overlay: not enough memory";
                        FailPage(rep, Status::kOutOfMemory, why);
                    } else if (!overlay.Put(i, picture, reason)) {
                        FailPage(rep, Status::kFileError, "cannot write '" + rep.overlay + "': " + reason);
                    }
                }
            }
            if (hooks.pagePixels) hooks.pagePixels(rep);
            DropPixels(rep.result);
        }
        reports.push_back(std::move(rep));
        if (hooks.pageDone) hooks.pageDone();
    }
    if (!writes) return run;
    if (!incomplete.empty() && !options.partial) {
        // Nothing of the file is written; its processed pages say why.
        cleaned.Discard();
        overlay.Discard();
        for (PageReport& rep : reports) {
            if (!HasPageToWrite(rep)) continue;
            rep.withheld = true;
            rep.result.reason = WithheldReason(incomplete);
        }
        return run;
    }
    for (PageSink* sink : {&cleaned, &overlay}) {
        if (sink->Finish(run.outputs, reason)) continue;
        const std::string what = sink == &cleaned ? file.output : file.overlay;
        for (PageReport& rep : reports) {
            // Pages that failed on their own keep their own reason.
            if (HasPageToWrite(rep)) FailPage(rep, Status::kFileError, "cannot write '" + what + "': " + reason);
        }
    }
    for (PageReport& rep : reports) rep.written = HasPageToWrite(rep);
    return run;
}

std::vector<size_t> PutOutputsInPlace(FileRun& run) {
    std::vector<size_t> failed;
    std::string reason;
    for (const StagedOutput& o : run.outputs) {
        if (PutInPlace(o.staged, o.target, reason)) continue;
        for (size_t i = 0; i < run.reports.size(); ++i) {
            PageReport& rep = run.reports[i];
            if (!rep.written || (rep.output != o.target && rep.overlay != o.target)) continue;
            rep.written = false;
            FailPage(rep, Status::kFileError, "cannot write '" + o.target + "': " + reason);
            if (failed.empty() || failed.back() != i) failed.push_back(i);
        }
    }
    run.outputs.clear();
    return failed;
}

void DiscardOutputs(FileRun& run) {
    for (const StagedOutput& o : run.outputs) ::unlink(o.staged.c_str());
    run.outputs.clear();
}

void ProcessFile(const BatchFile& file, PagePipeline& pipeline, bool skipExisting, const PageCallback& onPage) {
    FileRunOptions options;
    options.skipExisting = skipExisting;
    FileRun run = RunFile(file, pipeline, options, FileHooks{});
    (void)PutOutputsInPlace(run);
    for (const PageReport& rep : run.reports)
        if (onPage) onPage(rep);
}

}  // namespace quillet
