// quillet match: detects the frame of a page and names the best stored template.
#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "page_session.h"

namespace {

struct MatchOptions {
    PageOptions page;
    std::string templates;
};

int RunMatch(const MatchOptions& opts) {
    PageSession s;
    if (int rc = s.Open(opts.page); rc != kExitDone) return rc;
    const int rc = s.Detect(opts.templates);
    if (rc == kExitUsage || rc == kExitFile) return rc;
    int32_t id = -1;
    double score = 0.0;
    const double t0 = NowMs();
    // A page without a detected frame is scored against empty line sets.
    (void)s.engine.LineMatch(&id, &score);
    const double ms = s.ElapsedMs() + (NowMs() - t0);
    if (opts.page.json) {
        std::printf("%s\n", nlohmann::json({{"id", id}, {"score", score}, {"time_ms", ms}}).dump().c_str());
    } else if (score > 0.0) {
        std::printf("%s: template %d, score %.4f\n", opts.page.input.c_str(), id, score);
    } else {
        std::printf("%s: no template matches\n", opts.page.input.c_str());
    }
    return score > 0.0 ? kExitDone : kExitNothingFound;
}

}  // namespace

void AddMatchCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<MatchOptions>();
    CLI::App* sub = app.add_subcommand("match", "name the stored form template that fits a page best");
    sub->add_option("IN", opts->page.input, "page image")->required();
    sub->add_option("--templates", opts->templates, "template file (5616-byte records)")->required();
    AddPageOptions(*sub, opts->page);
    sub->add_flag("--json", opts->page.json, "print {\"id\":N,\"score\":S} as JSON");
    sub->callback([opts, &exitCode] { exitCode = RunMatch(*opts); });
}
