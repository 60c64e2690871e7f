// The gray conversion kernels, compiled once per target through foreach_target
// (see gray_kernels.cpp). Type 0 computes (0.587 G + 0.299 R) + 0.114 B in double
// precision, operation by operation as the reference does, and truncates. Types 5
// and 12 are integer arithmetic in 16-bit lanes; the quotients by 100 are
// (x * 5243) >> 19, which equals x / 100 for every x up to 43698, beyond the
// largest product 59 * 255; the quotients by 4 truncate toward zero as in C++.

// Include guard toggled per target, as foreach_target requires.
#if defined(QUILLET_IMAGE_GRAY_KERNELS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QUILLET_IMAGE_GRAY_KERNELS_INL_H_
#undef QUILLET_IMAGE_GRAY_KERNELS_INL_H_
#else
#define QUILLET_IMAGE_GRAY_KERNELS_INL_H_
#endif

#include <cstddef>
#include <cstdint>

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace quillet {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

inline size_t LuminanceRow(const uint8_t* HWY_RESTRICT bgr, uint8_t* HWY_RESTRICT out, size_t width) {
    const hn::ScalableTag<double> df;
    const hn::Rebind<int32_t, decltype(df)> di;
    const hn::Rebind<uint8_t, decltype(df)> d8;
    const size_t n = hn::Lanes(df);
    const auto kG = hn::Set(df, 0.587);
    const auto kR = hn::Set(df, 0.299);
    const auto kB = hn::Set(df, 0.114);
    size_t x = 0;
    for (; x + n <= width; x += n) {
        hn::Vec<decltype(d8)> b, g, r;
        hn::LoadInterleaved3(d8, bgr + 3 * x, b, g, r);
        const auto fb = hn::PromoteTo(df, hn::PromoteTo(di, b));
        const auto fg = hn::PromoteTo(df, hn::PromoteTo(di, g));
        const auto fr = hn::PromoteTo(df, hn::PromoteTo(di, r));
        const auto y = hn::Add(hn::Add(hn::Mul(kG, fg), hn::Mul(kR, fr)), hn::Mul(kB, fb));
        hn::StoreU(hn::DemoteTo(d8, hn::DemoteTo(di, y)), d8, out + x);
    }
    return x;
}

// Integer luminance 11 B / 100 + 59 G / 100 + 30 R / 100 of non-negative lanes.
template <class D, class V>
inline V IntegerLuminance(D d, V b, V g, V r) {
    auto hundredth = [&](V v) { return hn::ShiftRight<3>(hn::MulHigh(v, hn::Set(d, 5243))); };
    return hn::Add(hn::Add(hundredth(hn::Mul(b, hn::Set(d, 11))), hundredth(hn::Mul(g, hn::Set(d, 59)))),
                   hundredth(hn::Mul(r, hn::Set(d, 30))));
}

// v / 4 truncated toward zero.
template <class D, class V>
inline V QuarterTowardZero(D d, V v) {
    return hn::ShiftRight<2>(hn::Add(v, hn::And(hn::BroadcastSignBit(v), hn::Set(d, 3))));
}

template <int32_t kType>
inline size_t IntegerRow(const uint8_t* HWY_RESTRICT bgr, uint8_t* HWY_RESTRICT out, size_t width) {
    const hn::ScalableTag<int16_t> d;
    const hn::Rebind<uint8_t, decltype(d)> d8;
    const size_t n = hn::Lanes(d);
    const auto zero = hn::Zero(d);
    const auto white = hn::Set(d, 255);
    size_t x = 0;
    for (; x + n <= width; x += n) {
        hn::Vec<decltype(d8)> b8, g8, r8;
        hn::LoadInterleaved3(d8, bgr + 3 * x, b8, g8, r8);
        const auto b = hn::PromoteTo(d, b8);
        const auto g = hn::PromoteTo(d, g8);
        const auto r = hn::PromoteTo(d, r8);
        hn::Vec<decltype(d)> y;
        if constexpr (kType == 5) {
            const auto k = hn::Sub(hn::Sub(hn::Mul(r, hn::Set(d, 3)), b), g);
            const auto seventy = hn::Set(d, 70);
            const auto blueInk = hn::And(hn::And(hn::Gt(hn::Sub(b, g), seventy), hn::Gt(hn::Sub(b, r), seventy)),
                                         hn::Gt(b, hn::Set(d, 100)));
            const auto dropped = hn::Or(hn::Gt(k, hn::Set(d, 240)), blueInk);
            y = hn::IfThenElse(dropped, white, hn::IfThenElse(hn::Gt(k, zero), IntegerLuminance(d, b, g, r), zero));
        } else {
            auto v = hn::Sub(hn::Add(QuarterTowardZero(d, hn::Sub(r, b)), g), b);
            v = hn::IfThenElse(hn::Lt(v, zero), QuarterTowardZero(d, v), v);
            y = hn::Min(hn::Max(hn::Add(hn::Max(g, r), v), zero), white);
        }
        hn::StoreU(hn::DemoteTo(d8, y), d8, out + x);
    }
    return x;
}

inline int32_t GrayRow(int32_t type, const uint8_t* HWY_RESTRICT bgr, uint8_t* HWY_RESTRICT out, int32_t width) {
    const size_t w = static_cast<size_t>(width);
    switch (type) {
        case 0: return static_cast<int32_t>(LuminanceRow(bgr, out, w));
        case 5: return static_cast<int32_t>(IntegerRow<5>(bgr, out, w));
        case 12: return static_cast<int32_t>(IntegerRow<12>(bgr, out, w));
        default: return 0;
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace quillet
HWY_AFTER_NAMESPACE();

#endif  // include guard
