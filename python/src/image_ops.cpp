#include "image_ops.h"

#include <cstring>

#include "image/binarizer.h"
#include "image/gray_converter.h"
#include "image/image_data.h"
#include "pipeline/page_convert.h"

namespace quillet_python {

constexpr const char* kNoMemory = "not enough memory";

std::string ConvertToGray(const quillet::PageImage& colour, int32_t type, quillet::PageImage& gray) {
    gray = quillet::PageImage{};
    CRasterImage source;
    CRasterImage result;
    if (!quillet::CopyToRaster(colour, source, 300)) return kNoMemory;
    CGrayConverter converter(&source);
    converter.type = type;
    if (converter.Apply(result) == 0 || !quillet::CopyFromRaster(result, gray, colour.dpi)) return kNoMemory;
    return {};
}

std::string BinarizeGray(const quillet::PageImage& grayPage, int32_t method, quillet::PageImage& bw) {
    bw = quillet::PageImage{};
    CRasterImage source;
    CRasterImage result;
    if (!quillet::CopyToRaster(grayPage, source, 300)) return kNoMemory;
    CBinarizer binarizer(&source);
    binarizer.method = method;
    if (binarizer.Apply(result) == 0) {
        if (!result.HasPixels()) return kNoMemory;
        return "binarization method " + std::to_string(method) + " failed on this page";
    }
    if (!quillet::CopyFromRaster(result, bw, grayPage.dpi)) return kNoMemory;
    return {};
}

}  // namespace quillet_python
