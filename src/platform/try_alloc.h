// Allocation whose failure has a result: the one place where std::bad_alloc is caught.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

// Resizes v to n elements (new ones value-initialised). Returns false, with v
// unchanged, when the memory cannot be had.
template <class T>
[[nodiscard]] bool TryResize(std::vector<T>& v, std::size_t n) noexcept {
    try {
        v.resize(n);
        return true;
    } catch (...) {
        return false;
    }
}

// Reserves room for n elements. Returns false, with v unchanged, on failure.
template <class T>
[[nodiscard]] bool TryReserve(std::vector<T>& v, std::size_t n) noexcept {
    try {
        v.reserve(n);
        return true;
    } catch (...) {
        return false;
    }
}

// A default-constructed T on the heap, or null when the memory cannot be had.
template <class T>
[[nodiscard]] std::unique_ptr<T> TryMakeUnique() noexcept {
    try {
        return std::make_unique<T>();
    } catch (...) {
        return nullptr;
    }
}
