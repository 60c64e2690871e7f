#include "image_ops.h"

#include "quillet/page_tools.hpp"

namespace quillet_python {

std::string ConvertToGray(const quillet::PageImage& colour, int32_t type, quillet::PageImage& gray) {
    std::string reason;
    return quillet::ConvertToGray(colour, type, gray, reason) == quillet::Status::kOk ? std::string() : reason;
}

std::string BinarizeGray(const quillet::PageImage& grayPage, int32_t method, quillet::PageImage& bw) {
    std::string reason;
    return quillet::Binarize(grayPage, method, bw, reason) == quillet::Status::kOk ? std::string() : reason;
}

}  // namespace quillet_python
