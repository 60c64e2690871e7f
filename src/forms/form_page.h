// What a form pass works on: both line sets of the detector, the page they were
// found on, the table of line tags, and the settings the keys give.
#pragma once

#include "detect/form_hooks.h"
#include "detect/ocr_detect_params.h"
#include "dirline/dir_line.h"
#include "dirline/dir_line_params.h"
#include "image/image_data.h"

struct FormPage {
    CDirLine& horizontal;
    CDirLine& vertical;
    // The page of the detection, not owned; passes that read ink check it first.
    const CRasterImage* image;
    LineTags& tags;
    const OcrDetectParams& ocr;
    const DirLineParams& params;
};
