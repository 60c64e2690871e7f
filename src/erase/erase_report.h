// What the last erasure did, for reports.
#pragma once

#include <cstdint>

#include "detect/frame_detector.h"

// Number of lines of the detector's two sets that its erasure cleared.
int32_t ErasedLineCount(const CFrameDetector& detector);
