// quillet: command-line front end of the library. Each subcommand drives the
// library as a host would and reports through messages and exit codes.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "command_names.h"
#include "commands.h"
#include "option_values.h"

namespace {

std::vector<std::string> CommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

bool IsCommand(const CLI::App& app, const std::string& name) {
    for (const std::string& n : CommandNames(app))
        if (n == name) return true;
    return false;
}

// "quillet: no command 'deteckt'; did you mean 'detect'?" on stderr. Returns the usage exit code.
int NoSuchCommand(const CLI::App& app, const std::string& typed) {
    const std::vector<std::string> names = CommandNames(app);
    const std::string nearest = NearestName(typed, names);
    std::string known;
    for (const std::string& n : names) known += (known.empty() ? "" : ", ") + n;
    if (!nearest.empty())
        std::fprintf(stderr, "quillet: no command '%s'; did you mean '%s'?\n", typed.c_str(), nearest.c_str());
    else
        std::fprintf(stderr, "quillet: no command '%s' (commands: %s; see 'quillet --help')\n",
                     typed.c_str(), known.c_str());
    return kExitUsage;
}

// quillet help [CMD]: the help of the tool or of one command, on stdout.
int Help(const CLI::App& app, int argc, char** argv) {
    if (argc < 3) {
        std::cout << app.help();
        return kExitDone;
    }
    const std::string name = argv[2];
    if (!IsCommand(app, name)) return NoSuchCommand(app, name);
    std::cout << app.get_subcommand(name)->help(app.get_name());
    return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
    // The name is set, so usage lines say "quillet", not the path it was started by.
    CLI::App app{"quillet: find, erase and match the ruling lines of scanned forms", "quillet"};
    app.require_subcommand(1);
    app.set_version_flag("-V,--version", std::string("quillet ") + QUILLET_VERSION);
    app.footer(std::string("Examples:\n"
                           "  quillet erase scan.png clean.tif            remove the ruling lines of one page\n"
                           "  quillet erase -o clean/ -r scans/           every page of a folder, on every core\n"
                           "  quillet detect scan.png --json              the lines found, as JSON\n"
                           "  quillet help erase                          the options of one command\n\n") +
               kExitCodesHelp);
    int exitCode = kExitDone;
    AddConvertCommand(app, exitCode);
    AddDetectCommand(app, exitCode);
    AddEraseCommand(app, exitCode);
    AddMatchCommand(app, exitCode);
    AddTemplateCommand(app, exitCode);
    AddExtractCommand(app, exitCode);

    // What comes first is a command, "help", or an option of the tool itself.
    if (argc < 2) {
        std::fprintf(stderr, "quillet: a command is required (convert, detect, erase, match or template); "
                             "see 'quillet --help'\n");
        return kExitUsage;
    }
    const std::string first = argv[1];
    if (first == "help") return Help(app, argc, argv);
    if (first.empty() || (first[0] != '-' && !IsCommand(app, first))) return NoSuchCommand(app, first);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "quillet: %s\n", ParseErrorMessage(e).c_str());
        const std::string help = IsCommand(app, first) ? "quillet " + first + " --help" : "quillet --help";
        std::fprintf(stderr, "quillet: see '%s'\n", help.c_str());
        return kExitUsage;
    }
    return exitCode;
}
