// The run of a page command over its inputs: the outputs, the report and the
// name pattern checked before any work, the inputs listed, the batch run with
// stop signals caught, every page printed and reported as it comes, the summary
// and the exit code.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "page_command.h"
#include "std_streams.h"
#include "quillet/batch.hpp"

// Adds the options of the batch form that decide what is written: --name,
// --in-place, --partial, --strict.
void AddBatchOptions(CLI::App& sub, PageCommandOptions& opts);

// Runs `command` over `inputs` (files or directories). `singleOutput` is the OUT
// of `erase IN OUT`, else empty; `streams` hold standard input and output when
// "-" named them (their temporary files are named as the user gave them in every
// message, and the output is sent at the end). Returns the tool's exit code: 130
// or 143 when a SIGINT or SIGTERM stopped it.
int RunPageFiles(const PageCommandOptions& opts, PageCommand command, const std::vector<std::string>& inputs,
                 const std::string& singleOutput, quillet::BatchOptions batchOptions, const StandardStreams& streams);
