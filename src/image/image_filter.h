// The interface of the whole-image converters: a filter reads one source image and
// either writes its result into another image or replaces the source by it.
#pragma once

#include <cstdint>

#include "image/image_data.h"

class CImageFilter {
public:
    // The source is not owned and must outlive the filter.
    explicit CImageFilter(CRasterImage* sourceImage) : source(sourceImage) {}
    virtual ~CImageFilter() = default;
    CImageFilter(const CImageFilter&) = delete;
    CImageFilter& operator=(const CImageFilter&) = delete;

    // Writes the result into destination, which must be another image than the
    // source. Returns 1, or 0 when refused (the destination is then untouched
    // unless the filter says otherwise).
    [[nodiscard]] virtual int32_t Apply(CRasterImage& destination) = 0;
    // Replaces the source by the result; a refused conversion leaves it as it was.
    virtual int32_t ApplyInPlace() = 0;

protected:
    CRasterImage* source;
};
