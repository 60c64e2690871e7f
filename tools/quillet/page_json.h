// The per-page output of detect, erase and match: JSON objects and human lines.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "page_command.h"
#include "quillet/batch.hpp"

// The command's JSON object for one page. `batch` adds the file, the page, the
// status and the outputs; `top` limits the ranking of match.
nlohmann::json PageJson(const quillet::PageReport& rep, PageCommand command, bool batch, int top);

// The command's human line for one page (without a newline), or empty for a
// page that failed or was left out (its message goes to stderr).
std::string PageLine(const quillet::PageReport& rep, PageCommand command, bool batch, int top);

// What came of one page, as the report's status tells it.
enum class PageOutcome { kDone, kNothingFound, kFailed, kSkipped, kWithheld };
PageOutcome OutcomeOf(const quillet::PageReport& rep, PageCommand command);

// The report's status of a page: "ok", "nothing found", "no_match", "skipped",
// "not written", or the name of its failure ("file error", ...).
std::string StatusText(const quillet::PageReport& rep, PageCommand command);

// True for a page that failed (not read, not written, bad options, ...), as
// opposed to one processed with or without a result.
bool PageFailed(const quillet::PageReport& rep);

// The exit code one page gives: 0 done, 1 nothing found/erased/matched, 2 bad
// options, 3 a file that could not be read or written. Skipped and withheld
// pages give 0 (the failure that withheld them gives its own code).
int PageExitCode(const quillet::PageReport& rep, PageCommand command);
