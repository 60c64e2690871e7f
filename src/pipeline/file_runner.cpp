// Outputs are written as pages come: into one TIFF writer for a multi-page file,
// or one file per page for formats that hold one page (with the page number in
// the name when the input has several pages).
#include "pipeline/file_runner.h"

#include <sys/stat.h>

#include <memory>

#include "pipeline/overlay.h"
#include "quillet/page_files.hpp"

namespace quillet {
namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Pages that leave a page to write: found, nothing found, or below the minimum score.
bool HasPageToWrite(const PageResult& r) {
    return r.status == Status::kOk || r.status == Status::kNothingFound || r.status == Status::kRejected;
}

// Where the pages of one document go.
class PageSink {
public:
    PageSink(std::string path, int32_t pageCount)
        : target(std::move(path)), many(HoldsManyPages(target)), pages(pageCount) {}

    bool Wanted() const { return !target.empty(); }
    // The file page `index` goes to.
    std::string PathOf(int32_t index) const {
        if (!Wanted()) return std::string();
        return many || pages == 1 ? target : PageFilePath(target, index + 1);
    }
    bool AlreadyThere(int32_t index) const { return Wanted() && Exists(PathOf(index)); }

    // Writes page `index`. Returns false with a reason.
    bool Put(int32_t index, const PageImage& page, std::string& reason) {
        if (!many) return WritePageFile(PathOf(index), page, reason) == Status::kOk;
        if (!writer) {
            writer = std::make_unique<PageFileWriter>();
            if (writer->Open(target, reason) != Status::kOk) return Broken(reason);
        }
        if (broken) {
            reason = brokenReason;
            return false;
        }
        return writer->Append(page, reason) == Status::kOk || Broken(reason);
    }
    // A page that could not be had: a multi-page file is then not put in place.
    void Missing(const std::string& why) {
        if (many && !broken) Broken("page missing: " + why);
    }
    // Puts a multi-page file in place. Returns false with a reason.
    bool Finish(std::string& reason) {
        if (!many || !writer) return true;
        if (broken) {
            reason = brokenReason;
            return false;
        }
        return writer->Commit(reason) == Status::kOk;
    }
    bool WritesOneFile() const { return many; }

private:
    bool Broken(const std::string& why) {
        broken = true;
        brokenReason = why;
        return false;
    }

    std::string target;
    bool many;
    int32_t pages;
    std::unique_ptr<PageFileWriter> writer;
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

}  // namespace

std::vector<PageReport> RunFile(const BatchFile& file, PagePipeline& pipeline, bool skipExisting,
                                const FileHooks& hooks) {
    std::vector<PageReport> reports;
    PageFileReader reader;
    reader.maxPixels = pipeline.Options().maxPixels;
    if (pipeline.Options().dpi > 0) reader.renderDpi = pipeline.Options().dpi;
    reader.maxFileSize = pipeline.Options().maxFileSize;
    reader.maxMemory = pipeline.Options().maxMemory;
    std::string reason;
    if (reader.Open(file.input, reason) != Status::kOk) {
        PageReport rep;
        rep.file = file.input;
        FailPage(rep, Status::kFileError, "cannot read '" + file.input + "': " + reason);
        if (hooks.opened) hooks.opened(1);
        if (hooks.pageDone) hooks.pageDone();
        reports.push_back(std::move(rep));
        return reports;
    }
    const int32_t count = reader.PageCount();
    if (hooks.opened) hooks.opened(count);
    PageSink cleaned(file.output, count);
    PageSink overlay(file.overlay, count);
    // A multi-page output that is there already stands for every page.
    const PageSink& main = cleaned.Wanted() ? cleaned : overlay;
    const bool skipAll = skipExisting && main.Wanted() && main.WritesOneFile() && main.AlreadyThere(0);
    for (int32_t i = 0; i < count; ++i) {
        PageReport rep;
        rep.file = file.input;
        rep.page = i + 1;
        rep.pageCount = count;
        rep.output = cleaned.PathOf(i);
        rep.overlay = overlay.PathOf(i);
        if (skipAll || (skipExisting && !main.WritesOneFile() && main.AlreadyThere(i))) {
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
            cleaned.Missing(rep.result.reason);
            overlay.Missing(rep.result.reason);
        } else {
            rep.result = pipeline.Run(page);
            page = PageImage();
            if (!HasPageToWrite(rep.result)) {
                cleaned.Missing(rep.result.reason);
                overlay.Missing(rep.result.reason);
            } else {
                if (cleaned.Wanted() && !cleaned.Put(i, rep.result.cleaned, reason))
                    FailPage(rep, Status::kFileError, "cannot write '" + rep.output + "': " + reason);
                PageImage picture;
                if (overlay.Wanted()) {
                    if (!DrawOverlay(rep.result.binarized, rep.result.horizontal, rep.result.vertical, picture)) {
                        const char* why = rep.result.binarized.Empty()
                                              ? "cannot draw the overlay: the pipeline keeps no black-and-white page"
                                              : "cannot draw the overlay: not enough memory";
                        overlay.Missing(why);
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
    for (PageSink* sink : {&cleaned, &overlay}) {
        if (sink->Finish(reason)) continue;
        const std::string what = sink == &cleaned ? file.output : file.overlay;
        for (PageReport& rep : reports) {
            if (rep.skipped) continue;
            // Pages that failed on their own keep their own reason.
            if (HasPageToWrite(rep.result)) FailPage(rep, Status::kFileError, "cannot write '" + what + "': " + reason);
        }
    }
    return reports;
}

void ProcessFile(const BatchFile& file, PagePipeline& pipeline, bool skipExisting, const PageCallback& onPage) {
    for (const PageReport& rep : RunFile(file, pipeline, skipExisting, FileHooks{}))
        if (onPage) onPage(rep);
}

}  // namespace quillet
