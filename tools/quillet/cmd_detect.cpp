// quillet detect: finds the frame of a page and reports its lines.
#include <cstdio>
#include <memory>

#include "commands.h"
#include "line_report.h"
#include "page_session.h"
#include "tool_io.h"

namespace {

struct DetectOptions {
    PageOptions page;
    std::string overlay;
};

int RunDetect(const DetectOptions& opts) {
    PageSession s;
    if (int rc = s.Open(opts.page); rc != kExitDone) return rc;
    const int rc = s.Detect("");
    if (rc == kExitUsage || rc == kExitFile) return rc;
    const CFrameDetector& det = *s.engine.detector;
    const int32_t found = rc == kExitDone ? det.horizontal.lineCount + det.vertical.lineCount : 0;
    if (opts.page.json) {
        nlohmann::json j = {{"width", s.page.width}, {"height", s.page.height}, {"skew", s.engine.skew},
                            {"time_ms", s.ElapsedMs()}};
        j["horizontal"] = rc == kExitDone ? LinesToJson(det.horizontal) : nlohmann::json::array();
        j["vertical"] = rc == kExitDone ? LinesToJson(det.vertical) : nlohmann::json::array();
        std::printf("%s\n", j.dump().c_str());
    } else if (rc == kExitDone) {
        std::printf("%s: %dx%d, %d horizontal and %d vertical lines, skew %.5f rad, %.1f ms\n",
                    opts.page.input.c_str(), s.page.width, s.page.height, det.horizontal.lineCount,
                    det.vertical.lineCount, s.engine.skew, s.ElapsedMs());
    } else {
        std::printf("%s: no frame detected\n", opts.page.input.c_str());
    }
    if (!opts.overlay.empty()) {
        CRasterImage overlay;
        if (!DrawOverlay(*s.engine.workImage, det.horizontal, det.vertical, overlay)) {
            std::fprintf(stderr, "quillet: cannot draw the overlay: no detected page\n");
            return kExitFile;
        }
        std::string reason;
        if (!SaveImageFile(opts.overlay, overlay, reason)) {
            std::fprintf(stderr, "quillet: cannot write '%s': %s\n", opts.overlay.c_str(), reason.c_str());
            return kExitFile;
        }
    }
    return found > 0 ? kExitDone : kExitNothingFound;
}

}  // namespace

void AddDetectCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<DetectOptions>();
    CLI::App* sub = app.add_subcommand("detect", "find the ruling lines of a page and report them");
    sub->add_option("IN", opts->page.input, "page image")->required();
    AddPageOptions(*sub, opts->page);
    sub->add_flag("--json", opts->page.json, "print the result as JSON");
    sub->add_option("--overlay", opts->overlay, "write the page with the found lines drawn over it (PNG)");
    sub->callback([opts, &exitCode] { exitCode = RunDetect(*opts); });
}
