// Python exceptions that pybind11 has no C++ type for, raised from C++.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace quillet_python {

// OSError(text).
[[noreturn]] inline void RaiseOSError(const std::string& text) {
    PyErr_SetString(PyExc_OSError, text.c_str());
    throw pybind11::error_already_set();
}

// The OSError subclass of `err` (FileNotFoundError, PermissionError, ...) for `path`.
[[noreturn]] inline void RaiseOSErrorFromErrno(int err, const std::string& path) {
    errno = err;
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
    throw pybind11::error_already_set();
}

// MemoryError(text).
[[noreturn]] inline void RaiseMemoryError(const std::string& text) {
    PyErr_SetString(PyExc_MemoryError, text.c_str());
    throw pybind11::error_already_set();
}

}  // namespace quillet_python
