// What detect, erase and match share: their options, the expansion of their
// inputs, the batch run through the pipeline, the per-page output (human lines or
// JSON), the report file, the progress bar and the exit code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "quillet/pipeline.hpp"

enum class PageCommand { kDetect, kErase, kMatch };

struct PageCommandOptions {
    std::vector<std::string> args;  // inputs; erase without --out-dir: IN OUT
    std::string rect;               // "L,T,R,B", empty: whole page
    std::string profile;            // empty: $QUILLET_PROFILE, or none
    std::string preset = quillet::kDefaultPreset;
    std::vector<std::string> profileKeys;  // --set KEY=VALUE, in the order given
    std::string templates;
    std::string overlay;            // one file, or a directory in the batch form
    std::string outDir;
    std::string outExt = "tif";
    std::string report;
    std::string html;               // directory of the batch's HTML report; empty: none
    std::string name;               // --name pattern of the outputs of a batch
    int gray = 0;
    int dpi = 0;
    int jobs = 0;
    int threads = 1;
    int top = 1;
    double minScore = 0.0;
    int64_t maxPixels = 300000000;
    int64_t maxFileSize = quillet::kDefaultMaxFileSize;  // --max-file-size
    int64_t maxMemory = -1;                              // --max-memory; -1: the pipeline's default
    bool json = false;
    bool recursive = false;
    bool skipExisting = false;
    bool deskew = false;
    bool quiet = false;
    bool inPlace = false;
    bool partial = false;
    bool strict = false;
};

// The pipeline's options from the command's, checking what can be checked before
// any page is read (preset, rectangle, profile and template files). Returns an
// exit code; on failure a message is already printed.
int PipelineOptionsFor(const PageCommandOptions& opts, PageCommand command, quillet::PipelineOptions& pipeline);

// Adds -s/--set KEY=VALUE (repeatable) to a subcommand.
void AddProfileKeyOption(CLI::App& sub, std::vector<std::string>& profileKeys);

// Adds --max-file-size and --max-memory (bytes, or with a unit: 512MB, 2GB).
void AddInputLimitOptions(CLI::App& sub, PageCommandOptions& opts);
// Adds what every detecting command takes: --rect, --profile, -p/--preset,
// -s/--set and --dpi.
void AddDetectionOptions(CLI::App& sub, PageCommandOptions& opts);

// Adds the options of `command` to its subcommand.
void AddPageCommandOptions(CLI::App& sub, PageCommandOptions& opts, PageCommand command);

// Runs the command. Returns the tool's exit code.
int RunPageCommand(const PageCommandOptions& opts, PageCommand command);
