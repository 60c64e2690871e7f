// Dispatch of the gray conversion kernels: gray_kernels-inl.h is compiled once per
// target, and each call goes to the best target the machine supports.
#include "image/gray_kernels.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "image/gray_kernels-inl.h"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "image/gray_kernels-inl.h"

#if HWY_ONCE
namespace quillet {
HWY_EXPORT(GrayRow);
}  // namespace quillet

int32_t GrayRowVector(int32_t type, const uint8_t* bgr, uint8_t* out, int32_t width) {
    return HWY_DYNAMIC_DISPATCH(quillet::GrayRow)(type, bgr, out, width);
}
#endif  // HWY_ONCE
