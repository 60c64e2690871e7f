#include "image_ops.h"

#include <cstring>

#include "image/binarizer.h"
#include "image/gray_converter.h"
#include "image/image_data.h"
#include "pipeline/page_convert.h"

namespace quillet_python {

namespace {

constexpr const char* kNoMemory = "not enough memory";

// Copies `from` into a raster, runs a Filter on it (with its number set by
// `setUp`), and copies the filter's new image into `to`. Returns an empty string,
// `failure` when the filter refused or failed, or kNoMemory.
template <class Filter, class SetUp>
std::string RunFilter(const quillet::PageImage& from, SetUp setUp, const std::string& failure,
                      quillet::PageImage& to) {
    to = quillet::PageImage{};
    CRasterImage source;
    CRasterImage result;
    if (!quillet::CopyToRaster(from, source, 300)) return kNoMemory;
    Filter filter(&source);
    setUp(filter);
    if (filter.Apply(result) == 0) return result.HasPixels() ? failure : kNoMemory;
    if (!quillet::CopyFromRaster(result, to, from.dpi)) return kNoMemory;
    return {};
}

}  // namespace

std::string ConvertToGray(const quillet::PageImage& colour, int32_t type, quillet::PageImage& gray) {
    return RunFilter<CGrayConverter>(colour, [type](CGrayConverter& c) { c.type = type; }, "the gray conversion failed",
                                     gray);
}

std::string BinarizeGray(const quillet::PageImage& grayPage, int32_t method, quillet::PageImage& bw) {
    return RunFilter<CBinarizer>(grayPage, [method](CBinarizer& b) { b.method = method; },
                                 "binarization method " + std::to_string(method) + " failed on this page", bw);
}

}  // namespace quillet_python
