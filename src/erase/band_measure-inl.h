// The bit-count kernel of the band counters, compiled once per target through
// foreach_target (see band_measure.cpp): the set bits of each byte are counted by
// the vector population count, and the byte counts summed eight at a time into
// 64-bit lanes.

// Include guard toggled per target, as foreach_target requires.
#if defined(QUILLET_ERASE_BAND_MEASURE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QUILLET_ERASE_BAND_MEASURE_INL_H_
#undef QUILLET_ERASE_BAND_MEASURE_INL_H_
#else
#define QUILLET_ERASE_BAND_MEASURE_INL_H_
#endif

#include <cstddef>
#include <cstdint>

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace quillet {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Set bits in the leading whole vectors of bytes[0 .. n - 1]; `done` is the
// number of bytes counted, a multiple of the vector size (0 for one-lane targets).
inline int64_t CountLeadingVectorBits(const uint8_t* HWY_RESTRICT bytes, int64_t n, int64_t* done) {
#if HWY_TARGET == HWY_SCALAR
    (void)bytes;
    (void)n;
    *done = 0;
    return 0;
#else
    const hn::ScalableTag<uint8_t> d8;
    const hn::Repartition<uint64_t, decltype(d8)> d64;
    const int64_t lanes = static_cast<int64_t>(hn::Lanes(d8));
    auto sum = hn::Zero(d64);
    int64_t i = 0;
    for (; i + lanes <= n; i += lanes) sum = hn::Add(sum, hn::SumsOf8(hn::PopulationCount(hn::LoadU(d8, bytes + i))));
    *done = i;
    return static_cast<int64_t>(hn::GetLane(hn::SumOfLanes(d64, sum)));
#endif
}

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace quillet
HWY_AFTER_NAMESPACE();

#endif  // include guard
