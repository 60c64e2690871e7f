// The page commands through the batch runner: one file is a batch of one run by
// one worker, so the single-file and the batch forms give the same pages.
#include "page_command.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string_view>

#include "commands.h"
#include "input_files.h"
#include "option_values.h"
#include "page_run.h"
#include "std_streams.h"
#include "quillet/batch.hpp"
#include "quillet/page_files.hpp"
#include "quillet/page_tools.hpp"

namespace {

// Parses "L,T,R,B" into a rectangle. Returns false on anything else.
bool ParseRect(const std::string& text, quillet::Rect& out) {
    // Fields are stored as they are read, so a failure part-way leaves `out` partly filled; the
    // caller uses the rectangle only after true.
    std::istringstream in(text);
    int32_t* fields[4] = {&out.left, &out.top, &out.right, &out.bottom};
    for (int i = 0; i < 4; ++i) {
        long long v = 0;
        // Reading into a long long lets a value beyond 32 bits be refused here instead of being
        // cut down by the cast.
        if (!(in >> v) || v < INT32_MIN || v > INT32_MAX) return false;
        *fields[i] = static_cast<int32_t>(v);
        // Extraction skips blanks before a number but get() does not skip them before a comma: "1,
        // 2,3,4" passes and "1 ,2,3,4" fails.
        if (i < 3 && in.get() != ',') return false;
    }
    // Anything after the fourth number is refused, so "1,2,3,4,5" fails.
    return in.peek() == EOF;
}

// Tries a real open, so a missing file and one without read permission fail alike before any page
// is processed.
bool Readable(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
    return joined;
}

std::string JoinedPresetNames() { return Joined(quillet::PresetNames()); }

// Returning the code lets a check print and leave in one statement; FileError does the same for
// file problems.
int Usage(const std::string& message) {
    std::fprintf(stderr, "quillet: %s\n", message.c_str());
    return kExitUsage;
}

std::string JoinedProfileKeyNames() { return Joined(quillet::ProfileKeyNames()); }

// Splits each "KEY=VALUE" at its first '=' into the pipeline's profile keys.
// Returns an exit code: a usage error for a missing '=', an empty key or value,
// or a key that is not a profile key.
int ParseProfileKeys(const std::vector<std::string>& args,
                     std::vector<std::pair<std::string, std::string>>& keys) {
    for (const std::string& arg : args) {
        const size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == arg.size())
            return Usage("--set wants KEY=VALUE, got '" + arg + "'");
        std::string key = arg.substr(0, eq);
        if (!quillet::IsProfileKey(key))
            return Usage("no profile key called '" + key + "' (known: " + JoinedProfileKeyNames() + ")");
        keys.emplace_back(std::move(key), arg.substr(eq + 1));
    }
    return kExitDone;
}

constexpr const char* kKnownExtensions =
    "unknown image file extension (use .tif, .tiff, .png, .bmp, .jpg, .jpeg, .pbm, .pgm, .ppm or .pnm)";

int FileError(const std::string& message) {
    std::fprintf(stderr, "quillet: %s\n", message.c_str());
    return kExitFile;
}

}  // namespace

int PipelineOptionsFor(const PageCommandOptions& opts, PageCommand command, quillet::PipelineOptions& pipeline) {
    if (!quillet::IsKnownPreset(opts.preset))
        return Usage("no preset called '" + opts.preset + "' (known: " + JoinedPresetNames() + ")");
    if (int rc = ParseProfileKeys(opts.profileKeys, pipeline.profileKeys); rc != kExitDone) return rc;
    if (!opts.rect.empty()) {
        quillet::Rect rect;
        if (!ParseRect(opts.rect, rect)) return Usage("--rect wants L,T,R,B as four integers, got '" + opts.rect + "'");
        pipeline.rect = rect;
    }
    // A profile is read only when given: by --profile or by $QUILLET_PROFILE.
    const std::string profile = opts.profile.empty() ? quillet::ProfileFromEnvironment() : opts.profile;
    if (!profile.empty() && !Readable(profile))
        return FileError("cannot read '" + profile + "': no such file or not readable");
    // A malformed profile is refused before any page is read, as the pipeline would refuse every page.
    std::string problem;
    int32_t problemLine = 0;
    if (!profile.empty() && !quillet::CheckProfile(profile, problem, problemLine))
        return problemLine == 0 ? FileError("cannot read the profile file '" + profile + "'")
                                : Usage("profile '" + profile + "' line " + std::to_string(problemLine) + ": " +
                                        problem);
    if (!opts.templates.empty() && !Readable(opts.templates))
        return FileError("cannot read '" + opts.templates + "': cannot open the template file");
    pipeline.profilePath = profile;
    pipeline.preset = opts.preset;
    pipeline.templatesPath = opts.templates;
    pipeline.grayType = opts.gray;
    pipeline.dpi = opts.dpi;
    pipeline.threads = opts.threads;
    pipeline.maxPixels = opts.maxPixels;
    pipeline.maxFileSize = opts.maxFileSize;
    if (opts.maxMemory >= 0) pipeline.maxMemory = opts.maxMemory;
    pipeline.deskew = opts.deskew;
    pipeline.erase = command == PageCommand::kErase;
    if (command == PageCommand::kMatch) pipeline.minScore = opts.minScore;
    return kExitDone;
}

namespace {

// The inputs and, for `erase IN OUT`, the one output. Returns an exit code.
int SplitArgs(const PageCommandOptions& opts, PageCommand command, std::vector<std::string>& inputs,
              std::string& singleOutput) {
    inputs = opts.args;
    if (command == PageCommand::kErase && opts.outDir.empty()) {
        if (inputs.size() != 2) return Usage("erase wants IN OUT, or --out-dir DIR with one or more inputs");
        singleOutput = inputs.back();
        inputs.pop_back();
        if (IsDirectory(inputs[0])) return Usage("'" + inputs[0] + "' is a directory: use --out-dir DIR");
        if (!quillet::IsImagePath(singleOutput))
            return Usage("cannot write '" + singleOutput + "': " + kKnownExtensions);
    }
    if (inputs.empty()) return Usage("no input given");
    const bool batch = !opts.outDir.empty() || inputs.size() > 1 || std::any_of(inputs.begin(), inputs.end(), IsDirectory);
    if (!batch && !opts.overlay.empty() && !quillet::IsImagePath(opts.overlay))
        return Usage("cannot write the overlay '" + opts.overlay + "': " + kKnownExtensions);
    return kExitDone;
}

}  // namespace

void AddProfileKeyOption(CLI::App& sub, std::vector<std::string>& profileKeys) {
    sub.add_option("-s,--set", profileKeys,
                   "profile key of section [Parameters] as KEY=VALUE, winning over the profile file and the "
                   "preset; repeatable, a later one wins (keys: " +
                       JoinedProfileKeyNames() + ")")
        ->allow_extra_args(false);  // one KEY=VALUE per --set; the inputs stay inputs
}

void AddInputLimitOptions(CLI::App& sub, PageCommandOptions& opts) {
    sub.add_option("--max-file-size", opts.maxFileSize,
                   "refuse input files larger than this, before reading them (bytes or e.g. 500MB; default: 2GB; 0: "
                   "no limit)")
        ->transform(CLI::AsSizeValue(false));
    sub.add_option("--max-memory", opts.maxMemory,
                   "refuse pages whose header asks for more memory than this to decode (bytes or e.g. 4GB; default: "
                   "half the physical memory; 0: no limit)")
        ->transform(CLI::AsSizeValue(false));
}

void AddDetectionOptions(CLI::App& sub, PageCommandOptions& opts) {
    sub.add_option("--rect", opts.rect, "detection rectangle L,T,R,B in pixels, inclusive (default: whole page)");
    sub.add_option("--profile", opts.profile,
                   "profile file with the [Parameters] section (default: $QUILLET_PROFILE when set, else none; "
                   "./form.ini is never read unless named)");
    sub.add_option("-p,--preset", opts.preset,
                   "named set of profile keys, below the profile file and --set (" + JoinedPresetNames() +
                       "; default: " + quillet::kDefaultPreset +
                       "; none: the detector's own defaults, as the C functions give)");
    AddProfileKeyOption(sub, opts.profileKeys);
    sub.add_option("--dpi", opts.dpi, "page resolution in dpi (default: from the file; none, or one that makes the page larger than 17 inches: estimated from the page with the ocr preset, else 300)")
        ->check(WholeNumber(0, 100000));
    sub.add_option("--threads", opts.threads,
                   "threads each page runs on: binarization, both directions and their strips at once, "
                   "same results (default: 1; in a batch each of the --jobs workers has this many)")
        ->check(WholeNumber(1, 256));
}

void AddPageCommandOptions(CLI::App& sub, PageCommandOptions& opts, PageCommand command) {
    AddDetectionOptions(sub, opts);
    sub.add_option("--gray", opts.gray,
                   "gray conversion type for colour pages: 0 luminance (default), 1 red, 2 green, 3 blue, "
                   "4-9 colour dropping, 10 luminance with white at 245, 11 darkest channel, 12 red-weighted")
        ->check(WholeNumber(0, 12));
    sub.add_option("--max-pixels", opts.maxPixels, "refuse pages with more pixels than this (default: 300000000)")
        ->check(WholeNumber(1, INT64_MAX));
    AddInputLimitOptions(sub, opts);
    sub.add_flag("--json", opts.json, "print the result as JSON (several pages: one object per line)");
    sub.add_option("--overlay", opts.overlay,
                   "write the page with the found lines drawn over it (PNG); with several inputs a directory");
    sub.add_flag("-r,--recursive", opts.recursive, "take the image files of directories at every depth");
    sub.add_option("-j,--jobs", opts.jobs, "workers, each with its own engine (default: the number of cores, divided by --threads)")
        ->check(WholeNumber(0, 4096));
    sub.add_option("--report", opts.report, "write one JSON line per page to this file");
    sub.add_flag("-q,--quiet", opts.quiet, "no progress bar and no summary");
    AddBatchOptions(sub, opts);
    if (command == PageCommand::kErase) {
        sub.add_option("-o,--out-dir", opts.outDir, "write the cleaned pages here, keeping the inputs' relative paths");
        sub.add_option("--out-ext,--format", opts.outExt,
                       "format of the files written to --out-dir, and of OUT '-' (standard output): tif, png, bmp, "
                       "pbm, ... (default: tif)");
        sub.add_flag("--skip-existing", opts.skipExisting, "leave pages whose output file is already there");
        sub.add_flag("--deskew", opts.deskew, "turn the cleaned page straight by the found skew (same size)");
        sub.add_option("--templates", opts.templates, "also rank the page against this template file");
    }
    if (command == PageCommand::kMatch) {
        sub.add_option("--templates", opts.templates, "template file (5616-byte records)")->required();
        sub.add_option("--top", opts.top, "print the K best templates with their scores")
            ->check(WholeNumber(1, 1000000));
        sub.add_option("--min-score", opts.minScore, "reject a page whose best score is below S (exit 1)")
            ->check(NumberBetween(0.0, 1.0));
    }
}

namespace {

// "-" among the files of the single-file form: standard input as the one input,
// standard output as erase's OUT (in the format of --format). Checks everything
// before standard input is read; `args` then name the temporary files.
int UseStandardStreams(const PageCommandOptions& opts, PageCommand command, std::vector<std::string>& args,
                       StandardStreams& streams) {
    const bool single = opts.outDir.empty();
    const size_t files = command == PageCommand::kErase && single ? 2 : 1;
    const bool dashIn = !args.empty() && args[0] == "-";
    const bool dashOut = command == PageCommand::kErase && single && args.size() == 2 && args[1] == "-";
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i] == "-" && !(i == 1 && dashOut))
            return Usage("'-' (standard input) can only be the one input of a single-file form");
    if (dashIn && (!single || args.size() != files))
        return Usage("'-' (standard input) can only be the one input of a single-file form");
    if (dashOut && opts.json) return Usage("--json prints to standard output, which OUT '-' takes for the page");
    if (dashOut && !quillet::IsImagePath("page." + opts.outExt))
        return Usage("--format wants an image file extension, got '" + opts.outExt + "' (" + kKnownExtensions + ")");
    std::string reason;
    // A terminal in place of a page is the user's slip, not a file's failure.
    const auto failed = [&reason] {
        return reason.find("terminal") != std::string::npos ? Usage(reason) : FileError(reason);
    };
    if (dashOut && !streams.MakeOutput(opts.outExt, args[1], reason)) return failed();
    if (dashIn && !streams.TakeInput(args[0], reason)) return failed();
    return kExitDone;
}

}  // namespace

int RunPageCommand(const PageCommandOptions& given, PageCommand command) {
    quillet::BatchOptions batchOptions;
    if (int rc = PipelineOptionsFor(given, command, batchOptions.pipeline); rc != kExitDone) return rc;
    PageCommandOptions opts = given;
    StandardStreams streams;
    if (int rc = UseStandardStreams(given, command, opts.args, streams); rc != kExitDone) return rc;
    std::vector<std::string> inputs;
    std::string singleOutput;
    if (int rc = SplitArgs(opts, command, inputs, singleOutput); rc != kExitDone) return rc;
    return RunPageFiles(opts, command, inputs, singleOutput, batchOptions, streams);
}
