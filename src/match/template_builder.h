// Building a template record from the lines detected on a page, so that the
// record matches that page: the end points are turned by the page skew exactly as
// matching turns detected lines, and at most 50 lines per direction are kept.
#pragma once

#include <cstdint>

#include "dirline/frame_line.h"
#include "match/line_template.h"
#include "platform/result_code.h"

// The answers of BuildTemplateRecord, under the names its callers know them by.
constexpr ResultCode kBuildDone = ResultCode::kOk;
constexpr ResultCode kBuildBadInput = ResultCode::kBadArguments;  // null set with a count, or a negative count
constexpr ResultCode kBuildNoMemory = ResultCode::kNoMemory;

// Fills `out` with identifier `id` and the detected lines of a width x height page
// of skew `skew`: every line with all its fields, its end points turned as
// MatchTemplates turns them (the angle is copied, as matching copies it). When a
// direction has more than 50 lines the 50 longest are kept (length after turning;
// the earlier line on equal lengths), in their original order; the numbers
// dropped go to *droppedHorizontal and *droppedVertical when those are given.
// Unused slots and the reserved field are zero. Returns kBuildDone, or
// kBuildBadInput or kBuildNoMemory with `out` unspecified.
[[nodiscard]] ResultCode BuildTemplateRecord(int32_t id, const FrameLine* horizontal, int32_t horizontalCount,
                                             const FrameLine* vertical, int32_t verticalCount, int32_t width,
                                             int32_t height, double skew, LineTemplate& out,
                                             int32_t* droppedHorizontal, int32_t* droppedVertical);
