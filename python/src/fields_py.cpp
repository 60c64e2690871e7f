// Pipeline.extract: description read, page run, fields to Python.
#include "fields_py.h"

#include <utility>

#include "page_arrays.h"
#include "py_errors.h"
#include "quillet/forms.hpp"

namespace py = pybind11;
using namespace pybind11::literals;

namespace quillet_python {
namespace {

py::tuple Box(const quillet::Rect& r) { return py::make_tuple(r.left, r.top, r.right, r.bottom); }

py::dict FieldDict(const quillet::FieldResult& f) {
    py::dict d("name"_a = MessageText(f.name), "kind"_a = quillet::FieldKindName(f.kind),
               "template_box"_a = Box(f.templateBox), "on_page"_a = f.onPage);
    if (f.kind == quillet::FieldKind::kComb) d["boxes"] = f.combBoxes;
    d["page_box"] = f.onPage ? py::object(Box(f.pageBox)) : py::object(py::none());
    d["crop_box"] = f.onPage ? py::object(Box(f.cropBox)) : py::object(py::none());
    d["crop"] = PageToArray(f.crop);
    if (f.kind == quillet::FieldKind::kCheckbox) {
        d["mark_share"] = f.markShare;
        d["marked"] = f.marked;
    }
    if (f.read) {
        d["text"] = MessageText(f.text);
        d["confidence"] = f.confidence;
    }
    return d;
}

}  // namespace

py::dict ExtractPage(quillet::PagePipeline& pipeline, std::mutex& busy, const py::array& image,
                     const std::string& forms, int64_t dpi, bool bits, bool ocr, int32_t markShare) {
    CheckDpi(dpi);
    if (markShare < 0 || markShare > 1000)
        throw py::value_error("mark_share must be 0..1000 (per mille), got " + std::to_string(markShare));
    if (ocr && !quillet::FieldOcrAvailable())
        throw py::value_error("ocr=True: this build has no OCR (Tesseract's library was not found when it was built)");
    if (pipeline.Options().templatesPath.empty()) throw py::value_error("extract needs a Pipeline with templates");
    const ArrayView view = ViewOf(image, bits ? GrayOrBits::kBits : GrayOrBits::kGray);
    quillet::FormDescription description;
    quillet::PageResult r;
    quillet::ExtractResult x;
    quillet::Status read = quillet::Status::kOk;
    std::string why, refused;
    {
        py::gil_scoped_release nogil;
        read = quillet::ReadFormDescription(forms, description, why);
        quillet::PageImage page;
        if (read == quillet::Status::kOk) refused = CopyToPage(view, static_cast<int32_t>(dpi), page);
        if (read == quillet::Status::kOk && refused.empty()) {
            std::lock_guard<std::mutex> hold(busy);
            // Each template is matched at its entry's resolution against the page's, for this page only.
            std::vector<quillet::TemplateDpi> own = pipeline.Options().templateDpis;
            pipeline.SetTemplateDpis(description.TemplateDpis());
            r = pipeline.Run(page);
            pipeline.SetTemplateDpis(std::move(own));
            quillet::ExtractOptions options;
            options.ocr = ocr;
            options.markSharePerMille = markShare;
            if (r.status == quillet::Status::kOk || r.status == quillet::Status::kRejected ||
                r.status == quillet::Status::kNothingFound)
                x = quillet::ExtractFields(r, description, options);
        }
    }
    if (read == quillet::Status::kFileError) RaiseOSError(why);
    if (read != quillet::Status::kOk) RaiseValueError(why);
    if (!refused.empty()) throw py::value_error(refused);
    if (r.status != quillet::Status::kOk && r.status != quillet::Status::kRejected &&
        r.status != quillet::Status::kNothingFound) {
        const std::string text = r.reason.empty() ? quillet::StatusName(r.status) : r.reason;
        if (r.status == quillet::Status::kFileError) RaiseOSError(text);
        if (r.status == quillet::Status::kOutOfMemory) RaiseMemoryError(text);
        RaiseValueError(text);
    }
    if (x.status == quillet::Status::kBadOptions) RaiseValueError(x.reason);
    const bool matched = x.status == quillet::Status::kOk;
    py::dict out("matched"_a = matched, "reason"_a = MessageText(x.reason), "template"_a = x.templateId,
                 "score"_a = x.score, "form"_a = matched ? py::object(MessageText(x.formName)) : py::object(py::none()));
    const quillet::Registration& g = x.registration;
    out["registration"] = py::dict("found"_a = g.found, "rotation"_a = g.rotation, "scale"_a = g.scale,
                                   "shift_x"_a = g.shiftX, "shift_y"_a = g.shiftY, "residual"_a = g.residual,
                                   "paired_lines"_a = g.pairedLines, "agreement"_a = g.agreement);
    py::list fields;
    for (const quillet::FieldResult& f : x.fields) fields.append(FieldDict(f));
    out["fields"] = fields;
    out["dpi"] = r.dpi;
    return out;
}

}  // namespace quillet_python
