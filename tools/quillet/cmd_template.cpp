// quillet template: makes a template record from the lines found on a page (the
// first page of the file) and writes or appends it to a template file.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "commands.h"
#include "option_values.h"
#include "page_command.h"
#include "quillet/forms.hpp"
#include "quillet/page_files.hpp"
#include "quillet/page_tools.hpp"
#include "std_streams.h"
#include "tool_io.h"

namespace {

struct TemplateOptions {
    PageCommandOptions page;
    std::string input;
    int32_t id = 0;
    std::string output;
    bool append = false;
    std::string describe;  // form description to write or update; empty: none
};

// Writes the skeleton entry of the page into the description file (a new file, or
// the entry of the same id replaced). Returns an exit code.
int WriteDescription(const TemplateOptions& opts, const quillet::PageResult& r) {
    quillet::FormDescription description;
    std::string why;
    std::error_code ec;
    if (std::filesystem::exists(opts.describe, ec)) {
        const quillet::Status s = quillet::ReadFormDescription(opts.describe, description, why);
        if (s != quillet::Status::kOk) {
            std::fprintf(stderr, "quillet: %s (not changed)\n", why.c_str());
            return s == quillet::Status::kFileError ? kExitFile : kExitUsage;
        }
    }
    quillet::FormEntry entry = quillet::DescribeFormPage(r, opts.id);
    const size_t fields = entry.fields.size();
    description.Put(std::move(entry));
    if (quillet::WriteFormDescription(opts.describe, description, why) != quillet::Status::kOk) {
        std::fprintf(stderr, "quillet: %s\n", why.c_str());
        return kExitFile;
    }
    std::printf("%s: form %d described with %zu fields in %s\n", opts.input.c_str(), opts.id, fields,
                opts.describe.c_str());
    return kExitDone;
}

int RunTemplate(const TemplateOptions& opts) {
    quillet::PipelineOptions pipeline;
    if (int rc = PipelineOptionsFor(opts.page, PageCommand::kDetect, pipeline); rc != kExitDone) return rc;
    quillet::PageFileReader reader;
    reader.maxPixels = pipeline.maxPixels;
    reader.maxFileSize = pipeline.maxFileSize;
    reader.maxMemory = pipeline.maxMemory;
    quillet::PageImage page;
    std::string reason;
    StandardStreams streams;  // IN "-": standard input
    std::string input = opts.input;
    if (input == "-" && !streams.TakeInput(input, reason)) {
        std::fprintf(stderr, "quillet: %s\n", reason.c_str());
        return reason.find("terminal") != std::string::npos ? kExitUsage : kExitFile;
    }
    if (reader.Open(input, reason) != quillet::Status::kOk ||
        reader.ReadPage(0, page, reason) != quillet::Status::kOk) {
        std::fprintf(stderr, "quillet: cannot read %s: %s\n", streams.Shown("'" + input + "'").c_str(),
                     ReadFailureReason(input, reason).c_str());
        return kExitFile;
    }
    const quillet::PageResult r = quillet::ProcessPage(page, pipeline);
    if (r.status == quillet::Status::kBadOptions) {
        std::fprintf(stderr, "quillet: '%s': %s\n", opts.input.c_str(), r.reason.c_str());
        return kExitUsage;
    }
    if (r.status != quillet::Status::kOk && r.status != quillet::Status::kNothingFound) {
        std::fprintf(stderr, "quillet: '%s': %s\n", opts.input.c_str(), r.reason.c_str());
        return kExitFile;
    }
    if (!r.detected) {
        std::fprintf(stderr, "quillet: '%s': no frame detected, no template written\n", opts.input.c_str());
        return kExitNothingFound;
    }
    quillet::TemplateWritten written;
    std::string why;
    if (const quillet::Status s = quillet::WriteTemplate(opts.output, opts.id, r, opts.append, written, why);
        s != quillet::Status::kOk) {
        if (s == quillet::Status::kOutOfMemory) std::fprintf(stderr, "quillet: %s\n", why.c_str());
        else std::fprintf(stderr, "quillet: cannot write '%s': %s\n", opts.output.c_str(), why.c_str());
        return kExitFile;
    }
    if (written.droppedHorizontal > 0 || written.droppedVertical > 0)
        std::fprintf(stderr, "quillet: '%s': kept the 50 longest lines, dropped %d horizontal and %d vertical\n",
                     opts.input.c_str(), written.droppedHorizontal, written.droppedVertical);
    std::printf("%s: template %d with %d horizontal and %d vertical lines %s %s\n", opts.input.c_str(), opts.id,
                written.horizontal, written.vertical, opts.append ? "appended to" : "written to",
                opts.output.c_str());
    return opts.describe.empty() ? kExitDone : WriteDescription(opts, r);
}

}  // namespace

void AddTemplateCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<TemplateOptions>();
    CLI::App* sub = app.add_subcommand("template", "make a template record from the lines of a page");
    sub->add_option("IN", opts->input, "page image; '-': standard input")->required();
    sub->add_option("--id", opts->id, "template identifier")->required()->check(WholeNumber(INT32_MIN, INT32_MAX));
    sub->add_option("-o,--out", opts->output, "template file")->required();
    sub->add_flag("--append", opts->append, "append to the file instead of replacing it");
    sub->add_option("--describe", opts->describe,
                    "also write (or update the entry of this id in) a form description with the page's boxes as fields");
    AddDetectionOptions(*sub, opts->page);
    AddInputLimitOptions(*sub, opts->page);
    sub->footer(std::string("Examples:\n"
                            "  quillet template blank-form.png --id 1 -o forms.tpl           a new template file\n"
                            "  quillet template other-form.png --id 2 -o forms.tpl --append  one more form\n\n") +
                kExitCodesHelp);
    sub->callback([opts, &exitCode] { exitCode = RunTemplate(*opts); });
}
