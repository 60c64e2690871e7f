// Lines made of the strokes of characters stacked in a column (the stems of
// digits in a table's column) or set in a row, rather than of a rule.
#pragma once

#include "forms/form_page.h"

// Drops the vertical lines whose band is broken into pieces that are mostly
// parts of wider shapes: ink runs on beside the band along most of each piece,
// as the bowls and bars of digits do beside their stems, while the dashes of a
// dashed rule stand clear of anything beside them. A line whose band is inked
// over most of its length is a rule, whatever touches it.
void DropGlyphStackLines(FormPage& f);
