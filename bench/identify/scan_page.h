// A simulated scan of a drawn page: turned, scaled and shifted about the page
// centre, at a resolution of its own, with gray noise and specks; and the exact
// transform from the drawing to the scan, the truth registration is judged by.
#pragma once

#include <cstdint>

#include "fixtures/page_drawing.h"
#include "quillet/pipeline.hpp"

namespace identify {

struct ScanSetting {
    double skew = 0.0;      // radians, the drawing turned by it (rows down: x' = c x - s y)
    double scale = 1.0;     // scanner scale on top of dpi / 300
    double shiftX = 0.0;    // pixels of the scan
    double shiftY = 0.0;
    int32_t dpi = 300;
    int32_t noise = 12;     // +- gray jitter
    int32_t specksPerMillion = 300;  // black specks per million pixels
    uint32_t seed = 1;
};

// The drawing's point (x, y) in the scan.
void DrawingToScan(const ScanSetting& s, int32_t drawingWidth, int32_t drawingHeight, double x, double y, double& outX,
                   double& outY);

// The scan of `drawing` (8-bit gray, ink dark on light paper), sized for the dpi.
quillet::PageImage ScanPage(const fixtures::Page& drawing, const ScanSetting& s);

}  // namespace identify
