// The frame binarizer's vector kernels, compiled once per target through
// foreach_target (see frame_binarizer_kernels.cpp). Every kernel gives the bytes of
// its plain loop in frame_binarizer.cpp: the smoothing sums are whole numbers below
// 2^24, which the plain loop gets exactly in single precision and the kernel in
// 32-bit integers; the other sums are small integers; the map mean divides in single precision, whose truncated
// quotient is the integer quotient for numerators below 2^12 and divisors up to 9.
// Columns left over after the last whole vector are done one at a time.

// Include guard toggled per target, as foreach_target requires.
#if defined(QUILLET_IMAGE_FRAME_BINARIZER_KERNELS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QUILLET_IMAGE_FRAME_BINARIZER_KERNELS_INL_H_
#undef QUILLET_IMAGE_FRAME_BINARIZER_KERNELS_INL_H_
#else
#define QUILLET_IMAGE_FRAME_BINARIZER_KERNELS_INL_H_
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace quillet {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The checkerboard smoothing. With p06 = row 0 + row 6 and so on, the column at
// offset 3 or -3 from the centre carries 23 p06 + 211 p24, at 1 or -1 211 p06 +
// 1549 p24, at 2 or -2 540 p15 + 1056 p33, the centre 1056 p15 + 2113 p33. The pair
// sums are stored interleaved, (p06, p24) and (p15, p33) per column, so that one
// multiply-add of 16-bit pairs into 32-bit lanes gives each offset's part with the
// pixels in their own order; the symmetric offsets are added first (at most 1020).
// Only the interior columns of [x0, x1) are asked for; the last vector may run past
// x1 (never past W - 4), and the pair sums cover the columns those read.
inline void SmoothWindow(const uint8_t* const* win, int16_t* HWY_RESTRICT scratch, uint8_t* HWY_RESTRICT v,
                         int32_t width, int32_t x0, int32_t x1) {
    const size_t w = static_cast<size_t>(width);
    const size_t start = static_cast<size_t>(std::max(x0, 3));
    size_t end = std::min(static_cast<size_t>(x1), w - 3);  // interior columns are 3 .. W - 4; W is at least 8
    if (start >= end) return;
    const uint8_t* r0 = win[0];
    const uint8_t* r1 = win[1];
    const uint8_t* r2 = win[2];
    const uint8_t* r3 = win[3];
    const uint8_t* r4 = win[4];
    const uint8_t* r5 = win[5];
    const uint8_t* r6 = win[6];
    int16_t* HWY_RESTRICT q = scratch;      // (p06, p24) of column x at 2x, 2x + 1
    int16_t* HWY_RESTRICT r = scratch + 2 * w;  // (p15, p33)
#if HWY_TARGET != HWY_SCALAR
    {
        // The whole vectors of the span, as far as the interior allows.
        const size_t lanes = hn::Lanes(hn::ScalableTag<int32_t>());
        const size_t whole = start + (end - start + lanes - 1) / lanes * lanes;
        if (whole + 3 <= w) end = std::max(end, whole);
    }
#endif
    size_t pairEnd = end + 3;
    size_t x = start - 3;
#if HWY_TARGET != HWY_SCALAR
    const hn::ScalableTag<int16_t> d16;
    const hn::Rebind<uint8_t, decltype(d16)> d8;
    const size_t n16 = hn::Lanes(d16);
    // Pair sums of whole vectors too, as far as the page allows.
    pairEnd = std::max(pairEnd, std::min(w, x + (pairEnd - x + n16 - 1) / n16 * n16));
    auto row = [&](const uint8_t* p) { return hn::PromoteTo(d16, hn::LoadU(d8, p + x)); };
    for (; x + n16 <= pairEnd; x += n16) {
        hn::StoreInterleaved2(hn::Add(row(r0), row(r6)), hn::Add(row(r2), row(r4)), d16, q + 2 * x);
        hn::StoreInterleaved2(hn::Add(row(r1), row(r5)), row(r3), d16, r + 2 * x);
    }
#endif
    for (; x < pairEnd; ++x) {
        q[2 * x] = static_cast<int16_t>(r0[x] + r6[x]);
        q[2 * x + 1] = static_cast<int16_t>(r2[x] + r4[x]);
        r[2 * x] = static_cast<int16_t>(r1[x] + r5[x]);
        r[2 * x + 1] = static_cast<int16_t>(r3[x]);
    }
    x = start;
#if HWY_TARGET != HWY_SCALAR
    const hn::Repartition<int32_t, decltype(d16)> d32;
    const hn::Rebind<uint8_t, decltype(d32)> dq;
    const size_t n = hn::Lanes(d32);
    // Both weights of a pair in one 32-bit lane, the first in the low half.
    auto weights = [&](int32_t first, int32_t second) { return hn::BitCast(d16, hn::Set(d32, first | second << 16)); };
    const auto w3 = weights(23, 211);
    const auto w1 = weights(211, 1549);
    const auto w2 = weights(540, 1056);
    const auto w0 = weights(1056, 2113);
    auto pairs = [&](const int16_t* p, size_t column) { return hn::LoadU(d16, p + 2 * column); };
    for (; x + n <= end; x += n) {
        auto odd = hn::Zero(d32);
        auto sum = hn::ReorderWidenMulAccumulate(d32, hn::Add(pairs(q, x - 3), pairs(q, x + 3)), w3, hn::Zero(d32), odd);
        sum = hn::ReorderWidenMulAccumulate(d32, hn::Add(pairs(q, x - 1), pairs(q, x + 1)), w1, sum, odd);
        sum = hn::ReorderWidenMulAccumulate(d32, hn::Add(pairs(r, x - 2), pairs(r, x + 2)), w2, sum, odd);
        sum = hn::ReorderWidenMulAccumulate(d32, pairs(r, x), w0, sum, odd);
        // The narrowing saturates, which is the clamp at 255 (sums are never negative).
        hn::StoreU(hn::DemoteTo(dq, hn::ShiftRight<14>(hn::RearrangeToOddPlusEven(sum, odd))), dq, v + x);
    }
#endif
    for (; x < end; ++x) {
        const int32_t sum = 23 * (q[2 * x - 6] + q[2 * x + 6]) + 211 * (q[2 * x - 5] + q[2 * x + 7]) +
                            211 * (q[2 * x - 2] + q[2 * x + 2]) + 1549 * (q[2 * x - 1] + q[2 * x + 3]) +
                            540 * (r[2 * x - 4] + r[2 * x + 4]) + 1056 * (r[2 * x - 3] + r[2 * x + 5]) +
                            1056 * r[2 * x] + 2113 * r[2 * x + 1];
        v[x] = static_cast<uint8_t>(std::min(sum >> 14, 255));
    }
}

// The minimum of lo and the maximum of hi over the 7 columns x - 3 .. x + 3 of every
// column x; lo and hi have 3 readable columns before the first and after the last.
inline void SpreadExtremes(const uint8_t* HWY_RESTRICT lo, const uint8_t* HWY_RESTRICT hi,
                           uint8_t* HWY_RESTRICT spreadLo, uint8_t* HWY_RESTRICT spreadHi, int32_t width) {
    const hn::ScalableTag<uint8_t> d8;
    const size_t n = hn::Lanes(d8);
    const size_t w = static_cast<size_t>(width);
    size_t x = 0;
    for (; x + n <= w; x += n) {
        auto a = hn::LoadU(d8, lo + x - 3);
        auto b = hn::LoadU(d8, hi + x - 3);
        for (size_t k = 1; k < 7; ++k) {
            a = hn::Min(a, hn::LoadU(d8, lo + x - 3 + k));
            b = hn::Max(b, hn::LoadU(d8, hi + x - 3 + k));
        }
        hn::StoreU(a, d8, spreadLo + x);
        hn::StoreU(b, d8, spreadHi + x);
    }
    // Indexed from 3 columns before, so no unsigned index wraps on narrow rows.
    const uint8_t* lo3 = lo - 3;
    const uint8_t* hi3 = hi - 3;
    for (; x < w; ++x) {
        uint8_t a = 255, b = 0;
        for (size_t k = 0; k < 7; ++k) {
            a = std::min(a, lo3[x + k]);
            b = std::max(b, hi3[x + k]);
        }
        spreadLo[x] = a;
        spreadHi[x] = b;
    }
}

// The minimum and maximum of each column over `count` rows.
inline void ColumnExtremes(const uint8_t* const* rows, int32_t count, uint8_t* HWY_RESTRICT lo,
                           uint8_t* HWY_RESTRICT hi, int32_t width) {
    const hn::ScalableTag<uint8_t> d8;
    const size_t n = hn::Lanes(d8);
    const size_t w = static_cast<size_t>(width);
    size_t x = 0;
    for (; x + n <= w; x += n) {
        auto a = hn::LoadU(d8, rows[0] + x);
        auto b = a;
        for (int32_t k = 1; k < count; ++k) {
            const auto value = hn::LoadU(d8, rows[k] + x);
            a = hn::Min(a, value);
            b = hn::Max(b, value);
        }
        hn::StoreU(a, d8, lo + x);
        hn::StoreU(b, d8, hi + x);
    }
    for (; x < w; ++x) {
        uint8_t a = rows[0][x], b = rows[0][x];
        for (int32_t k = 1; k < count; ++k) {
            a = std::min(a, rows[k][x]);
            b = std::max(b, rows[k][x]);
        }
        lo[x] = a;
        hi[x] = b;
    }
}

inline void RunningMinMax(const uint8_t* HWY_RESTRICT v, uint8_t* HWY_RESTRICT lo, uint8_t* HWY_RESTRICT hi,
                          int32_t width) {
    const hn::ScalableTag<uint8_t> d8;
    const size_t n = hn::Lanes(d8);
    const size_t w = static_cast<size_t>(width);
    size_t x = 0;
    for (; x + n <= w; x += n) {
        const auto value = hn::LoadU(d8, v + x);
        hn::StoreU(hn::Min(hn::LoadU(d8, lo + x), value), d8, lo + x);
        hn::StoreU(hn::Max(hn::LoadU(d8, hi + x), value), d8, hi + x);
    }
    for (; x < w; ++x) {
        lo[x] = std::min(lo[x], v[x]);
        hi[x] = std::max(hi[x], v[x]);
    }
}

// The minimum of lo and the maximum of hi over each group of 8 columns: within
// every 64-bit lane, three shifts fold the lane's 8 bytes into its lowest byte.
// Does the groups that fill whole vectors and returns how many it did.
inline int32_t BlockExtremes(const uint8_t* HWY_RESTRICT lo, const uint8_t* HWY_RESTRICT hi, int32_t width,
                             uint8_t* HWY_RESTRICT blockLo, uint8_t* HWY_RESTRICT blockHi) {
#if HWY_TARGET == HWY_SCALAR
    // One lane cannot hold a group: the caller's plain loop does every group.
    (void)lo, (void)hi, (void)width, (void)blockLo, (void)blockHi;
    return 0;
#else
    const hn::ScalableTag<uint64_t> d64;
    const hn::Repartition<uint8_t, decltype(d64)> d8;
    const hn::Rebind<uint8_t, decltype(d64)> dq;
    const size_t n = hn::Lanes(d8);
    const size_t w = static_cast<size_t>(width);
    auto fold = [&](auto v, auto op) {
        v = op(v, hn::BitCast(d8, hn::ShiftRight<8>(hn::BitCast(d64, v))));
        v = op(v, hn::BitCast(d8, hn::ShiftRight<16>(hn::BitCast(d64, v))));
        v = op(v, hn::BitCast(d8, hn::ShiftRight<32>(hn::BitCast(d64, v))));
        return hn::TruncateTo(dq, hn::BitCast(d64, v));
    };
    auto minOf = [](auto a, auto b) { return hn::Min(a, b); };
    auto maxOf = [](auto a, auto b) { return hn::Max(a, b); };
    size_t x = 0;
    for (; x + n <= w; x += n) {
        hn::StoreU(fold(hn::LoadU(d8, lo + x), minOf), dq, blockLo + x / 8);
        hn::StoreU(fold(hn::LoadU(d8, hi + x), maxOf), dq, blockHi + x / 8);
    }
    return static_cast<int32_t>(x / 8);
#endif
}

// In rows 1 .. rows and columns 1 .. cols of a map with a border of zero blocks and
// `pitch` columns, marks[i] = 1 for the zero blocks with a non-zero neighbour, else 0.
inline void FrontierMarks(const uint8_t* HWY_RESTRICT plane, uint8_t* HWY_RESTRICT marks, int32_t rows, int32_t cols,
                          int32_t pitch) {
    const hn::ScalableTag<uint8_t> d8;
    const size_t n = hn::Lanes(d8);
    const size_t end = static_cast<size_t>(cols) + 1;
    const auto zero = hn::Zero(d8);
    const auto one = hn::Set(d8, 1);
    for (int32_t r = 1; r <= rows; ++r) {
        const uint8_t* cur = plane + static_cast<size_t>(r) * static_cast<size_t>(pitch);
        const uint8_t* up = cur - pitch;
        const uint8_t* dn = cur + pitch;
        uint8_t* m = marks + static_cast<size_t>(r) * static_cast<size_t>(pitch);
        size_t c = 1;
        for (; c + n <= end; c += n) {
            auto any = hn::Or(hn::Or(hn::LoadU(d8, up + c - 1), hn::LoadU(d8, up + c)), hn::LoadU(d8, up + c + 1));
            any = hn::Or(any, hn::Or(hn::LoadU(d8, cur + c - 1), hn::LoadU(d8, cur + c + 1)));
            any = hn::Or(any, hn::Or(hn::Or(hn::LoadU(d8, dn + c - 1), hn::LoadU(d8, dn + c)), hn::LoadU(d8, dn + c + 1)));
            const auto marked = hn::And(hn::Eq(hn::LoadU(d8, cur + c), zero), hn::Ne(any, zero));
            hn::StoreU(hn::IfThenElseZero(marked, one), d8, m + c);
        }
        for (; c < end; ++c) {
            const uint8_t any = static_cast<uint8_t>(up[c - 1] | up[c] | up[c + 1] | cur[c - 1] | cur[c + 1] |
                                                     dn[c - 1] | dn[c] | dn[c + 1]);
            m[c] = static_cast<uint8_t>(cur[c] == 0 && any != 0);
        }
    }
}

// Per map column, the count of non-zero blocks and their sum over the map rows
// above, at and below r (those that exist), stored from index 1 with zero at both
// ends, so that the 3 x 3 sums of column c are entries c .. c + 2.
inline void ColumnNeighbourSums(const uint8_t* in, int32_t r, int32_t rows, int32_t cols, uint16_t* HWY_RESTRICT count,
                                uint16_t* HWY_RESTRICT sum) {
    const hn::ScalableTag<uint16_t> d16;
    const hn::Rebind<uint8_t, decltype(d16)> d8;
    const size_t n = hn::Lanes(d16);
    const size_t nc = static_cast<size_t>(cols);
    const uint8_t* cur = in + static_cast<size_t>(r) * nc;
    const uint8_t* up = r > 0 ? cur - nc : nullptr;
    const uint8_t* dn = r + 1 < rows ? cur + nc : nullptr;
    const auto zero = hn::Zero(d16);
    const auto one = hn::Set(d16, 1);
    size_t c = 0;
    for (; c + n <= nc; c += n) {
        auto total = zero;
        auto nonzero = zero;
        for (const uint8_t* row : {up, cur, dn}) {
            if (row == nullptr) continue;
            const auto value = hn::PromoteTo(d16, hn::LoadU(d8, row + c));
            total = hn::Add(total, value);
            nonzero = hn::Add(nonzero, hn::IfThenElseZero(hn::Ne(value, zero), one));
        }
        hn::StoreU(nonzero, d16, count + 1 + c);
        hn::StoreU(total, d16, sum + 1 + c);
    }
    for (; c < nc; ++c) {
        uint16_t total = 0, nonzero = 0;
        for (const uint8_t* row : {up, cur, dn}) {
            if (row == nullptr) continue;
            total = static_cast<uint16_t>(total + row[c]);
            nonzero = static_cast<uint16_t>(nonzero + (row[c] != 0));
        }
        count[1 + c] = nonzero;
        sum[1 + c] = total;
    }
    count[0] = sum[0] = 0;
    count[nc + 1] = sum[nc + 1] = 0;
}

inline bool AverageMap(const uint8_t* HWY_RESTRICT in, uint8_t* HWY_RESTRICT out, int32_t rows, int32_t cols,
                       uint16_t* HWY_RESTRICT scratch) {
    const hn::ScalableTag<int32_t> di;
    const hn::Rebind<float, decltype(di)> df;
    const hn::Rebind<uint16_t, decltype(di)> d16;
    const hn::Rebind<uint8_t, decltype(di)> d8;
    const size_t n = hn::Lanes(di);
    const size_t nc = static_cast<size_t>(cols);
    uint16_t* count = scratch;
    uint16_t* sum = scratch + nc + 2;
    bool averaged = false;
    for (int32_t r = 0; r < rows; ++r) {
        ColumnNeighbourSums(in, r, rows, cols, count, sum);
        const uint8_t* own = in + static_cast<size_t>(r) * nc;
        uint8_t* o = out + static_cast<size_t>(r) * nc;
        auto widened = [&](const uint16_t* p) { return hn::PromoteTo(di, hn::LoadU(d16, p)); };
        size_t c = 0;
        auto anyAveraged = hn::FirstN(di, 0);
        for (; c + n <= nc; c += n) {
            const auto k = hn::Add(hn::Add(widened(count + c), widened(count + c + 1)), widened(count + c + 2));
            const auto s = hn::Add(hn::Add(widened(sum + c), widened(sum + c + 1)), widened(sum + c + 2));
            const auto mean = hn::ConvertTo(
                di, hn::Div(hn::ConvertTo(df, hn::Add(s, hn::ShiftRight<1>(k))), hn::ConvertTo(df, hn::Max(k, hn::Set(di, 1)))));
            const auto use = hn::Gt(k, hn::Set(di, 1));
            anyAveraged = hn::Or(anyAveraged, use);
            const auto value = hn::IfThenElse(use, mean, hn::PromoteTo(di, hn::LoadU(d8, own + c)));
            hn::StoreU(hn::DemoteTo(d8, value), d8, o + c);
        }
        if (!hn::AllFalse(di, anyAveraged)) averaged = true;
        for (; c < nc; ++c) {
            const int32_t k = count[c] + count[c + 1] + count[c + 2];
            const int32_t s = sum[c] + sum[c + 1] + sum[c + 2];
            if (k < 2) {
                o[c] = own[c];
            } else {
                o[c] = static_cast<uint8_t>((s + k / 2) / k);
                averaged = true;
            }
        }
    }
    return averaged;
}

// One row's decisions: v = up + 2 cur + dn is kept with a mirrored column at each
// end (v[-1] = v[1], v[W] = v[W-2]), which gives the edge columns their doubled
// neighbour, so that every column's sum is v[x-1] + 2 v[x] + v[x+1]. The limit is
// the same for the 8 pixels of a byte, so reversing the sums within each group of
// 8 lanes puts the leftmost pixel on the byte's high bit when the mask is stored.
inline void DecideRow(const uint8_t* up, const uint8_t* cur, const uint8_t* dn, const uint8_t* t,
                      const int16_t* HWY_RESTRICT limits, uint8_t* HWY_RESTRICT out, int32_t width,
                      int16_t* HWY_RESTRICT vm) {
    const hn::ScalableTag<int16_t> d16;
    const hn::Rebind<uint8_t, decltype(d16)> d8;
    const size_t n = hn::Lanes(d16);
    const size_t w = static_cast<size_t>(width);
    int16_t* HWY_RESTRICT v = vm + 1;
    size_t x = 0;
    for (; x + n <= w; x += n) {
        const auto c = hn::PromoteTo(d16, hn::LoadU(d8, cur + x));
        const auto sum = hn::Add(hn::Add(hn::PromoteTo(d16, hn::LoadU(d8, up + x)), hn::PromoteTo(d16, hn::LoadU(d8, dn + x))),
                                 hn::Add(c, c));
        hn::StoreU(sum, d16, v + x);
    }
    for (; x < w; ++x) v[x] = static_cast<int16_t>(up[x] + 2 * cur[x] + dn[x]);
    // Indexed from vm (= v - 1) so that no unsigned index wraps below v's start.
    vm[0] = v[1];
    v[w] = vm[w - 1];
    auto sumAt = [&](size_t i) { return vm[i] + 2 * vm[i + 1] + vm[i + 2]; };
    const size_t fullBytes = w / 8;
    size_t k = 0;
#if HWY_TARGET == HWY_SCALAR
    (void)limits;
#else
    if (n % 8 == 0) {
        for (; 8 * k + n <= 8 * fullBytes; k += n / 8) {
            const size_t x0 = 8 * k;
            const auto mid = hn::LoadU(d16, v + x0);
            const auto s = hn::Add(hn::Add(hn::LoadU(d16, v + x0 - 1), hn::LoadU(d16, v + x0 + 1)), hn::Add(mid, mid));
            const auto black = hn::Lt(hn::Reverse8(d16, s), hn::LoadU(d16, limits + x0));
            (void)hn::StoreMaskBits(d16, black, out + k);
        }
    }
#endif
    for (; k < fullBytes; ++k) {
        const int32_t limit = 16 * t[k];
        uint8_t byte = 0;
        for (size_t i = 0; i < 8; ++i)
            if (sumAt(8 * k + i) < limit) byte |= static_cast<uint8_t>(0x80u >> i);
        out[k] = byte;
    }
    if (fullBytes * 8 < w) {
        const int32_t limit = 16 * t[fullBytes];
        uint8_t byte = 0;
        for (size_t i = 8 * fullBytes; i < w; ++i)
            if (sumAt(i) < limit) byte |= static_cast<uint8_t>(0x80u >> (i & 7));
        out[fullBytes] = byte;
    }
}

inline void DecideRows(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height,
                       const uint8_t* threshold, int32_t blockCols, int16_t* HWY_RESTRICT scratch) {
    const size_t w = static_cast<size_t>(width);
    int16_t* limits = scratch;       // 16 x the block's threshold for every column of whole bytes
    int16_t* v = scratch + w;        // the vertical sums with their two mirrored columns
    const size_t wholeColumns = w / 8 * 8;
    for (int32_t y = 1; y < height - 1; ++y) {
        const uint8_t* t = threshold + static_cast<size_t>(y / 8) * static_cast<size_t>(blockCols);
        if (y == 1 || y % 8 == 0) {
            // Each block's limit in its 8 columns, four columns to a 64-bit store.
            for (size_t k = 0; k < wholeColumns / 8; ++k) {
                const uint64_t four = static_cast<uint64_t>(16 * t[k]) * 0x0001000100010001u;
                std::memcpy(limits + 8 * k, &four, sizeof four);
                std::memcpy(limits + 8 * k + 4, &four, sizeof four);
            }
        }
        DecideRow(gray[y - 1], gray[y], gray[y + 1], t, limits, out[y], width, v);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace quillet
HWY_AFTER_NAMESPACE();

#endif  // include guard
