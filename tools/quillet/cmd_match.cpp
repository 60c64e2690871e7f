// quillet match: detects the frame of each page and names the stored templates that fit it best.
#include <memory>
#include <string>

#include "commands.h"
#include "page_command.h"

void AddMatchCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<PageCommandOptions>();
    CLI::App* sub = app.add_subcommand("match", "name the stored form template that fits each page best");
    sub->add_option("IN", opts->args, "page images or directories; '-': one page file from standard input")
        ->required();
    AddPageCommandOptions(*sub, *opts, PageCommand::kMatch);
    sub->footer(std::string("Examples:\n"
                            "  quillet match scan.png --templates forms.tpl            the best template, its score\n"
                            "  quillet match scans/ --templates forms.tpl --top 3      the three best of every page\n"
                            "  quillet match scan.png --templates forms.tpl --min-score 0.8   exit 1 below 0.8\n\n") +
                kExitCodesHelp);
    sub->callback([opts, &exitCode] { exitCode = RunPageCommand(*opts, PageCommand::kMatch); });
}
