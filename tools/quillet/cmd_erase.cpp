// quillet erase: detects the frame of each page, erases its lines and writes the
// cleaned 1-bit pages (CCITT group 4 for TIFF, every page of the input in one TIFF).
#include <memory>
#include <string>

#include "commands.h"
#include "form_pages.h"
#include "page_command.h"

void AddEraseCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<PageCommandOptions>();
    CLI::App* sub = app.add_subcommand("erase", "remove the ruling lines of pages, keep the strokes crossing them");
    sub->add_option("FILES", opts->args,
                    "IN OUT (OUT: cleaned 1-bit page, .tif/.tiff: CCITT group 4; '-': standard input or output), "
                    "or the inputs of --out-dir")
        ->required();
    AddPageCommandOptions(*sub, *opts, PageCommand::kErase);
    sub->add_option("--html", opts->html,
                    "with --out-dir: write a report of the batch to this directory (index.html, thumbnails)");
    // Known forms: the fields cut to a directory, the page registered on its template.
    auto forms = std::make_shared<FormPageOptions>();
    sub->add_option("--forms", forms->forms, "form description (JSON), for --fields and --register");
    sub->add_option("--fields", forms->fieldsDir, "write the fields of the matched form (crops, JSON) to DIR");
    sub->add_flag("--register", forms->registerPages,
                  "write the cleaned page turned and shifted into its template's frame (needs --templates, --forms)");
    sub->add_option("--mark-share", forms->markShare, "with --fields: check box ink share marking it, per mille")
        ->check(CLI::Range(0, 1000));
    sub->footer(std::string("Examples:\n"
                            "  quillet erase scan.png clean.tif                  one page (a TIFF: all pages), G4\n"
                            "  quillet erase -o clean/ -r -j 4 scans/            a folder at every depth, 4 workers\n"
                            "  quillet erase - clean.tif < scan.png              the page from standard input\n"
                            "  quillet erase scan.png - --format png > out.png   the page to standard output\n"
                            "  quillet erase scan.png clean.tif -p none          the detector's own defaults\n"
                            "  quillet erase scan.png clean.tif -s MaxGap=25     one profile key over the preset\n\n") +
                kExitCodesHelp);
    sub->callback([opts, forms, &exitCode] {
        const bool withForms = !forms->fieldsDir.empty() || forms->registerPages || !forms->forms.empty();
        exitCode = withForms ? RunEraseWithForms(*opts, *forms) : RunPageCommand(*opts, PageCommand::kErase);
    });
}
