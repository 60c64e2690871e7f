// The result codes of the internal layers: what strip scanning, the frame
// detector and the engine core answer. The C exports keep their own return
// values and map these to them in the export shell (src/engine/exports.cpp).
#pragma once

#include <cstdint>

enum class ResultCode : int32_t {
    kOk = 0,
    // A page or image without pixels; nothing was changed.
    kNoPixels,
    // A line extractor found no strip inside the rectangle or could not scan one.
    kExtractionFailed,
    // A strip dropped by the page guard for holding too many runs (its tree released).
    kStripTooDense,
    // Memory for a tree, table or page could not be had.
    kNoMemory,
    // An image depth other than 1, 8 or 24 bits per pixel.
    kBadDepth,
    // A rectangle not inside the image.
    kOutsideImage,
    // A row table, size or depth that cannot be taken as a page.
    kBadRows,
    // A null output, or arguments out of their range.
    kBadArguments,
    // The engine has no detector: nothing is loaded.
    kNoDetector,
    // No frame has been detected on the page.
    kNotDetected,
    // A file that could not be opened or read.
    kFileNotOpened,
    // A file that could not be written whole (open, write or close failed).
    kWriteFailed,
    // A file whose length is not whole template records.
    kNotRecords,
};

// A short lower-case name of the code, for messages and test output.
const char* ResultName(ResultCode code);
