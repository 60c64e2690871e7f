// Dispatch of the frame binarizer's vector kernels: frame_binarizer_kernels-inl.h
// is compiled once per target, and each call goes to the best target the machine
// supports.
#include "image/frame_binarizer_kernels.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "image/frame_binarizer_kernels-inl.h"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "image/frame_binarizer_kernels-inl.h"

#if HWY_ONCE
namespace quillet {
HWY_EXPORT(SmoothWindow);
HWY_EXPORT(SpreadExtremes);
HWY_EXPORT(ColumnExtremes);
HWY_EXPORT(RunningMinMax);
HWY_EXPORT(BlockExtremes);
HWY_EXPORT(FrontierMarks);
HWY_EXPORT(AverageMap);
HWY_EXPORT(DecideRows);
}  // namespace quillet

void SmoothWindowVector(const uint8_t* const* win, int16_t* scratch, uint8_t* v, int32_t width, int32_t x0,
                        int32_t x1) {
    HWY_DYNAMIC_DISPATCH(quillet::SmoothWindow)(win, scratch, v, width, x0, x1);
}

void SpreadExtremesVector(const uint8_t* lo, const uint8_t* hi, uint8_t* spreadLo, uint8_t* spreadHi,
                          int32_t width) {
    HWY_DYNAMIC_DISPATCH(quillet::SpreadExtremes)(lo, hi, spreadLo, spreadHi, width);
}

void ColumnExtremesVector(const uint8_t* const* rows, int32_t count, uint8_t* lo, uint8_t* hi, int32_t width) {
    HWY_DYNAMIC_DISPATCH(quillet::ColumnExtremes)(rows, count, lo, hi, width);
}

void RunningMinMaxVector(const uint8_t* v, uint8_t* lo, uint8_t* hi, int32_t width) {
    HWY_DYNAMIC_DISPATCH(quillet::RunningMinMax)(v, lo, hi, width);
}

int32_t BlockExtremesVector(const uint8_t* lo, const uint8_t* hi, int32_t width, uint8_t* blockLo,
                            uint8_t* blockHi) {
    return HWY_DYNAMIC_DISPATCH(quillet::BlockExtremes)(lo, hi, width, blockLo, blockHi);
}

void FrontierMarksVector(const uint8_t* plane, uint8_t* marks, int32_t rows, int32_t cols, int32_t pitch) {
    HWY_DYNAMIC_DISPATCH(quillet::FrontierMarks)(plane, marks, rows, cols, pitch);
}

bool AverageMapVector(const uint8_t* in, uint8_t* out, int32_t rows, int32_t cols, uint16_t* scratch) {
    return HWY_DYNAMIC_DISPATCH(quillet::AverageMap)(in, out, rows, cols, scratch);
}

void DecideRowsVector(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height,
                      const uint8_t* threshold, int32_t blockCols, int16_t* scratch) {
    HWY_DYNAMIC_DISPATCH(quillet::DecideRows)(gray, out, width, height, threshold, blockCols, scratch);
}
#endif  // HWY_ONCE
