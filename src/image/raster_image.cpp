// The conversion entry points of the raster image. (Being written.)
#include "image/image_data.h"

int32_t CRasterImage::ConvertToGray(CRasterImage*, int32_t) { return 1; }
int32_t CRasterImage::Binarize(CRasterImage*, int32_t) { return 1; }
