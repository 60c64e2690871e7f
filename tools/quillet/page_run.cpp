// One file is a batch of one run by one worker, so the single-file and the batch
// forms give the same pages. Each page's report line is written before its
// outputs are put in place (the batch runner's order), so the report of a run
// killed at any moment names every output it left.
#include "page_run.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "batch_files.h"
#include "commands.h"
#include "html_output.h"
#include "input_files.h"
#include "interrupt.h"
#include "json_text.h"
#include "page_json.h"
#include "progress.h"
#include "quillet/page_files.hpp"
#include "report_file.h"
#include "tool_io.h"

namespace {

int Usage(const std::string& message) {
    std::fprintf(stderr, "quillet: %s\n", message.c_str());
    return kExitUsage;
}

int FileError(const std::string& message) {
    std::fprintf(stderr, "quillet: %s\n", message.c_str());
    return kExitFile;
}

// Makes an output directory of the batch. Returns false with a message printed.
bool MakeOutputDirectory(const std::string& dir, ListingRules& rules) {
    FileId id;
    if (FileIdOf(dir, id) && !IsDirectory(dir)) {
        FileError("cannot make the directory '" + dir + "': a file of that name is there");
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !FileIdOf(dir, id) || !IsDirectory(dir)) {
        FileError("cannot make the directory '" + dir + "': " + (ec ? ec.message() : std::string("not a directory")));
        return false;
    }
    rules.leaveOut.push_back(id);
    return true;
}

// What the summary counts, kept by report number so that a correction takes
// back what its page counted first.
class Tally {
public:
    void Add(const quillet::PageReport& rep, PageOutcome outcome) {
        if (rep.correction && rep.sequence >= 0 && static_cast<size_t>(rep.sequence) < outcomes.size()) {
            Count(outcomes[static_cast<size_t>(rep.sequence)], rep.processed, true, -1);
        }
        Count(outcome, rep.processed, rep.written, 1);
        if (rep.sequence >= 0 && !rep.correction) {
            if (outcomes.size() <= static_cast<size_t>(rep.sequence)) outcomes.resize(static_cast<size_t>(rep.sequence) + 1);
            outcomes[static_cast<size_t>(rep.sequence)] = outcome;
        }
    }
    const PageTally& Counts() const { return tally; }

private:
    void Count(PageOutcome outcome, bool processed, bool written, int64_t sign) {
        tally.pages += sign;
        if (outcome == PageOutcome::kFailed) tally.failed += sign;
        if (outcome == PageOutcome::kNothingFound) tally.nothingFound += sign;
        if (outcome == PageOutcome::kSkipped) tally.skipped += sign;
        if (outcome == PageOutcome::kWithheld) tally.withheld += sign;
        if (processed) tally.processed += sign;
        if (written) tally.written += sign;
    }

    PageTally tally;
    std::vector<PageOutcome> outcomes;
};

// The reason a page report gives, in the tool's words: a PDF file the reader
// refused is said to be one.
std::string ShownReason(const quillet::PageReport& rep) {
    // "cannot read 'FILE': why" or "cannot read page N of 'FILE': why".
    const std::string& reason = rep.result.reason;
    const std::string named = "'" + rep.file + "': ";
    const size_t at = reason.find(named);
    if (rep.result.status != quillet::Status::kFileError || reason.compare(0, 12, "cannot read ") != 0 ||
        at == std::string::npos)
        return reason;
    const size_t why = at + named.size();
    return reason.substr(0, why) + ReadFailureReason(rep.file, reason.substr(why));
}

// The message of a page on stderr, or nothing.
// `namesFile`: the reason names the file (and page) already.
void PrintPageMessage(const quillet::PageReport& rep, bool partial, bool namesFile, std::string& lastWithheld) {
    const quillet::PageResult& r = rep.result;
    if (rep.skipped) {
        if (rep.page == 0) std::fprintf(stderr, "quillet: skipped '%s': %s\n", rep.file.c_str(), r.reason.c_str());
        return;
    }
    if (rep.withheld) {
        // Once per file: its pages share the reason.
        if (rep.file == lastWithheld) return;
        lastWithheld = rep.file;
        std::fprintf(stderr, "quillet: '%s': %s%s\n", rep.file.c_str(), r.reason.c_str(),
                     partial ? "" : " (--partial writes the pages that came through)");
        return;
    }
    if (r.reason.empty() || r.status == quillet::Status::kNothingFound) return;
    // Reasons of file failures name the file (and page) already; others get it here.
    std::string where;
    if (!namesFile)
        where = rep.pageCount > 1 ? "page " + std::to_string(rep.page) + " of '" + rep.file + "': "
                                  : "'" + rep.file + "': ";
    std::fprintf(stderr, "quillet: %s%s\n", where.c_str(), r.reason.c_str());
}

// Checks what can be checked from the options alone. Returns an exit code; sets
// the output extension without its dot ("--out-ext .png" means png).
int CheckOptions(const PageCommandOptions& opts, bool batch, std::string& outExt) {
    if (batch && !opts.overlay.empty() && quillet::IsImagePath(opts.overlay))
        return Usage("with several inputs --overlay names a directory, got '" + opts.overlay + "'");
    if (!opts.name.empty()) {
        if (!batch) return Usage("--name names the outputs below --out-dir or an --overlay directory");
        if (const std::string problem = NamePatternProblem(opts.name); !problem.empty()) return Usage(problem);
    }
    outExt = !opts.outExt.empty() && opts.outExt[0] == '.' ? opts.outExt.substr(1) : opts.outExt;
    if (!opts.outDir.empty() && (outExt.find('/') != std::string::npos || !quillet::IsImagePath("page." + outExt)))
        return Usage("--out-ext wants an image file extension, got '" + opts.outExt +
                     "' (the outputs are written as tif, tiff, pdf, png, bmp, jpg, jpeg, pbm, pgm, ppm or pnm)");
    return kExitDone;
}

// The files of the run from the listed inputs.
std::vector<quillet::BatchFile> FilesFor(const PageCommandOptions& opts, bool batch, const std::string& outExt,
                                         const std::vector<InputFile>& listed, const std::string& singleOutput) {
    if (batch) {
        OutputNaming naming;
        naming.outDir = opts.outDir;
        naming.outExt = outExt;
        naming.overlayDir = opts.overlay;
        naming.pattern = opts.name;
        naming.inPlace = opts.inPlace;
        return BatchFilesFor(listed, naming);
    }
    std::vector<quillet::BatchFile> files;
    if (!listed.empty()) {
        quillet::BatchFile f;
        f.input = listed[0].path;
        f.output = singleOutput;
        f.overlay = opts.overlay;
        f.refused = listed[0].refused;
        files.push_back(std::move(f));
    }
    return files;
}

// Every page as it is reported: the report line first, then the messages, the
// line on stdout, the counts and the exit code.
class PagePrinter {
public:
    PagePrinter(const PageCommandOptions& opts, PageCommand command, bool batch, const std::string& singleOutput,
                ReportFile& report, ProgressBar& bar, const StandardStreams& streams, HtmlOutput& html)
        : opts(opts), command(command), batch(batch), singleOutput(singleOutput), report(report), bar(bar),
          streams(streams), html(html) {}

    void Print(const quillet::PageReport& found) {
        // Standard input and output are named as the user gave them, never by their temporary files.
        quillet::PageReport shown = found;
        shown.file = streams.Shown(found.file);
        shown.output = streams.Shown(found.output);
        shown.result.reason = streams.Shown(ShownReason(found));
        const quillet::PageReport& rep = shown;
        const bool several = batch || rep.pageCount > 1;
        const PageOutcome outcome = OutcomeOf(rep, command);
        tally.Add(rep, outcome);
        int code = PageExitCode(rep, command);
        if (code == kExitNothingFound && batch && !opts.strict) code = kExitDone;
        exitCode = std::max(exitCode, code);
        bar.Clear();
        WriteReportLine(rep);
        PrintPageMessage(rep, opts.partial, found.result.reason.find(found.file) != std::string::npos, lastWithheld);
        if (!rep.correction) {
            if (const std::string failure = html.Add(rep); !failure.empty())
                std::fprintf(stderr, "quillet: %s\n", failure.c_str());
        }
        if (streams.HasOutput() && found.page > 1 && found.written && found.output != singleOutput) {
            // Standard output takes one file: pages the format puts in files of their own are dropped.
            std::remove(found.output.c_str());
            const std::string quoted = streams.HasInput() ? "standard input" : "'" + rep.file + "'";
            std::fprintf(stderr,
                         "quillet: page %d of %s not sent: standard output takes one page of this format "
                         "(--format tif takes every page)\n",
                         rep.page, quoted.c_str());
            exitCode = std::max(exitCode, static_cast<int>(kExitFile));
        }
        if (!batch && rep.pageCount > 1 && rep.written && found.output != singleOutput && !streams.HasOutput())
            std::fprintf(stderr, "quillet: page %d of '%s' written to '%s' (the format holds one page)\n", rep.page,
                         rep.file.c_str(), rep.output.c_str());
        if (!several && PageFailed(rep)) return;  // the single-page form prints only the message
        if (rep.skipped && rep.page == 0 && !opts.json) return;  // said on stderr
        // With the page on standard output, the summary line goes to stderr.
        std::FILE* lines = streams.HasOutput() ? stderr : stdout;
        if (opts.json) {
            std::printf("%s\n", JsonText(PageJson(rep, command, several, opts.top)).c_str());
        } else if (const std::string line = PageLine(rep, command, several, opts.top);
                   !line.empty() && !(streams.HasOutput() && opts.quiet)) {
            std::fprintf(lines, "%s\n", line.c_str());
        }
    }

    // Closes the report. Returns false, with the message printed, when it failed.
    bool CloseReport() {
        std::string reason;
        if (!report.IsOpen() || report.Close(reason)) return true;
        if (!reportFailureShown)
            std::fprintf(stderr, "quillet: cannot write the report '%s': %s\n", opts.report.c_str(), reason.c_str());
        return false;
    }

    const PageTally& Counts() const { return tally.Counts(); }
    int ExitCode() const { return exitCode; }

private:
    void WriteReportLine(const quillet::PageReport& rep) {
        if (!report.IsOpen()) return;
        report.WriteLine(JsonText(PageJson(rep, command, true, opts.top)));
        if (report.Failed() && !reportFailureShown) {
            reportFailureShown = true;
            std::fprintf(stderr, "quillet: cannot write the report '%s': %s\n", opts.report.c_str(),
                         report.Failure().c_str());
        }
    }

    const PageCommandOptions& opts;
    const PageCommand command;
    const bool batch;
    const std::string& singleOutput;
    ReportFile& report;
    ProgressBar& bar;
    const StandardStreams& streams;
    HtmlOutput& html;
    Tally tally;
    std::string lastWithheld;
    bool reportFailureShown = false;
    int exitCode = kExitDone;
};

// The line that tells a stop by signal.
void PrintStop(int sig, const quillet::BatchSummary& summary) {
    std::string what = "the pages in work were finished";
    if (summary.filesNotStarted > 0)
        what += ", " + std::to_string(summary.filesNotStarted) +
                (summary.filesNotStarted == 1 ? " file not started" : " files not started");
    std::fprintf(stderr, "quillet: stopped by %s: %s\n", SignalName(sig), what.c_str());
}

}  // namespace

void AddBatchOptions(CLI::App& sub, PageCommandOptions& opts) {
    sub.add_option("--name", opts.name,
                   "names of the outputs below --out-dir and an --overlay directory, without extension, from "
                   "{stem}, {ext} (the input's), {dir} (below the input directory) and {page} (one file per page) "
                   "(default: {dir}/{stem})");
    sub.add_flag("--in-place", opts.inPlace, "let a batch write over its input files");
    sub.add_flag("--partial", opts.partial,
                 "write the pages that came through of a file with pages that cannot be read (default: nothing of it)");
    sub.add_flag("--strict", opts.strict, "in a batch, exit 1 when some page had nothing found (default: 0)");
}

int RunPageFiles(const PageCommandOptions& opts, PageCommand command, const std::vector<std::string>& inputs,
                 const std::string& singleOutput, quillet::BatchOptions batchOptions, const StandardStreams& streams) {
    CatchStopSignals();
    const bool batch = !opts.outDir.empty() || inputs.size() > 1 || std::any_of(inputs.begin(), inputs.end(), IsDirectory);
    std::string outExt;
    if (int rc = CheckOptions(opts, batch, outExt); rc != kExitDone) return rc;
    HtmlOutput html;
    if (int rc = html.Open(opts.html, batch); rc != kExitDone) return rc;
    if (html.Wanted()) batchOptions.thumbnailWidth = quillet::kReportThumbnailWidth;
    // The output directories are made, and the report opened, before the listing
    // so that it can leave them out.
    ListingRules rules;
    rules.recursive = opts.recursive;
    if (batch)
        for (const std::string* dir : {&opts.outDir, &opts.overlay})
            if (!dir->empty() && !MakeOutputDirectory(*dir, rules)) return kExitFile;
    ReportFile report;
    std::string reason;
    if (!opts.report.empty()) {
        if (!report.Open(opts.report, reason)) return Usage("cannot write the report '" + opts.report + "': " + reason);
        rules.leaveOut.push_back(report.Id());
    }
    std::vector<InputFile> listed;
    std::vector<std::string> notes;
    ExpandInputs(inputs, rules, listed, notes);
    for (const InputFile& in : listed)
        if (report.IsOpen() && in.id == report.Id())
            return Usage("the report '" + opts.report + "' would be written over the input '" + in.path + "'");
    const std::vector<quillet::BatchFile> files = FilesFor(opts, batch, outExt, listed, singleOutput);
    if (files.empty()) return Usage("no image files found in the inputs");
    if (report.IsOpen() && !report.Truncate(reason))
        return Usage("cannot write the report '" + opts.report + "': " + reason);
    for (const std::string& note : notes) std::fprintf(stderr, "quillet: %s\n", note.c_str());

    batchOptions.jobs = batch ? opts.jobs : 1;
    batchOptions.skipExisting = opts.skipExisting;
    batchOptions.partial = opts.partial;
    batchOptions.makeDirectories = batch;
    batchOptions.stop = &StopRequested();
    ProgressBar bar(batch && !opts.quiet && StderrIsTerminal());
    PagePrinter printer(opts, command, batch, singleOutput, report, bar, streams, html);
    const quillet::BatchSummary summary = quillet::RunBatch(
        files, batchOptions, [&](const quillet::PageReport& rep) { printer.Print(rep); },
        [&](int64_t done, int64_t total, double seconds) { bar.Update(done, total, seconds); });
    std::fflush(stdout);
    bar.Clear();
    int exitCode = printer.ExitCode();
    if (streams.HasOutput() && exitCode < kExitUsage) {
        if (!streams.SendOutput(reason)) {
            std::fprintf(stderr, "quillet: %s\n", reason.c_str());
            exitCode = kExitFile;
        }
    }
    exitCode = std::max(exitCode, html.Finish(summary));
    if (!printer.CloseReport()) exitCode = kExitFile;
    const bool writes = std::any_of(files.begin(), files.end(), [](const quillet::BatchFile& f) {
        return !f.output.empty() || !f.overlay.empty();
    });
    if (batch && !opts.quiet)
        std::fprintf(stderr, "quillet: %s\n", SummaryText(printer.Counts(), writes, summary.seconds).c_str());
    if (const int sig = StopSignal(); sig != 0) {
        PrintStop(sig, summary);
        return 128 + sig;
    }
    return exitCode;
}
