#include "html_output.h"

#include <cstdio>

#include "commands.h"

int HtmlOutput::Open(const std::string& dir, bool batch) {
    if (dir.empty()) return kExitDone;
    if (!batch) {
        std::fprintf(stderr, "quillet: --html wants the batch form: erase --out-dir DIR --html REPORT IN...\n");
        return kExitUsage;
    }
    std::string reason;
    if (report.Open(dir, reason) != quillet::Status::kOk) {
        std::fprintf(stderr, "quillet: %s\n", reason.c_str());
        return kExitFile;
    }
    wanted = true;
    return kExitDone;
}

std::string HtmlOutput::Add(const quillet::PageReport& rep) {
    if (!wanted) return std::string();
    std::string reason;
    if (report.Add(rep, reason) == quillet::Status::kOk || failed) return std::string();
    failed = true;
    return "the HTML report is incomplete: " + reason;
}

int HtmlOutput::Finish(const quillet::BatchSummary& summary) {
    if (!wanted) return kExitDone;
    std::string reason;
    if (report.Finish(summary, reason) != quillet::Status::kOk) {
        std::fprintf(stderr, "quillet: the HTML report is incomplete: %s\n", reason.c_str());
        failed = true;
    }
    return failed ? kExitFile : kExitDone;
}
