// Image file reading and writing for a raster image (BMP, TIFF, PNG, JPEG, PNM),
// with the image's pixel conventions on the memory side.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CImageData;

class CImageCodecBase {
public:
    virtual ~CImageCodecBase() = default;
    // Loads the first page of a file. Returns 1, or 0 with the image unchanged.
    [[nodiscard]] virtual int32_t Load(CImageData& image, const std::string& path) = 0;
    // Writes the image in the format of the path's extension. Returns 1 when the
    // file was written, 0 otherwise. Option 3 asks for CCITT group 4 on 1-bit TIFF.
    [[nodiscard]] virtual int32_t Save(const CImageData& image, const std::string& path, int32_t option) = 0;
    // Loads a reduced copy that fits maxWidth x maxHeight. Returns 0 unless overridden.
    [[nodiscard]] virtual int32_t LoadThumbnail(CImageData& image, const std::string& path, int32_t maxWidth,
                                                int32_t maxHeight);
};

class CImageCodec : public CImageCodecBase {
public:
    ~CImageCodec() override = default;
    [[nodiscard]] int32_t Load(CImageData& image, const std::string& path) override;
    [[nodiscard]] int32_t Save(const CImageData& image, const std::string& path, int32_t option) override;
    [[nodiscard]] int32_t LoadThumbnail(CImageData& image, const std::string& path, int32_t maxWidth,
                                        int32_t maxHeight) override;

    // A new codec, or null when it cannot be allocated.
    static std::unique_ptr<CImageCodec> CreateNothrow();
};
