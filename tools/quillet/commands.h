// The subcommands of the quillet tool. Each Add* function registers one subcommand
// whose callback stores the command's exit code in `exitCode`.
#pragma once

#include <CLI/CLI.hpp>

// Exit codes of the tool.
constexpr int kExitDone = 0;
constexpr int kExitNothingFound = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFile = 3;

// The exit codes as every command's help lists them.
inline constexpr const char* kExitCodesHelp =
    "Exit codes:\n"
    "  0  done\n"
    "  1  a page was processed, but nothing was found, erased or matched\n"
    "  2  usage error (bad option or value, unknown command or profile key, malformed profile): nothing done\n"
    "  3  a file could not be read or written\n";

void AddConvertCommand(CLI::App& app, int& exitCode);
void AddDetectCommand(CLI::App& app, int& exitCode);
void AddEraseCommand(CLI::App& app, int& exitCode);
void AddMatchCommand(CLI::App& app, int& exitCode);
void AddTemplateCommand(CLI::App& app, int& exitCode);
void AddExtractCommand(CLI::App& app, int& exitCode);
