// Reading every page of an image file into arrays and writing arrays as pages,
// for the module's read_pages and write_pages.
#pragma once

#include <pybind11/pybind11.h>

#include "quillet/batch.hpp"

namespace quillet_python {

// One page's report as the dict the Python side hands on, with the names of the
// tool's JSON reports: file, page (0: the file could not be read), page_count,
// output, status ("skipped" for a page left as it was), reason, width, height,
// dpi, dpi_source, preset, profile, skew, horizontal, vertical (line counts),
// erased, id, score (the best template), time_ms. Paths are decoded as Python
// decodes file names (surrogateescape), so no name makes it fail.
pybind11::dict ReportToDict(const quillet::PageReport& report);

// Adds _read_pages and _write_pages to the module.
void AddPageFileFunctions(pybind11::module_& m);

}  // namespace quillet_python
