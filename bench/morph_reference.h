// The classic morphological line removal with Leptonica, as a speed reference for
// the benchmarks: openings with 101-pixel horizontal and vertical line elements,
// subtracted from the page.
#pragma once

#include <leptonica/allheaders.h>

#include <benchmark/benchmark.h>

#include <cstring>

#include "image/image_data.h"

// Times the removal on a 1-bit page, one removal per iteration.
inline void RunMorphologicalReference(benchmark::State& state, const CRasterImage& page) {
    PIX* pix = pixCreate(page.width, page.height, 1);
    l_uint32* data = pixGetData(pix);
    const int32_t wpl = pixGetWpl(pix);
    for (int32_t y = 0; y < page.height; ++y)
        std::memcpy(data + y * wpl, page.rows[y], static_cast<size_t>(page.stride));
    // Our rows are bytes, most significant pixel first; the library's are words.
    pixEndianByteSwap(pix);
    for (auto _ : state) {
        PIX* h = pixOpenBrick(nullptr, pix, 101, 1);
        PIX* v = pixOpenBrick(nullptr, pix, 1, 101);
        PIX* lines = pixOr(nullptr, h, v);
        PIX* clean = pixSubtract(nullptr, pix, lines);
        benchmark::DoNotOptimize(clean);
        pixDestroy(&h);
        pixDestroy(&v);
        pixDestroy(&lines);
        pixDestroy(&clean);
    }
    pixDestroy(&pix);
}
