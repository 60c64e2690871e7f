// The large template store of the bench: the designs' records and perturbed
// variants of them (lines moved, dropped and added), up to a given count, so that
// the page's own form has near neighbours to be told from.
#pragma once

#include <cstdint>
#include <string>

#include "match/line_template.h"

namespace identify {

// Writes the records of `designs` and variants of them, `total` records in all,
// to `path`. Variant ids start at 100000. Returns false when writing fails.
bool WriteStoreWithVariants(const CTemplateStore& designs, int32_t total, const std::string& path);

}  // namespace identify
