// Fields of known forms for Pipeline.extract: the page through the pipeline, its
// fields cut by the form description, the record as a dict.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "quillet/pipeline.hpp"

namespace quillet_python {

// Runs `image` through `pipeline` (holding `busy`, without the GIL) and cuts the
// fields of the form description file `forms`. Returns a dict: matched, reason,
// template, score, form, registration (dict), fields (list of dicts with name,
// kind, boxes for combs, template_box, page_box, crop_box, on_page, crop (bool
// H x W, True = white), mark_share and marked for check boxes, text and
// confidence when read). Raises OSError for a description that cannot be read,
// ValueError for a malformed one, for a matched template it does not describe
// and for ocr=True in a build without OCR.
pybind11::dict ExtractPage(quillet::PagePipeline& pipeline, std::mutex& busy, const pybind11::array& image,
                           const std::string& forms, int64_t dpi, bool bits, bool ocr, int32_t markShare);

}  // namespace quillet_python
