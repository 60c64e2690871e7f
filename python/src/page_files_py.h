// Reading every page of an image file into arrays and writing arrays as pages,
// for the module's read_pages and write_pages.
#pragma once

#include <pybind11/pybind11.h>

#include "quillet/batch.hpp"

namespace quillet_python {

// One page's report as the dict the Python side hands on: file, page (0: the file
// could not be read), page_count, output, status ("skipped" for a page left as it
// was), reason, width, height, dpi, skew, horizontal, vertical (line counts),
// erased, best_id, best_score, time_ms.
pybind11::dict ReportToDict(const quillet::PageReport& report);

// Adds _read_pages and _write_pages to the module.
void AddPageFileFunctions(pybind11::module_& m);

}  // namespace quillet_python
