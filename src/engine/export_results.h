// The C exports' return values from the engine core's result codes.
#pragma once

#include <cstdint>

#include "platform/result_code.h"

// 1 for kOk, 0 for every failure: what LoadLineTemplate, DetectFrame, EraseLine
// and LineMatch return.
constexpr int32_t ExportResult(ResultCode code) { return code == ResultCode::kOk ? 1 : 0; }
