// quillet template: makes a template record from the lines found on a page and
// writes or appends it to a template file.
#include <cstdio>
#include <memory>

#include "commands.h"
#include "match/line_template.h"
#include "match/template_builder.h"
#include "page_session.h"

namespace {

struct TemplateOptions {
    PageOptions page;
    int32_t id = 0;
    std::string output;
    bool append = false;
};

int RunTemplate(const TemplateOptions& opts) {
    PageSession s;
    if (int rc = s.Open(opts.page); rc != kExitDone) return rc;
    const int rc = s.Detect("");
    if (rc == kExitUsage || rc == kExitFile) return rc;
    if (rc != kExitDone) {
        std::fprintf(stderr, "quillet: '%s': no frame detected, no template written\n", opts.page.input.c_str());
        return kExitNothingFound;
    }
    const CLineEngine& e = s.engine;
    const CDirLine& h = e.detector->horizontal;
    const CDirLine& v = e.detector->vertical;
    // The record lives on the heap: it is 5616 bytes.
    auto record = std::make_unique<LineTemplate>();
    int32_t droppedH = 0, droppedV = 0;
    if (BuildTemplateRecord(opts.id, h.lines.data(), h.lineCount, v.lines.data(), v.lineCount, e.workImage->width,
                            e.workImage->height, e.skew, *record, &droppedH, &droppedV) != kBuildDone) {
        std::fprintf(stderr, "quillet: cannot build the template record: out of memory\n");
        return kExitFile;
    }
    if (droppedH > 0 || droppedV > 0)
        std::fprintf(stderr, "quillet: '%s': kept the 50 longest lines, dropped %d horizontal and %d vertical\n",
                     opts.page.input.c_str(), droppedH, droppedV);
    const int32_t w = WriteTemplateRecord(opts.output, *record, opts.append);
    if (w != kTemplateWriteDone) {
        std::fprintf(stderr, "quillet: cannot write '%s': %s\n", opts.output.c_str(),
                     w == kTemplateFileNotRecords ? "not a template file (length is not whole records)"
                                                  : "write failed");
        return kExitFile;
    }
    std::printf("%s: template %d with %d horizontal and %d vertical lines %s %s\n", opts.page.input.c_str(), opts.id,
                record->horizontalCount, record->verticalCount, opts.append ? "appended to" : "written to",
                opts.output.c_str());
    return kExitDone;
}

}  // namespace

void AddTemplateCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<TemplateOptions>();
    CLI::App* sub = app.add_subcommand("template", "make a template record from the lines of a page");
    sub->add_option("IN", opts->page.input, "page image")->required();
    sub->add_option("--id", opts->id, "template identifier")->required();
    sub->add_option("--out", opts->output, "template file")->required();
    sub->add_flag("--append", opts->append, "append to the file instead of replacing it");
    AddPageOptions(*sub, opts->page);
    sub->callback([opts, &exitCode] { exitCode = RunTemplate(*opts); });
}
