// Python exceptions that pybind11 has no C++ type for, raised from C++, and the
// conversions of the library's byte strings (paths, reasons) into Python str.
#pragma once

#include <pybind11/pybind11.h>

#include <cerrno>
#include <string>

namespace quillet_python {

// A path as Python spells it: the file system's encoding, undecodable bytes kept
// by surrogateescape, so that os.fsencode gives the bytes back.
inline pybind11::str PathText(const std::string& path) {
    return pybind11::reinterpret_steal<pybind11::str>(
        PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size())));
}

// A message for people: UTF-8, a byte that is not shown as \xNN (a reason may
// name a file whose name is no UTF-8), so it always prints.
inline pybind11::str MessageText(const std::string& text) {
    PyObject* s = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "backslashreplace");
    if (s == nullptr) throw pybind11::error_already_set();
    return pybind11::reinterpret_steal<pybind11::str>(s);
}

[[noreturn]] inline void RaiseWithText(PyObject* type, const std::string& text) {
    PyErr_SetObject(type, MessageText(text).ptr());
    throw pybind11::error_already_set();
}

// OSError(text).
[[noreturn]] inline void RaiseOSError(const std::string& text) { RaiseWithText(PyExc_OSError, text); }

// ValueError(text).
[[noreturn]] inline void RaiseValueError(const std::string& text) { RaiseWithText(PyExc_ValueError, text); }

// The OSError subclass of `err` (FileNotFoundError, PermissionError, ...) for `path`.
[[noreturn]] inline void RaiseOSErrorFromErrno(int err, const std::string& path) {
    errno = err;
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, PathText(path).ptr());
    throw pybind11::error_already_set();
}

// MemoryError(text).
[[noreturn]] inline void RaiseMemoryError(const std::string& text) { RaiseWithText(PyExc_MemoryError, text); }

}  // namespace quillet_python
