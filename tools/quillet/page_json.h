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
// page that failed (its failure goes to stderr).
std::string PageLine(const quillet::PageReport& rep, PageCommand command, bool batch, int top);

// The exit code one page gives: 0 done, 1 nothing found/erased/matched, 2 bad
// options, 3 a file that could not be read or written.
int PageExitCode(const quillet::PageReport& rep, PageCommand command);
