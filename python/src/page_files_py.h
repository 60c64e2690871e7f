// Reading every page of an image file into arrays and writing arrays as pages,
// for the module's read_pages and write_pages.
#pragma once

#include <pybind11/pybind11.h>

namespace quillet_python {

// Adds _read_pages and _write_pages to the module.
void AddPageFileFunctions(pybind11::module_& m);

}  // namespace quillet_python
