// quillet match: detects the frame of each page and names the stored templates that fit it best.
#include <memory>

#include "commands.h"
#include "page_command.h"

void AddMatchCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<PageCommandOptions>();
    CLI::App* sub = app.add_subcommand("match", "name the stored form template that fits each page best");
    sub->add_option("IN", opts->args, "page images or directories")->required();
    AddPageCommandOptions(*sub, *opts, PageCommand::kMatch);
    sub->callback([opts, &exitCode] { exitCode = RunPageCommand(*opts, PageCommand::kMatch); });
}
