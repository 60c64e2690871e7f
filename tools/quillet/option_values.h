// Checks of option values whose messages say what the option wants and what it
// got ("--jobs wants a whole number from 0 to 4096, got 'four'"), and the tool's
// wording of the argument parser's errors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

// A whole number (optional sign, digits only) from `lo` to `hi`.
CLI::Validator WholeNumber(int64_t lo, int64_t hi);
// A decimal number from `lo` to `hi`.
CLI::Validator NumberBetween(double lo, double hi);
// One of `values`.
CLI::Validator OneOf(const std::vector<int>& values);

// The message for a parse error, without the "quillet: " prefix: a failed check
// reads "--jobs wants ..." rather than the parser's "--jobs: wants ...".
std::string ParseErrorMessage(const CLI::ParseError& e);
