// Detection keys beyond the defaults (the `ocr` preset turns them all on). Each is
// off when missing, so a profile without them detects exactly as before. Lengths
// are given in pixels at 300 dpi; with ScaleWithDpi they follow the page's
// resolution (PageDpi, 0 or missing: 300). The keys are rows of the key table
// (settings/key_table.h); detection reads them from the settings record.
#pragma once

#include <cstdint>

#include "dirline/dir_line_params.h"
#include "dirline/line_options.h"
#include "settings/profile_settings.h"

// What detection and the form passes read the keys beyond the defaults from:
// the settings record, with its Scaled() lengths.
using OcrDetectParams = ProfileSettings;

// The parameter block as the keys change it: MaxLineWidth follows the resolution
// under ScaleWithDpi. Nothing changes with the keys off.
DirLineParams ScaledParameters(const DirLineParams& block, const OcrDetectParams& ocr);

// The extraction options for the extractor of `direction` (1 horizontal, 0 vertical).
DirLineOptions ExtractorOptions(const OcrDetectParams& ocr, int32_t direction);
