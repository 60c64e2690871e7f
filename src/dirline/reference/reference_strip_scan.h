// The strip scan as first written, one pixel at a time, for the golden tests of
// the run finders (dirline/run_finders.h) and of CDirLine::ScanStrip: the runs of
// a row walked pixel by pixel, and a whole strip scanned into a run tree that way,
// with column bridging painted on the image and the runs at the strip's edges
// extended pixel by pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "dirline/conn_tree.h"
#include "dirline/scan_run.h"
#include "image/image_data.h"

namespace reference {

// The black runs of row y between columns x0 and x1 (inclusive) of a 1-bit image,
// as FindRowRuns gives them.
std::vector<ScanRun> RowRuns(const CRasterImage& img, int32_t y, int32_t x0, int32_t x1);

// The scan of the inclusive rectangle l, t, r, b of a 1-bit image into `tree` in
// `direction` (1: columns), with "RLS" bridging when `rls`. False when the tree
// cannot be set up or take a scan line.
bool ScanStrip(CRasterImage& img, int32_t direction, bool rls, int32_t l, int32_t t, int32_t r, int32_t b,
               CConnTree& tree);

}  // namespace reference
