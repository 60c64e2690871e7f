// quillet: command-line front end of the library. Each subcommand drives the
// library as a host would and reports through messages and exit codes.
#include <cstdio>

#include "commands.h"

int main(int argc, char** argv) {
    CLI::App app{"quillet: find, erase and match the ruling lines of scanned forms"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("quillet ") + QUILLET_VERSION);
    int exitCode = kExitDone;
    AddConvertCommand(app, exitCode);
    AddDetectCommand(app, exitCode);
    AddEraseCommand(app, exitCode);
    AddMatchCommand(app, exitCode);
    AddTemplateCommand(app, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kExitUsage;
    }
    return exitCode;
}
