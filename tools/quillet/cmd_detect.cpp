// quillet detect: finds the frame of each page and reports its lines.
#include <memory>
#include <string>

#include "commands.h"
#include "page_command.h"

void AddDetectCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<PageCommandOptions>();
    CLI::App* sub = app.add_subcommand("detect", "find the ruling lines of pages and report them");
    sub->add_option("IN", opts->args, "page images or directories; '-': one page file from standard input")
        ->required();
    AddPageCommandOptions(*sub, *opts, PageCommand::kDetect);
    sub->footer(std::string("Examples:\n"
                            "  quillet detect scan.png                      lines, skew, preset, profile, dpi\n"
                            "  quillet detect scan.tif --json               every line as JSON, one object per page\n"
                            "  quillet detect scan.png --overlay lines.png  the found lines drawn over the page\n"
                            "  quillet detect - --json < scan.png           the page from standard input\n"
                            "  quillet detect scan.png -p none              the detector's own defaults\n\n") +
                kExitCodesHelp);
    sub->callback([opts, &exitCode] { exitCode = RunPageCommand(*opts, PageCommand::kDetect); });
}
