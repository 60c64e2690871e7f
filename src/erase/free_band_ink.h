// Clearing what erasure leaves inside a rule's band when it touches nothing
// outside the band: the dots and dashes of a broken rule between its found
// pieces (they belong to no piece of the line, so the line's runs do not cover
// them). Ink in the band that joins ink beyond it (a letter standing on the
// rule, a stroke crossing it) or is thicker than the rule (a stroke lying along
// it) stays whole.
#pragma once

#include <cstdint>

#include "detect/line_piece.h"
#include "dirline/frame_line.h"
#include "image/image_data.h"

// Share of the cross-sections of the stretch whose band holds ink: below 1 for a
// broken (dashed or dotted) rule. Pages of another depth count as inked (1).
double BandInkedShare(const CRasterImage& page, const FrameLine& line, const LinePiece& piece, bool horizontal);

// Clears, along the stretch piece.from - piece.to of `line` on the 1-bit page,
// every group of neighbouring cross-sections whose ink lies inside the band
// (the line's half width plus one pixel around its axis) when no pixel just
// outside the band, beside the group or one cross-section beyond it, is black
// and no cross-section holds more ink than the line's width plus one.
// `horizontal` tells the line's direction. Returns the pixels cleared; pages of
// another depth, or without pixels, are left alone (0).
int64_t ClearFreeBandInk(CRasterImage& page, const FrameLine& line, const LinePiece& piece, bool horizontal);
