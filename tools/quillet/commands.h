// The subcommands of the quillet tool. Each Add* function registers one subcommand
// whose callback stores the command's exit code in `exitCode`.
#pragma once

#include <CLI/CLI.hpp>

// Exit codes of the tool.
constexpr int kExitDone = 0;
constexpr int kExitNothingFound = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFile = 3;

void AddConvertCommand(CLI::App& app, int& exitCode);
void AddDetectCommand(CLI::App& app, int& exitCode);
void AddEraseCommand(CLI::App& app, int& exitCode);
void AddMatchCommand(CLI::App& app, int& exitCode);
void AddTemplateCommand(CLI::App& app, int& exitCode);
