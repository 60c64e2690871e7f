// Allocation failure on demand for the dirline tests: the global allocation
// functions of the test program refuse the chosen requests while armed.
#pragma once

#include <cstddef>

namespace alloc_failure {

// Refuses the n-th allocation from now (0: the next one), and only that one.
void FailNth(long n);
// Refuses every allocation of at least `bytes` bytes.
void FailAtLeast(std::size_t bytes);
// Back to normal allocation.
void Disarm();

// Arms for one scope.
struct Scope {
    ~Scope() { Disarm(); }
};

}  // namespace alloc_failure
