// quillet erase: detects the frame of each page, erases its lines and writes the
// cleaned 1-bit pages (CCITT group 4 for TIFF, every page of the input in one TIFF).
#include <memory>

#include "commands.h"
#include "page_command.h"

void AddEraseCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<PageCommandOptions>();
    CLI::App* sub = app.add_subcommand("erase", "remove the ruling lines of pages, keep the strokes crossing them");
    sub->add_option("FILES", opts->args,
                    "IN OUT (OUT: cleaned 1-bit page, .tif/.tiff: CCITT group 4), or the inputs of --out-dir")
        ->required();
    AddPageCommandOptions(*sub, *opts, PageCommand::kErase);
    sub->add_option("--html", opts->html,
                    "with --out-dir: write a report of the batch to this directory (index.html, thumbnails)");
    sub->callback([opts, &exitCode] { exitCode = RunPageCommand(*opts, PageCommand::kErase); });
}
