// Method 2. The (2a+1) x (2a+1) window sums come from running column sums, one row
// at a time. A probe "mean - g > T" is decided as "sum > (2a+1)^2 (g + T)" in
// integers when T is a whole number, which is the same test: a sum divided exactly
// by the window area is exact in double precision, and any other quotient lies at
// least 1/area away from a whole number.
#include "image/local_mean_logic.h"

#include <cmath>
#include <vector>

#include "platform/try_alloc.h"

int32_t CLocalMeanLogic::Run(const uint8_t* const* gray, uint8_t* const* out, int32_t width, int32_t height) const {
    const int32_t side = 2 * a + 1;
    const int32_t area = side * side;
    if (a <= 0 || width < 4 * a + 1 || height < 4 * a + 1) return 1;  // no pixel in range
    // sums[cy][cx]: window sum centred on (cx, cy), for centres whose window fits.
    const int32_t cw = width - 2 * a, ch = height - 2 * a;
    std::vector<int32_t> sums, col;
    if (!TryResize(sums, static_cast<size_t>(cw) * static_cast<size_t>(ch)) ||
        !TryResize(col, static_cast<size_t>(width)))
        return 1;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < width; ++x) col[x] += gray[y][x];
    for (int32_t cy = 0; cy < ch; ++cy) {
        if (cy > 0) {
            const uint8_t* gone = gray[cy - 1];
            const uint8_t* added = gray[cy - 1 + side];
            for (int32_t x = 0; x < width; ++x) col[x] += added[x] - gone[x];
        }
        int32_t* row = sums.data() + static_cast<size_t>(cy) * cw;
        int32_t s = 0;
        for (int32_t x = 0; x < side; ++x) s += col[x];
        row[0] = s;
        for (int32_t cx = 1; cx < cw; ++cx) {
            s += col[cx - 1 + side] - col[cx - 1];
            row[cx] = s;
        }
    }
    // Sum at the centre (x + dx, y + dy) in window coordinates (centre x is index x - a).
    auto at = [&](int32_t x, int32_t y) { return sums[static_cast<size_t>(y - a) * cw + (x - a)]; };
    const bool wholeContrast = contrast == std::floor(contrast) && std::fabs(contrast) < 1e6;
    const int32_t contrastInt = wholeContrast ? static_cast<int32_t>(contrast) : 0;
    for (int32_t y = 2 * a; y < height - 2 * a; ++y) {
        const uint8_t* row = gray[y];
        uint8_t* o = out[y];
        for (int32_t x = 2 * a; x < width - 2 * a; ++x) {
            const int32_t g = row[x];
            auto probe = [&](int32_t dx, int32_t dy) {
                const int32_t s = at(x + dx, y + dy);
                if (wholeContrast) return s > area * (g + contrastInt);
                return static_cast<double>(s) / area - g > contrast;
            };
            const bool cross = (probe(-a, 0) && probe(a, 0)) || (probe(0, -a) && probe(0, a));
            if (!cross) continue;
            const bool diagonal = (probe(-a, -a) && probe(a, a)) || (probe(-a, a) && probe(a, -a));
            if (diagonal) o[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
        }
    }
    return 1;
}
