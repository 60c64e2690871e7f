// Short lines must end on lines of the other direction.
#pragma once

#include <cstdint>

#include "forms/form_page.h"

// Drops the vertical lines shorter than `span` that do not end on horizontal
// lines at both ends (pen strokes crossing a rule) and that no other vertical
// line continues (the dashes of a dashed rule).
void KeepAnchoredShortVerticals(FormPage& f, int32_t span);
// The same for horizontal lines: the bars of handprinted letters in a box. The
// page's ink tells the tops of boxes whose sides were not found.
void KeepAnchoredShortHorizontals(FormPage& f, int32_t span);
