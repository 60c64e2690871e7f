// Gray scan lines: the profile readers copy one column or row of an 8- or 24-bit
// image, and the valley finder follows the profile's descents and rises, recording
// a dip once it has fallen more than the valley depth below its left shoulder and
// emitting it when the profile has climbed back a third of the way.
#include "dirline/gray_profile.h"

#include <algorithm>

namespace {

int32_t BytesPerPixel(int32_t bitCount) {
    if (bitCount == 8) return 1;
    if (bitCount == 24) return 3;
    return 0;
}

struct ValleyState {
    const int32_t* p;
    int32_t first;
    int32_t s;
    int32_t top;
    int32_t low;
    const int32_t* w;
    int32_t wn;

    int32_t At(int32_t c) const { return p[c - first]; }
};

// One run ending at e. Inside the loop, every maxWidth profile values above the
// level passed on the way back from the end shorten the run by maxWidth.
ScanRun Emit(const ValleyState& st, int32_t e, bool inLoop, int32_t depth, int32_t maxWidth) {
    ScanRun r{};
    const int32_t shoulder = std::max(st.top, st.At(e));
    r.line = 0;
    r.start = st.s;
    r.end = e;
    const int32_t level = shoulder - depth;
    r.hi = st.s;
    int32_t passed = 0;
    for (int32_t k = st.wn - 2; k >= 0; --k) {
        if (st.w[k] <= level) {
            r.hi = st.s + k;
            break;
        }
        if (inLoop && ++passed == maxWidth) {
            r.end -= maxWidth;
            passed = 0;
        }
    }
    r.lo = st.s;
    for (int32_t k = 0; k < st.wn; ++k) {
        if (st.w[k] <= st.top - depth) {
            r.lo = st.s + k;
            break;
        }
    }
    // Stored as one byte each, the low 8 bits.
    r.peak = static_cast<uint8_t>(shoulder & 0xFF);
    r.valley = static_cast<uint8_t>(st.low & 0xFF);
    return r;
}

}  // namespace

int32_t ReadColumnProfile(const uint8_t* bits, int32_t stride, int32_t x, int32_t y0, int32_t y1, int32_t* profile,
                          int32_t bitCount) {
    const int32_t bpp = BytesPerPixel(bitCount);
    if (bpp == 0) return -1;
    const int64_t offset = static_cast<int64_t>(x) * bpp;
    for (int32_t y = y0; y <= y1; ++y) *profile++ = bits[static_cast<int64_t>(y) * stride + offset];
    return 0;
}

int32_t ReadRowProfile(const uint8_t* bits, int32_t stride, int32_t y, int32_t x0, int32_t x1, int32_t* profile,
                       int32_t bitCount) {
    const int32_t bpp = BytesPerPixel(bitCount);
    if (bpp == 0) return -1;
    const uint8_t* row = bits + static_cast<int64_t>(y) * stride;
    for (int32_t x = x0; x <= x1; ++x) *profile++ = row[static_cast<int64_t>(x) * bpp];
    return 0;
}

int32_t FindValleys(const int32_t* profile, int32_t first, int32_t last, ScanRun* out, int32_t* work, int32_t depth,
                    int32_t maxWidth) {
    if (first > last) return 0;
    ValleyState st{profile, first, first, profile[0], profile[0], work, 0};
    int32_t prev = profile[0];
    bool falling = false;
    bool recording = false;
    int32_t count = 0;
    for (int32_t i = first; i <= last; ++i) {
        const int32_t cur = st.At(i);
        if (recording) work[st.wn++] = cur;
        if (falling) {
            if (cur > prev) {
                // The profile turns upward at i - 1.
                if (prev < st.low) st.low = prev;
                if (!recording && st.top - prev > depth) {
                    recording = true;
                    st.wn = 0;
                    for (int32_t c = st.s; c <= i; ++c) work[st.wn++] = st.At(c);
                }
                falling = false;
            } else if (!recording && i - st.s > maxWidth && st.top - cur < depth) {
                // Too long and too shallow a descent: restart it at i - 1.
                st.s = i - 1;
                st.top = prev;
                st.low = cur;
            }
        }
        if (!falling && cur < prev) {
            const int32_t level3 = (st.low + 2 * st.top) / 3;
            if (!recording) {
                if (prev >= level3) {
                    st.s = i - 1;
                    st.top = prev;
                    st.low = cur;
                }
                falling = true;
            } else if (prev < level3) {
                // Not climbed back far enough: the valley goes on.
                falling = true;
            } else {
                out[count++] = Emit(st, i - 1, true, depth, maxWidth);
                st.s = i - 1;
                st.top = prev;
                st.low = cur;
                st.wn = 0;
                recording = false;
                falling = true;
            }
        }
        prev = cur;
    }
    if (recording) out[count++] = Emit(st, last, false, depth, maxWidth);
    return count;
}
