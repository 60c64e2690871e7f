// The conversion entry points of the raster image: each runs one converter over
// the image, into a destination or in place.
#include "image/binarizer.h"
#include "image/gray_converter.h"
#include "image/image_data.h"

int32_t CRasterImage::ConvertToGray(CRasterImage* destination, int32_t type) {
    CGrayConverter converter(this);
    converter.type = type;
    if (destination != nullptr) (void)converter.Apply(*destination);
    else (void)converter.ApplyInPlace();
    return 1;  // the outcome shows in bitCount
}

int32_t CRasterImage::Binarize(CRasterImage* destination, int32_t method) {
    CBinarizer binarizer(this);
    binarizer.method = method;
    if (destination != nullptr) (void)binarizer.Apply(*destination);
    else (void)binarizer.ApplyInPlace();
    return 1;
}
