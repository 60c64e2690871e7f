// The report's records are held for one list chunk (100 pages) at a time: the
// open chunk's file is rewritten as it fills, then left as it is, so memory and
// the bytes written per page stay small however long the batch. The summary file
// is written after the chunk it names, so it never names a file not yet there.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "pipeline/report_page.h"
#include "pipeline/report_record.h"
#include "pipeline/thumbnail.h"
#include "pipeline/thumbnail_png.h"
#include "platform/atomic_file.h"
#include "quillet/batch_report.hpp"

namespace quillet {
namespace {

constexpr size_t kChunkPages = 100;
// A thumbnail PNG above this size is written again in four colours: a busy page
// (noise, halftone) then stays within the report's budget of 40 KB a page.
constexpr size_t kThumbnailBytes = 16 * 1024;

std::string Numbered(const char* format, int64_t n) {
    char name[64];
    std::snprintf(name, sizeof name, format, static_cast<long long>(n));
    return name;
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char text[32] = "";
    if (gmtime_r(&now, &utc) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
    return text;
}

bool WriteText(const std::string& path, const std::string& text, std::string& reason) {
    std::string why;
    if (WriteFileAtomically(path, text.data(), text.size(), why)) return true;
    reason = "cannot write '" + path + "': " + why;
    return false;
}

}  // namespace

struct HtmlReport::Impl {
    std::string dir;
    std::string started;
    std::chrono::steady_clock::time_point lastFlush;
    std::vector<std::string> chunk;  // records of the open chunk
    int64_t chunkNumber = 1;         // the open chunk, 1 = first
    int64_t pages = 0;
    bool chunkWritten = false;       // the open chunk's file is there (maybe with fewer records)

    std::string Path(const std::string& name) const { return (std::filesystem::path(dir) / name).string(); }

    // The thumbnail `which` ("b" or "a") of page `n`; false with a reason when it cannot be written.
    bool WriteThumbnail(int64_t n, const char* which, const PageImage& picture, std::string& reason) {
        std::vector<uint8_t> png;
        std::string why;
        const std::string path = Path(Numbered("thumbs/%06lld-", n) + which + ".png");
        bool encoded = EncodeThumbnailPng(picture, png, why);
        PageImage plainer;
        if (encoded && png.size() > kThumbnailBytes && FewerColours(picture, plainer))
            encoded = EncodeThumbnailPng(plainer, png, why);
        if (!encoded || !WriteFileAtomically(path, png.data(), png.size(), why)) {
            reason = "cannot write '" + path + "': " + why;
            return false;
        }
        return true;
    }

    bool WriteChunk(std::string& reason) {
        std::string text = "QR.pages(" + std::to_string(chunkNumber) + ",[\n";
        for (size_t i = 0; i < chunk.size(); ++i) text += chunk[i] + (i + 1 < chunk.size() ? ",\n" : "\n");
        text += "]);\n";
        if (!WriteText(Path(Numbered("data/pages-%05lld.js", chunkNumber)), text, reason)) return false;
        chunkWritten = true;
        return true;
    }

    bool WriteSummary(bool complete, double seconds, std::string& reason) {
        const int64_t chunks = chunkNumber - 1 + (chunkWritten ? 1 : 0);
        std::string text = "QR.summary({\"complete\":" + std::string(complete ? "true" : "false") +
                           ",\"pages\":" + std::to_string(pages) + ",\"chunks\":" + std::to_string(chunks) +
                           ",\"started\":" + JsonString(started);
        if (complete) {
            char buf[64];
            std::snprintf(buf, sizeof buf, ",\"seconds\":%.3f", seconds);
            text += buf;
        }
        text += "});\n";
        return WriteText(Path("data/summary.js"), text, reason);
    }

    // Writes the open chunk and the summary; a full chunk is then closed.
    bool Flush(bool complete, double seconds, std::string& reason) {
        if (!chunk.empty() && !WriteChunk(reason)) return false;
        if (!WriteSummary(complete, seconds, reason)) return false;
        if (chunk.size() >= kChunkPages) {
            chunk.clear();
            ++chunkNumber;
            chunkWritten = false;
        }
        lastFlush = std::chrono::steady_clock::now();
        return true;
    }
};

HtmlReport::HtmlReport() : impl(std::make_unique<Impl>()) {}
HtmlReport::~HtmlReport() = default;

Status HtmlReport::Open(const std::string& dir, std::string& reason) {
    namespace fs = std::filesystem;
    impl->dir = dir;
    impl->started = UtcNow();
    for (const char* sub : {"data", "thumbs"}) {
        std::error_code ec;
        fs::create_directories(fs::path(dir) / sub, ec);
        if (ec) {
            reason = "cannot make '" + (fs::path(dir) / sub).string() + "': " + ErrnoReason(ec.value());
            return Status::kFileError;
        }
    }
    const std::string page = ReportIndexPage();
    if (!WriteText(impl->Path("index.html"), page, reason) || !impl->WriteSummary(false, 0.0, reason))
        return Status::kFileError;
    impl->lastFlush = std::chrono::steady_clock::now();
    return Status::kOk;
}

Status HtmlReport::Add(const PageReport& rep, std::string& reason) {
    Impl& m = *impl;
    const int64_t n = ++m.pages;
    RecordPictures pictures;
    bool ok = true;
    if (!rep.thumbBefore.Empty()) {
        if (m.WriteThumbnail(n, "b", rep.thumbBefore, reason)) {
            pictures.beforeWidth = rep.thumbBefore.width;
            pictures.beforeHeight = rep.thumbBefore.height;
        } else {
            ok = false;
        }
    }
    if (!rep.thumbAfter.Empty()) {
        if (m.WriteThumbnail(n, "a", rep.thumbAfter, reason)) {
            pictures.afterWidth = rep.thumbAfter.width;
            pictures.afterHeight = rep.thumbAfter.height;
        } else {
            ok = false;
        }
    }
    pictures.outputLink = RelativeLink(m.dir, rep.output);
    pictures.overlayLink = RelativeLink(m.dir, rep.overlay);
    m.chunk.push_back(PageRecord(n, rep, pictures));
    const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - m.lastFlush).count();
    if (m.chunk.size() >= kChunkPages || since >= flushSeconds) ok = m.Flush(false, 0.0, reason) && ok;
    return ok ? Status::kOk : Status::kFileError;
}

Status HtmlReport::Finish(const BatchSummary& summary, std::string& reason) {
    return impl->Flush(true, summary.seconds, reason) ? Status::kOk : Status::kFileError;
}

}  // namespace quillet
