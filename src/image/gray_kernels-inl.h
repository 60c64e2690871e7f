// The gray conversion kernels, compiled once per target through foreach_target
// (see gray_kernels.cpp). Type 0 is the truncated (0.587 G + 0.299 R) + 0.114 B of
// the reference in double precision, got in 16-bit integer lanes: with S = 587 G +
// 299 R + 114 B, the double sum is within 2^-40 of S / 1000, so it truncates to
// S / 1000 whenever 1000 does not divide S (the quotient is then at least 0.001
// from a whole number); when it does, the sum may round just below the whole
// number and truncate one lower. Gray pixels (B = G = R = v, S = 1000 v) take that
// from a table of the 256 levels, made with the reference's own expression; a
// vector holding any other such colour is done in double precision as the
// reference does, operation by operation. Types 5 and 12 are integer arithmetic
// in 16-bit lanes; the quotients by 100 are (x * 5243) >> 19, which equals x / 100
// for every x up to 43698, beyond the largest product 59 * 255; the quotients by 4
// truncate toward zero as in C++.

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

// The gray levels whose luminance in double precision truncates one below the
// level, one bit per level (level v at bit v % 8 of byte v / 8).
struct GrayLevelsBelow {
    uint8_t bits[32] = {};
    GrayLevelsBelow() {
        for (int32_t v = 0; v < 256; ++v) {
            const double y = (0.587 * v + 0.299 * v) + 0.114 * v;
            if (static_cast<int32_t>(y) != v) bits[v / 8] = static_cast<uint8_t>(bits[v / 8] | 1u << (v % 8));
        }
    }
};

inline const GrayLevelsBelow& LevelsBelow() {
    static const GrayLevelsBelow levels;
    return levels;
}

#if HWY_TARGET != HWY_SCALAR
// S / 1000 of 16-bit lanes and whether 1000 divides S, without forming S (up to
// 255000): S = 8 (73 G + 37 R + 14 B) + (3 G + 3 R + 2 B), so S / 8 is the first
// sum plus the second / 8, at most 31875, and S / 1000 = (S / 8) / 125, which is
// (t * 33555) >> 22 for every t up to 59074.
template <class D, class V>
inline V ThousandthOf(D d, V b, V g, V r, hn::Mask<D>& divides) {
    const auto a = hn::Add(hn::Add(hn::Mul(g, hn::Set(d, 73)), hn::Mul(r, hn::Set(d, 37))), hn::Mul(b, hn::Set(d, 14)));
    const auto gr = hn::Add(g, r);
    const auto low = hn::Add(hn::Add(hn::Add(gr, gr), gr), hn::Add(b, b));
    const auto eighth = hn::Add(a, hn::ShiftRight<3>(low));
    const auto q = hn::ShiftRight<6>(hn::MulHigh(eighth, hn::Set(d, 33555)));
    divides = hn::And(hn::Eq(hn::And(low, hn::Set(d, 7)), hn::Zero(d)), hn::Eq(hn::Mul(q, hn::Set(d, 125)), eighth));
    return q;
}
#endif

// Type 0 by the integer quotient (see the top of this file). Whole vectors of bytes.
inline size_t LuminanceRowInteger(const uint8_t* HWY_RESTRICT bgr, uint8_t* HWY_RESTRICT out, size_t width) {
#if HWY_TARGET == HWY_SCALAR
    return LuminanceRow(bgr, out, width);
#else
    const hn::ScalableTag<uint8_t> d8;
    const hn::Half<decltype(d8)> dh;
    const hn::Repartition<uint16_t, decltype(d8)> d16;
    const hn::Repartition<int16_t, decltype(d8)> di16;
    const size_t n = hn::Lanes(d8);
    const GrayLevelsBelow& levels = LevelsBelow();
    const auto below0 = hn::LoadDup128(d8, levels.bits);
    const auto below1 = hn::LoadDup128(d8, levels.bits + 16);
    alignas(16) static constexpr uint8_t kBit[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const auto bitOf = hn::LoadDup128(d8, kBit);
    const auto none = hn::Set(d8, 0x80);  // a table index that reads 0
    size_t x = 0;
    for (; x + n <= width; x += n) {
        hn::Vec<decltype(d8)> b, g, r;
        hn::LoadInterleaved3(d8, bgr + 3 * x, b, g, r);
        const auto gray = hn::And(hn::Eq(g, r), hn::Eq(g, b));
        // A vector of gray pixels has its levels as the quotients.
        auto y = g;
        if (!hn::AllTrue(d8, gray)) {
            hn::Mask<decltype(d16)> dividesLo, dividesHi;
            const auto qLo = ThousandthOf(d16, hn::PromoteTo(d16, hn::LowerHalf(dh, b)),
                                          hn::PromoteTo(d16, hn::LowerHalf(dh, g)),
                                          hn::PromoteTo(d16, hn::LowerHalf(dh, r)), dividesLo);
            const auto qHi = ThousandthOf(d16, hn::PromoteTo(d16, hn::UpperHalf(dh, b)),
                                          hn::PromoteTo(d16, hn::UpperHalf(dh, g)),
                                          hn::PromoteTo(d16, hn::UpperHalf(dh, r)), dividesHi);
            // Lanes of gray, as 16-bit masks of each half.
            const auto grayBytes = hn::VecFromMask(d8, gray);
            const auto grayLo = hn::Ne(hn::PromoteTo(d16, hn::LowerHalf(dh, grayBytes)), hn::Zero(d16));
            const auto grayHi = hn::Ne(hn::PromoteTo(d16, hn::UpperHalf(dh, grayBytes)), hn::Zero(d16));
            if (!hn::AllFalse(d16, hn::Or(hn::AndNot(grayLo, dividesLo), hn::AndNot(grayHi, dividesHi)))) {
                (void)LuminanceRow(bgr + 3 * x, out + x, n);
                continue;
            }
            y = hn::Combine(d8, hn::DemoteTo(dh, hn::BitCast(di16, qHi)), hn::DemoteTo(dh, hn::BitCast(di16, qLo)));
        }
        // Level v's bit: byte v / 8 of the 32, from one of two 16-byte tables.
        const auto byteIndex = hn::ShiftRight<3>(g);
        const auto upper = hn::TestBit(byteIndex, hn::Set(d8, 16));
        const auto byte = hn::Or(hn::TableLookupBytesOr0(below0, hn::IfThenElse(upper, none, byteIndex)),
                                 hn::TableLookupBytesOr0(below1, hn::IfThenElse(upper, hn::Xor(byteIndex, hn::Set(d8, 16)), none)));
        const auto isBelow = hn::TestBit(byte, hn::TableLookupBytes(bitOf, hn::And(g, hn::Set(d8, 7))));
        y = hn::Sub(y, hn::IfThenElseZero(hn::And(gray, isBelow), hn::Set(d8, 1)));
        hn::StoreU(y, d8, out + x);
    }
    return x;
#endif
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
        case 0: return static_cast<int32_t>(LuminanceRowInteger(bgr, out, w));
        case 5: return static_cast<int32_t>(IntegerRow<5>(bgr, out, w));
        case 12: return static_cast<int32_t>(IntegerRow<12>(bgr, out, w));
        default: return 0;
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace quillet
HWY_AFTER_NAMESPACE();

#endif  // include guard
