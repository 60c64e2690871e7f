// What extract and erase's form options share: pages read one by one, processed
// with templates, their fields cut (crops and a JSON record per page) and the
// cleaned page registered on its template.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "page_command.h"

struct FormPageOptions {
    PageCommandOptions page;          // detection options, templates, min score
    std::vector<std::string> inputs;
    std::string forms;                // the form description file
    std::string fieldsDir;            // crops and records go here; empty: none
    std::string registeredOut;        // erase: the registered page goes here instead of the cleaned one
    std::string cleanedOut;           // erase: the cleaned page
    bool registerPages = false;       // extract: also write each page registered on its template
    bool ocr = false;
    int markShare = 40;               // per mille
};

// Adds --forms, --mark-share and --ocr.
void AddFormOptions(CLI::App& sub, FormPageOptions& opts);

// Runs the pages of every input. Returns the tool's exit code.
int RunFormPages(const FormPageOptions& opts);

// erase IN OUT with --fields or --register: the page options of erase, the form
// options of `forms`. Returns the tool's exit code.
int RunEraseWithForms(const PageCommandOptions& page, FormPageOptions forms);
