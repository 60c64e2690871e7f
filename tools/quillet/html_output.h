// The batch's HTML report as the tool writes it: opened before the run, fed
// page by page from the batch's callback, finished after it. A report that cannot
// be written is told once and makes the run end with exit code 3.
#pragma once

#include <string>

#include "quillet/batch_report.hpp"

class HtmlOutput {
public:
    // Opens the report in `dir`; nothing for an empty `dir`. Returns an exit code
    // (usage error without the batch form); on failure a message is printed.
    int Open(const std::string& dir, bool batch);
    bool Wanted() const { return wanted; }
    // Adds one page. Returns the message of the report's first failure, else empty.
    std::string Add(const quillet::PageReport& rep);
    // Completes the report. Returns the exit code of the report: done, or a file error.
    int Finish(const quillet::BatchSummary& summary);

private:
    quillet::HtmlReport report;
    bool wanted = false;
    bool failed = false;
};
