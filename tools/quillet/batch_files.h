// The files of a batch and the names of their outputs: a name pattern below the
// output directory, two inputs that would write one output refused both, and an
// output that would replace an input refused unless that is asked for.
#pragma once

#include <string>
#include <vector>

#include "input_files.h"
#include "quillet/batch.hpp"

struct OutputNaming {
    std::string outDir;      // cleaned pages go below it; empty: none
    std::string outExt;      // extension of the cleaned pages, without the dot
    std::string overlayDir;  // overlays (PNG) go below it; empty: none
    std::string pattern;     // the output's path below the directories, without extension; empty:
                             // {dir}/{stem}, or {stem} for a file given by itself
    bool inPlace = false;    // outputs may replace inputs
};

// What is wrong with a --name pattern, or empty when it is good: placeholders
// {stem}, {page}, {ext}, {dir} only, {page} only in the file name, no '..' part,
// not absolute.
std::string NamePatternProblem(const std::string& pattern);

// The pattern's path for one input (without extension, '.' parts and empty parts
// dropped); {page} is kept for the batch runner to fill in.
std::string ExpandNamePattern(const std::string& pattern, const InputFile& in);

// The batch's files for the listed inputs, in their order.
std::vector<quillet::BatchFile> BatchFilesFor(const std::vector<InputFile>& inputs, const OutputNaming& naming);
