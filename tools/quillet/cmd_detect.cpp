// quillet detect: finds the frame of each page and reports its lines.
#include <memory>

#include "commands.h"
#include "page_command.h"

void AddDetectCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<PageCommandOptions>();
    CLI::App* sub = app.add_subcommand("detect", "find the ruling lines of pages and report them");
    sub->add_option("IN", opts->args, "page images or directories")->required();
    AddPageCommandOptions(*sub, *opts, PageCommand::kDetect);
    sub->callback([opts, &exitCode] { exitCode = RunPageCommand(*opts, PageCommand::kDetect); });
}
