// Dispatch of the column transposition: column_transpose-inl.h is compiled once
// per target, and each call goes to the best target the machine supports.
#include "dirline/column_transpose.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dirline/column_transpose-inl.h"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "dirline/column_transpose-inl.h"

#if HWY_ONCE
#include "dirline/run_finders.h"

namespace quillet {
HWY_EXPORT(TransposeColumns);
}  // namespace quillet

int32_t TransposeColumnsVector(const uint8_t* bits, int32_t stride, int32_t firstByte, int32_t byteCount,
                               int32_t y0, int32_t y1, uint64_t* out, int32_t words) {
    if (byteCount <= 0 || y1 < y0) return 0;
    return HWY_DYNAMIC_DISPATCH(quillet::TransposeColumns)(bits, stride, firstByte, byteCount, stride - firstByte,
                                                           y0, y1, out, words);
}

void TransposeStripColumns(const uint8_t* bits, int32_t stride, int32_t firstByte, int32_t byteCount, int32_t y0,
                           int32_t y1, uint64_t* out, int32_t words) {
    int32_t done = TransposeColumnsVector(bits, stride, firstByte, byteCount, y0, y1, out, words);
    for (; done < byteCount; ++done)
        TransposeByteColumn(bits, stride, firstByte + done, y0, y1, out + static_cast<size_t>(8 * done) * words, words);
}
#endif  // HWY_ONCE
