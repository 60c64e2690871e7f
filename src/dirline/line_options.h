// Extraction behaviour beyond the defaults, handed down by the detector. Every
// field is off (0) by default, and then the extractor does exactly what it does
// without options.
#pragma once

#include <cstdint>

// Line building takes a candidate only when it is longer than this many times its
// width, unless DirLineOptions::minLengthPerWidth says otherwise.
inline constexpr double kUsualLengthPerWidth = 10.0;
// Line building asks for this many pixels beyond the minimum length.
inline constexpr int32_t kBuildLengthMargin = 5;

struct DirLineOptions {
    // 1: a chain item ends at its outermost runs that still hold the fitted line;
    // runs of another line that the chain followed past a corner are cut off.
    int32_t trimChainEnds = 0;
    // > 0: candidates whose chain items lie mostly on compact components no larger
    // than this many pixels (characters, a column of digits, a row of text) are
    // not lines.
    int32_t glyphSize = 0;
    // > 0: line building accepts lines from this length on (plus the usual margin)
    // when it is below the estimated minimum, so short box sides and comb ticks are
    // found; the detector decides which of them stay.
    int32_t shortMinLength = 0;
    // > 0: a candidate need only be longer than this many times its width (10
    // without it). The sides of character boxes are about ten times as long as
    // binarization makes them wide, and half of them fell just short.
    int32_t minLengthPerWidth = 0;
    // 1 (with shortMinLength): a chain item that no other item continues makes a
    // candidate from the length line building then accepts (shortMinLength plus
    // its margin) on, when that is below the usual 30 pixels; the sides of
    // character boxes 35 pixels tall are single items 29 to 31 pixels long.
    int32_t shortSingleItems = 0;
    // 1: the small-chain filter keeps dots (dirline/dot_chain.h), so the dots of
    // dotted rules stay as chain items and can join into lines.
    int32_t keepSmallChains = 0;
    // > 0: a strip holding more runs than this per 1000 of its pixels (random
    // noise, halftone, a page of speckle) is dropped: it gives no chain items and
    // keeps no run tree. Forms hold far fewer runs, so their strips never reach
    // the count.
    int32_t denseStripRuns = 0;
};
