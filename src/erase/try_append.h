// Appending to a vector whose growth may fail, with room grown by doubling: a
// reserve of one more element at each append would move the whole vector every
// time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/try_alloc.h"

// Makes room for one more element of v. Returns false, with v unchanged, when
// memory runs out.
template <class T>
[[nodiscard]] bool TryRoomForOne(std::vector<T>& v) noexcept {
    return v.size() < v.capacity() || TryReserve(v, std::max<std::size_t>(16, 2 * v.capacity()));
}

// Appends `value` to v. Returns false, with v unchanged, when memory runs out.
template <class T>
[[nodiscard]] bool TryAppend(std::vector<T>& v, const T& value) noexcept {
    if (!TryRoomForOne(v)) return false;
    v.push_back(value);  // within capacity: no allocation
    return true;
}
