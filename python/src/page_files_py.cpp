#include "page_files_py.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "image/image_codec.h"
#include "image/image_data.h"
#include "page_arrays.h"
#include "pipeline/page_convert.h"
#include "py_errors.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace quillet_python {

namespace {

// Decodes every page; an empty reason on success.
std::string ReadAll(const std::string& path, int64_t maxPixels, std::vector<quillet::PageImage>& pages) {
    CImagePages file;
    file.maxPixels = maxPixels;
    std::string reason;
    if (file.Open(path, reason) == 0) return reason;
    for (int32_t i = 0; i < file.PageCount(); ++i) {
        CRasterImage image;
        if (file.LoadPage(i, image, reason) == 0) return "page " + std::to_string(i + 1) + ": " + reason;
        quillet::PageImage page;
        if (!quillet::CopyFromRaster(image, page, image.resolutionKnown ? image.xResolution : 0))
            return "not enough memory";
        pages.push_back(std::move(page));
    }
    return {};
}

// Writes the pages: all of them into one TIFF, or the one page in the format of
// the extension. An empty reason on success.
std::string WriteAll(const std::string& path, const std::vector<quillet::PageImage>& pages) {
    std::vector<CRasterImage> images(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        const int32_t dpi = pages[i].dpi > 0 ? pages[i].dpi : 300;
        if (!quillet::CopyToRaster(pages[i], images[i], dpi)) return "not enough memory";
    }
    std::string reason;
    if (CImageCodec::IsTiffPath(path)) {
        CTiffPageWriter writer;
        if (writer.Open(path, reason) == 0) return reason;
        for (const CRasterImage& image : images)
            if (writer.Append(image, reason) == 0) return reason;
        return writer.Commit(reason) == 0 ? reason : std::string();
    }
    CImageCodec codec;
    return codec.SaveFile(images.front(), path, 0, reason) == 0 ? reason : std::string();
}

py::list ReadPages(const std::filesystem::path& file, int64_t maxPixels) {
    const std::string path = file.string();
    std::vector<quillet::PageImage> pages;
    std::string failed;
    {
        py::gil_scoped_release nogil;
        failed = ReadAll(path, maxPixels, pages);
    }
    if (!failed.empty()) {
        if (failed == "no such file") RaiseOSErrorFromErrno(ENOENT, path);
        RaiseOSError("cannot read '" + path + "': " + failed);
    }
    py::list out;
    for (const quillet::PageImage& page : pages) out.append(py::make_tuple(PageToArray(page), page.dpi));
    return out;
}

void WritePages(const std::filesystem::path& file, const std::vector<py::array>& images,
                const std::vector<int32_t>& dpis, bool bits) {
    const std::string path = file.string();
    if (images.empty()) throw py::value_error("no pages to write to '" + path + "'");
    if (dpis.size() != images.size()) throw py::value_error("one dpi per page is needed");
    if (!CImageCodec::IsKnownExtension(path))
        throw py::value_error("cannot write '" + path + "': unknown extension (bmp, tif, tiff, jpg, jpeg, png, pbm, "
                              "pgm, ppm, pnm)");
    if (images.size() > 1 && !CImageCodec::IsTiffPath(path))
        throw py::value_error("cannot write " + std::to_string(images.size()) + " pages to '" + path +
                              "': only TIFF holds several pages");
    std::vector<ArrayView> views;
    for (const py::array& a : images) views.push_back(ViewOf(a, bits ? GrayOrBits::kBits : GrayOrBits::kGray));
    std::string failed;
    bool badArray = false;
    {
        py::gil_scoped_release nogil;
        std::vector<quillet::PageImage> pages(views.size());
        for (size_t i = 0; i < views.size() && failed.empty(); ++i) failed = CopyToPage(views[i], dpis[i], pages[i]);
        badArray = !failed.empty();
        if (!badArray) failed = WriteAll(path, pages);
    }
    if (badArray) throw py::value_error(failed);
    if (!failed.empty()) RaiseOSError("cannot write '" + path + "': " + failed);
}

}  // namespace

void AddPageFileFunctions(py::module_& m) {
    m.def("_read_pages", &ReadPages, "every page of an image file as (array, dpi) pairs", "path"_a,
          "max_pixels"_a = kDefaultMaxPixels);
    m.def("_write_pages", &WritePages, "writes arrays as the pages of one image file", "path"_a, "images"_a,
          "dpis"_a, "bw"_a = false);
}

}  // namespace quillet_python
