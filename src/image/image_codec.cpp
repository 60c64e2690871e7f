// Image file codec. (Being written: the file formats are not wired in yet.)
#include "image/image_codec.h"

#include <new>

int32_t CImageCodecBase::LoadThumbnail(CImageData&, const std::string&, int32_t, int32_t) { return 0; }

std::unique_ptr<CImageCodec> CImageCodec::CreateNothrow() {
    return std::unique_ptr<CImageCodec>(new (std::nothrow) CImageCodec());
}

int32_t CImageCodec::Load(CImageData&, const std::string&) { return 0; }
int32_t CImageCodec::Save(const CImageData&, const std::string&, int32_t) { return 0; }
int32_t CImageCodec::LoadThumbnail(CImageData&, const std::string&, int32_t, int32_t) { return 0; }
