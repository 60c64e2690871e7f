// Counting the lines an erasure cleared.
#include "erase/erase_report.h"

int32_t ErasedLineCount(const CFrameDetector& detector) { return detector.linesErased != 0 ? detector.erasedLines : 0; }
