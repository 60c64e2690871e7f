// quillet erase: detects the frame of a page, erases its lines and writes the
// cleaned 1-bit page (CCITT group 4 for TIFF).
#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "erase/erase_report.h"
#include "page_session.h"
#include "tool_io.h"

namespace {

struct EraseOptions {
    PageOptions page;
    std::string output;
};

int RunErase(const EraseOptions& opts) {
    std::string reason;
    if (!CanSaveImageFile(opts.output, reason)) {
        std::fprintf(stderr, "quillet: cannot write '%s': %s\n", opts.output.c_str(), reason.c_str());
        return kExitFile;
    }
    PageSession s;
    if (int rc = s.Open(opts.page); rc != kExitDone) return rc;
    const int rc = s.Detect("");
    if (rc == kExitUsage || rc == kExitFile) return rc;
    CRasterImage cleaned;
    double skew = 0.0;
    int32_t erased = 0;
    if (rc == kExitDone) {
        if (int e = s.Erase(cleaned, skew); e != kExitDone) return e;
        erased = ErasedLineCount(*s.engine.detector);
    } else if (s.engine.workImage->HasPixels() && s.engine.workImage->bitCount == 1) {
        // Nothing detected: the black-and-white page goes out as it is.
        if (cleaned.CopyFrom(*s.engine.workImage) == 0) return kExitFile;
    } else {
        std::fprintf(stderr, "quillet: '%s': the page could not be prepared\n", opts.page.input.c_str());
        return kExitNothingFound;
    }
    const CFrameDetector& det = *s.engine.detector;
    const int32_t nh = rc == kExitDone ? det.horizontal.lineCount : 0;
    const int32_t nv = rc == kExitDone ? det.vertical.lineCount : 0;
    if (!SaveImageFile(opts.output, cleaned, reason)) {
        std::fprintf(stderr, "quillet: cannot write '%s': %s\n", opts.output.c_str(), reason.c_str());
        return kExitFile;
    }
    if (opts.page.json) {
        const nlohmann::json j = {{"skew", skew}, {"horizontal", nh}, {"vertical", nv}, {"erased", erased},
                                  {"time_ms", s.ElapsedMs()}};
        std::printf("%s\n", j.dump().c_str());
    } else {
        std::printf("%s: %d horizontal and %d vertical lines, %d erased, skew %.5f rad, %.1f ms -> %s\n",
                    opts.page.input.c_str(), nh, nv, erased, skew, s.ElapsedMs(), opts.output.c_str());
    }
    return erased > 0 ? kExitDone : kExitNothingFound;
}

}  // namespace

void AddEraseCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<EraseOptions>();
    CLI::App* sub = app.add_subcommand("erase", "remove the ruling lines of a page, keep the strokes crossing them");
    sub->add_option("IN", opts->page.input, "page image")->required();
    sub->add_option("OUT", opts->output, "cleaned 1-bit page (.tif/.tiff: CCITT group 4)")->required();
    AddPageOptions(*sub, opts->page);
    sub->add_flag("--json", opts->page.json, "print skew and line counts as JSON");
    sub->callback([opts, &exitCode] { exitCode = RunErase(*opts); });
}
