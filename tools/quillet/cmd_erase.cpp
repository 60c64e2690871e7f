// quillet erase: detects the frame of each page, erases its lines and writes the
// cleaned 1-bit pages (CCITT group 4 for TIFF, every page of the input in one TIFF).
#include <memory>
#include <string>

#include "commands.h"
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
    sub->footer(std::string("Examples:\n"
                            "  quillet erase scan.png clean.tif                  one page (a TIFF: all pages), G4\n"
                            "  quillet erase -o clean/ -r -j 4 scans/            a folder at every depth, 4 workers\n"
                            "  quillet erase - clean.tif < scan.png              the page from standard input\n"
                            "  quillet erase scan.png - --format png > out.png   the page to standard output\n"
                            "  quillet erase scan.png clean.tif -p none          the detector's own defaults\n"
                            "  quillet erase scan.png clean.tif -s MaxGap=25     one profile key over the preset\n\n") +
                kExitCodesHelp);
    sub->callback([opts, &exitCode] { exitCode = RunPageCommand(*opts, PageCommand::kErase); });
}
