// Dashed and dotted rules followed on through the text lying on them.
#pragma once

#include <cstdint>

#include "forms/form_page.h"

// Dashed and dotted rules followed through text are at most this wide (pixels at
// 300 dpi); wider broken bands are rows of text.
inline constexpr int32_t kBrokenRuleMaxWidth = 12;

// Follows the broken (dashed, dotted) horizontal lines up to `maxWidth` wide on
// along their fit through text lying on them, up to `maxDirty` pixels without a
// clear piece of the rule. Needs the page; vertical lines stay as they are.
void ExtendBrokenRules(FormPage& f, int32_t maxDirty, int32_t maxWidth);
