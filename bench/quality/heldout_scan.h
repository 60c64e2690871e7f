// The held-out family's scanner: paper under an uneven lamp, inks mixed by their
// coverage, sensor noise, block compression of the kind JPEG leaves, specks and
// dropouts of dirt, and for black-and-white pages a fixed threshold after all of
// it (so edges come out ragged, as from a thresholding scanner).
#pragma once

#include <cstdint>

#include "heldout_sheet.h"
#include "image/image_data.h"

namespace quality {

struct Rgb {
    int32_t r = 0, g = 0, b = 0;
};

struct ScanLook {
    int32_t bits = 8;
    Rgb paper{238, 236, 230};
    Rgb ink[kInkCount] = {{30, 30, 30}, {30, 30, 30}, {25, 25, 25}, {35, 45, 120}};
    double lamp = 0.0;          // share of brightness lost at the darkest part of the lamp's sweep
    double shadow = 0.0;        // share lost in a shadow along the left edge (a book's gutter)
    double noise = 0.0;         // gray deviation of the sensor noise
    int32_t jpegQuality = 0;    // 8-bit and colour pages: 1..100 blocks quantised as JPEG does; 0 none
    int32_t specks = 0;         // dark specks per million pixels
    int32_t holes = 0;          // white dropouts in ink per million pixels
    uint32_t seed = 1;
};

// Gray level of a colour (the luminance weights of the engine's colour conversion).
int32_t Luminance(const Rgb& c);

// The page's image at the look's depth. A look with no lamp, shadow, noise,
// compression, specks or holes is the clean page.
CRasterImage ScanSheet(const CHeldoutSheet& sheet, const ScanLook& look);

// The level a black-and-white page is thresholded at: between paper and the
// darkest ink, so that on the clean page a pixel is black when an ink covers
// kMaskLevel of it, as the masks count.
double ThresholdLevel(const ScanLook& look);

}  // namespace quality
