#include "page_files_py.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "page_arrays.h"
#include "py_errors.h"
#include "quillet/page_files.hpp"

namespace py = pybind11;
using namespace pybind11::literals;

namespace quillet_python {

namespace {

// Decodes every page. Returns kOk, or the status of the failure with its reason.
quillet::Status ReadAll(const std::string& path, int64_t maxPixels, std::vector<quillet::PageImage>& pages,
                        std::string& reason) {
    quillet::PageFileReader reader;
    reader.maxPixels = maxPixels;
    quillet::Status s = reader.Open(path, reason);
    // The status is tested before PageCount, so a failed Open skips the loop and the first failing
    // page ends it.
    for (int32_t i = 0; s == quillet::Status::kOk && i < reader.PageCount(); ++i) {
        quillet::PageImage page;
        s = reader.ReadPage(i, page, reason);
        // Pages are numbered from 1 in messages. The prefix also keeps a page failure from
        // equalling the plain text that ReadPages compares with.
        if (s != quillet::Status::kOk) reason = "page " + std::to_string(i + 1) + ": " + reason;
        pages.push_back(std::move(page));
    }
    return s;
}

// Writes the pages, in order, into one file. Returns kOk, or a failure with its reason.
quillet::Status WriteAll(const std::string& path, const std::vector<quillet::PageImage>& pages, std::string& reason) {
    quillet::PageFileWriter writer;
    quillet::Status s = writer.Open(path, reason);
    for (size_t i = 0; s == quillet::Status::kOk && i < pages.size(); ++i) s = writer.Append(pages[i], reason);
    // Commit is reached only after Open and every Append returned kOk; otherwise the first failure
    // is returned with the reason already set.
    return s == quillet::Status::kOk ? writer.Commit(reason) : s;
}

// One bad page fails the whole call: the pages decoded before it are discarded, not returned.
py::list ReadPages(const std::filesystem::path& file, int64_t maxPixels) {
    const std::string path = file.string();
    std::vector<quillet::PageImage> pages;
    std::string reason;
    quillet::Status s;
    {
        // The inner block ends before the status is examined, so the GIL is held again when errors
        // are raised and arrays are made.
        py::gil_scoped_release nogil;
        s = ReadAll(path, maxPixels, pages, reason);
    }
    if (s == quillet::Status::kOutOfMemory) RaiseMemoryError("cannot read '" + path + "': " + reason);
    if (s != quillet::Status::kOk) {
        // Matches the reader's exact wording, so changing that text would turn this case into the
        // general error below.
        if (reason == "no such file") RaiseOSErrorFromErrno(ENOENT, path);
        RaiseOSError("cannot read '" + path + "': " + reason);
    }
    py::list out;
    // PageToArray creates Python objects, so it must run here and not in the block above. It
    // copies the pixels, so the arrays do not depend on pages.
    for (const quillet::PageImage& page : pages) out.append(py::make_tuple(PageToArray(page), page.dpi));
    return out;
}

void WritePages(const std::filesystem::path& file, const std::vector<py::array>& images,
                const std::vector<int64_t>& dpis, bool bits) {
    const std::string path = file.string();
    if (images.empty()) RaiseValueError("no pages to write to '" + path + "'");
    if (dpis.size() != images.size()) throw py::value_error("one dpi per page is needed");
    for (const int64_t dpi : dpis) CheckDpi(dpi);
    if (!quillet::IsImagePath(path))
        RaiseValueError("cannot write '" + path + "': unknown extension (tif, tiff, pdf, png, bmp, jpg, jpeg, pbm, "
                        "pgm, ppm, pnm)");
    if (images.size() > 1 && !quillet::HoldsManyPages(path))
        RaiseValueError("cannot write " + std::to_string(images.size()) + " pages to '" + path +
                        "': only TIFF and PDF hold several pages");
    std::vector<ArrayView> views;
    for (const py::array& a : images) views.push_back(ViewOf(a, bits ? GrayOrBits::kBits : GrayOrBits::kGray));
    std::string refused, reason;
    quillet::Status s = quillet::Status::kOk;
    {
        py::gil_scoped_release nogil;
        std::vector<quillet::PageImage> pages(views.size());
        for (size_t i = 0; i < views.size() && refused.empty(); ++i) refused = CopyToPage(views[i], static_cast<int32_t>(dpis[i]), pages[i]);
        if (refused.empty()) s = WriteAll(path, pages, reason);
    }
    if (!refused.empty()) throw py::value_error(refused);
    if (s != quillet::Status::kOk) RaiseOSError("cannot write '" + path + "': " + reason);
}

}  // namespace

py::dict ReportToDict(const quillet::PageReport& rep) {
    const quillet::PageResult& r = rep.result;
    const quillet::TemplateScore best = r.Best();
    auto pathOrNone = [](const std::string& s) { return s.empty() ? py::object(py::none()) : py::object(PathText(s)); };
    py::dict d;
    d["file"] = PathText(rep.file);
    d["page"] = rep.page;
    d["page_count"] = rep.pageCount;
    d["output"] = pathOrNone(rep.output);
    d["status"] = rep.skipped ? "skipped" : quillet::StatusName(r.status);
    d["reason"] = MessageText(r.reason);
    d["width"] = r.width;
    d["height"] = r.height;
    d["dpi"] = r.dpi;
    d["dpi_source"] = quillet::DpiSourceName(r.dpiSource);
    d["preset"] = r.preset;
    d["profile"] = pathOrNone(r.profilePath);
    d["skew"] = r.skew;
    d["horizontal"] = r.horizontal.size();
    d["vertical"] = r.vertical.size();
    d["erased"] = r.erased;
    d["id"] = best.id;
    d["score"] = best.score;
    d["time_ms"] = r.times.TotalMs();
    return d;
}

// The path parameters accept str or os.PathLike through pybind11's filesystem conversion. bw
// defaults to false, so 2-d uint8 arrays are written as gray unless the caller asks otherwise.
void AddPageFileFunctions(py::module_& m) {
    m.def("_read_pages", &ReadPages, "every page of an image file as (array, dpi) pairs", "path"_a,
          "max_pixels"_a = quillet::kDefaultMaxPixels);
    m.def("_write_pages", &WritePages, "writes arrays as the pages of one image file", "path"_a, "images"_a,
          "dpis"_a, "bw"_a = false);
}

}  // namespace quillet_python
