// The short vertical lines that only ShortLineWidthRatio lets in.
#pragma once

#include "forms/form_page.h"

// Drops those lines (shorter than 10 widths) at once when an end lies on no
// horizontal line, before the cleanup joins one of them (a pen stroke beyond a
// rule) to a box side.
void DropFreeRatioLines(FormPage& f);
// Drops those lines unless they are tagged box-row sides no wider than the row's
// other sides.
void KeepRatioLinesOnBoxRows(FormPage& f);
