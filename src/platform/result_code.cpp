#include "platform/result_code.h"

const char* ResultName(ResultCode code) {
    switch (code) {
        case ResultCode::kOk: return "ok";
        case ResultCode::kNoPixels: return "no pixels";
        case ResultCode::kExtractionFailed: return "extraction failed";
        case ResultCode::kStripTooDense: return "strip too dense";
        case ResultCode::kNoMemory: return "no memory";
        case ResultCode::kBadDepth: return "bad depth";
        case ResultCode::kOutsideImage: return "outside the image";
        case ResultCode::kBadRows: return "bad rows";
        case ResultCode::kBadArguments: return "bad arguments";
        case ResultCode::kNoDetector: return "no detector";
        case ResultCode::kNotDetected: return "not detected";
        case ResultCode::kFileNotOpened: return "file not opened";
        case ResultCode::kWriteFailed: return "write failed";
        case ResultCode::kNotRecords: return "not whole records";
    }
    return "unknown";
}
