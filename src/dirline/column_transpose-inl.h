// The column transposition kernel, compiled once per target through foreach_target
// (see column_transpose.cpp). Sixteen rows of one vector of bytes are transposed
// as bytes within each 128-bit block by four rounds of interleaving (8-, 16-, 32-
// and 64-bit lanes), so that each vector then holds one byte column of sixteen
// rows per block; the sign bits of its bytes are the sixteen pixels of the
// column's first pixel, and adding the vector to itself brings up the next pixel.

// Include guard toggled per target, as foreach_target requires.
#if defined(QUILLET_DIRLINE_COLUMN_TRANSPOSE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QUILLET_DIRLINE_COLUMN_TRANSPOSE_INL_H_
#undef QUILLET_DIRLINE_COLUMN_TRANSPOSE_INL_H_
#else
#define QUILLET_DIRLINE_COLUMN_TRANSPOSE_INL_H_
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace quillet {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
// One round of the byte transposition: v[p] and v[p + 8] become vectors 2 p and
// 2 p + 1, their interleaved lower and upper halves in lanes of type T.
template <class T, class D8>
HWY_INLINE void InterleaveRound(D8 d8, hn::Vec<D8>* v) {
    const hn::Repartition<T, D8> d;
    hn::Vec<D8> out[16];
    for (size_t p = 0; p < 8; ++p) {
        const auto va = hn::BitCast(d, v[p]);
        const auto vb = hn::BitCast(d, v[p + 8]);
        out[2 * p] = hn::BitCast(d8, hn::InterleaveLower(d, va, vb));
        out[2 * p + 1] = hn::BitCast(d8, hn::InterleaveUpper(d, va, vb));
    }
    for (size_t i = 0; i < 16; ++i) v[i] = out[i];
}

// Transposes whole vectors of byte columns from firstByte on, while fewer than
// byteCount are done and the vector's bytes lie within the `readable` bytes of
// each row from firstByte; see TransposeColumnsVector in column_transpose.h.
inline int32_t TransposeColumns(const uint8_t* HWY_RESTRICT bits, int32_t stride, int32_t firstByte,
                                int32_t byteCount, int32_t readable, int32_t y0, int32_t y1,
                                uint64_t* HWY_RESTRICT out, int32_t words) {
    const hn::ScalableTag<uint8_t> d8;
    const hn::RebindToSigned<decltype(d8)> di8;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(d8));
    // Targets narrower than one 128-bit block leave all columns to the caller.
    if (lanes < 16) return 0;
    const int32_t blocks = lanes / 16;
    const int32_t groups = 4 * words;  // sixteen rows each, rows past y1 read as white
    int32_t done = 0;
    for (; done < byteCount && done + lanes <= readable; done += lanes) {
        uint64_t* chunk = out + static_cast<size_t>(8 * done) * words;
        for (int32_t g = 0; g < groups; ++g) {
            hn::Vec<decltype(d8)> v[16];
            for (int32_t i = 0; i < 16; ++i) {
                // The rounds leave byte i of the results holding the row of vector
                // i with its four index bits reversed, so rows are loaded that way.
                const int32_t reversed = ((i & 1) << 3) | ((i & 2) << 1) | ((i & 4) >> 1) | ((i & 8) >> 3);
                const int32_t y = y0 + 16 * g + reversed;
                v[i] = y <= y1 ? hn::LoadU(d8, bits + static_cast<int64_t>(y) * stride + firstByte + done) : hn::Zero(d8);
            }
            // After the four rounds vector k holds, in block b, byte column 16 b + k
            // of the chunk, byte i being row 16 g + i.
            InterleaveRound<uint8_t>(d8, v);
            InterleaveRound<uint16_t>(d8, v);
            InterleaveRound<uint32_t>(d8, v);
            InterleaveRound<uint64_t>(d8, v);
            for (int32_t column = 0; column < 16; ++column) {
                auto t = v[column];
                for (int32_t j = 0; j < 8; ++j) {
                    uint8_t maskBits[8] = {};
                    hn::StoreMaskBits(di8, hn::Lt(hn::BitCast(di8, t), hn::Zero(di8)), maskBits);
                    for (int32_t b = 0; b < blocks; ++b) {
                        // The sixteen rows of the column's pixel j, row 16 g + i at bit i.
                        uint8_t* bitmap = reinterpret_cast<uint8_t*>(chunk + static_cast<size_t>(8 * (16 * b + column) + j) * words);
                        std::memcpy(bitmap + 2 * g, maskBits + 2 * b, 2);
                    }
                    t = hn::Add(t, t);
                }
            }
        }
    }
    return done;
}
#else
// Vectors of one lane: every column is left to the caller.
inline int32_t TransposeColumns(const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint64_t*,
                                int32_t) {
    return 0;
}
#endif

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace quillet
HWY_AFTER_NAMESPACE();

#endif  // include guard
