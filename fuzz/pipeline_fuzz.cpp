// The page pipeline on the pages of a fuzzed image file: the first bytes pick the
// options (erasure, deskew, rectangle, gray type, preset, pixel limit), the rest
// is the file. Every page the reader gives goes through the pipeline; results must
// keep the page's size, and pages of a multi-page file are written back and read again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "quillet/page_files.hpp"
#include "quillet/pipeline.hpp"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "pipeline fuzz: %s %s\n", what, detail.c_str());
    std::abort();
}

// Pages beyond this many pixels are refused by the reader, as the tool refuses
// pages above its limit; it keeps single runs short.
constexpr int64_t kFuzzMaxPixels = 3000000;
constexpr int32_t kMaxPages = 4;

quillet::PipelineOptions PickOptions(fuzz::ByteReader& in) {
    quillet::PipelineOptions o;
    const uint8_t flags = in.U8();
    o.erase = (flags & 1) == 0;
    o.deskew = (flags & 2) != 0;
    o.keepBinarized = (flags & 4) != 0;
    o.preset = (flags & 8) ? quillet::kDefaultPreset : quillet::kNoPreset;
    if (flags & 16) o.rect = quillet::Rect{fuzz::ExtremeInt(in.U8()), fuzz::ExtremeInt(in.U8()),
                                           fuzz::ExtremeInt(in.U8()), fuzz::ExtremeInt(in.U8())};
    if (flags & 32) o.rect = quillet::Rect{in.U8(), in.U8(), 100 + in.U8(), 100 + in.U8()};
    o.grayType = in.U8() % 14;  // 12 types and two beyond them
    o.dpi = flags & 64 ? fuzz::ExtremeInt(in.U8()) : 0;
    // A profile file with no keys: every parameter at its default (the pipeline
    // refuses a profile file it cannot read).
    static const std::string profile = fuzz::WriteScratch("defaults.ini", "[Parameters]\n");
    o.profilePath = profile;
    o.maxPixels = kFuzzMaxPixels;
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ByteReader in(data, size);
    const quillet::PipelineOptions options = PickOptions(in);
    const std::string path = fuzz::WriteScratch("page.img", in.Rest());

    quillet::PageFileReader reader;
    reader.maxPixels = kFuzzMaxPixels;
    std::string reason;
    if (reader.Open(path, reason) != quillet::Status::kOk) {
        if (reason.empty()) Fail("a refused file without a reason");
        return 0;
    }
    quillet::PagePipeline pipeline(options);
    quillet::PageFileWriter writer;
    const std::string out = fuzz::ScratchPath("pages.tif");
    const bool writing = writer.Open(out, reason) == quillet::Status::kOk;
    int32_t written = 0;
    for (int32_t i = 0; i < reader.PageCount() && i < kMaxPages; ++i) {
        quillet::PageImage page;
        const quillet::Status read = reader.ReadPage(i, page, reason);
        if (read != quillet::Status::kOk) {
            if (read != quillet::Status::kFileError && read != quillet::Status::kPageTooLarge)
                Fail("a page read failed with an odd status", quillet::StatusName(read));
            continue;
        }
        const quillet::PageResult r = pipeline.Run(page);
        if (r.status != quillet::Status::kOk && r.reason.empty() && r.status != quillet::Status::kNothingFound)
            Fail("a failed page without a reason", quillet::StatusName(r.status));
        if (r.status == quillet::Status::kOk && options.erase &&
            (r.cleaned.width != page.width || r.cleaned.height != page.height || r.cleaned.bitsPerPixel != 1))
            Fail("a cleaned page of another size");
        if (writing && !r.cleaned.Empty()) {
            if (writer.Append(r.cleaned, reason) != quillet::Status::kOk) Fail("a cleaned page was not written", reason);
            ++written;
        }
    }
    if (writing && written > 0) {
        if (writer.Commit(reason) != quillet::Status::kOk) Fail("the cleaned pages were not committed", reason);
        quillet::PageFileReader back;
        if (back.Open(out, reason) != quillet::Status::kOk || back.PageCount() != written)
            Fail("the written pages do not read back", reason);
        std::remove(out.c_str());
    }
    return 0;
}
