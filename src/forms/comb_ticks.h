// The ticks of comb fields become vertical lines.
#pragma once

#include <cstdint>

#include "forms/form_page.h"

// Adds the ticks of comb fields, from `minLength` long, as vertical lines tagged
// as comb ticks: short chain items of equal length touching a horizontal line at
// a regular pitch. With `gapPitch` the ticks must cover the line at the comb's
// own pitch.
void AddCombTicks(FormPage& f, int32_t minLength, bool gapPitch = false);
