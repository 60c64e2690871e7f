// The resolution of a black-and-white page from the page itself, for pages whose
// file states none or an implausible one: the median height of its
// character-sized connected components (one pass over the rows' black runs)
// against the usual letter's, snapped to the common scanner resolutions; and the
// page's size when it is a whole sheet of a usual paper at one of them.
#pragma once

#include <cstdint>
#include <vector>

#include "quillet/pipeline.hpp"

namespace quillet {

// A stated resolution is plausible when it is positive and makes the page no
// larger than this many inches on either side.
inline constexpr int32_t kMaxPlausibleInches = 17;

// True when `dpi` (0: none) is a resolution a scanner could have written for a
// page of `width` x `height` pixels.
bool IsPlausibleDpi(int32_t dpi, int32_t width, int32_t height);

// What the pass over the page measured.
struct TextMeasure {
    int32_t components = 0;     // character-sized components counted
    double heightMedian = 0.0;  // their median height in pixels
    double heightLow = 0.0;     // the 25th and 75th percentiles
    double heightHigh = 0.0;
};

// Measures the character-sized components of a 1-bit page (bit set = black).
// An empty or inkless page, or one of another depth, gives 0 components. On a
// page of noise the pass stops once it holds about two million labels (40 MB)
// and measures the rows above.
TextMeasure MeasureText(const PageImage& bw);
// The same over the rows of a width x height 1-bit page.
TextMeasure MeasureText(const uint8_t* const* rows, int32_t width, int32_t height);

// The nearest common scanner resolution (100, 150, 200, 240, 300, 400, 600) when
// `dpi` is within 12 % of it, else `dpi` rounded to 10 within 50 .. 1200; 0 for
// no positive value.
int32_t SnapDpi(double dpi);

// The resolution the letters' heights stand for, snapped; 0 when the page holds
// too few character-sized components.
int32_t DpiFromText(const TextMeasure& m);

// The common resolution at which a page of `width` x `height` pixels is a whole
// sheet of a usual paper size (ISO A and B, letter, legal, ...), either way up;
// 0 when it is none, or when `textDpi` (0: unknown) is far from it.
int32_t DpiFromPaperSize(int32_t width, int32_t height, int32_t textDpi);

// The page's resolution: the paper's when the page is a whole sheet the text
// agrees with, else the text's; 0 when neither tells.
int32_t EstimateDpi(const PageImage& bw);
// The same over the rows of a width x height 1-bit page (the engine's loaded page).
int32_t EstimateDpi(const uint8_t* const* rows, int32_t width, int32_t height);

}  // namespace quillet
