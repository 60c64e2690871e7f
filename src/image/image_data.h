// The in-memory page image: one contiguous pixel buffer of 1, 8 or 24 bits per
// pixel and a table of row pointers into it. Rows are padded to 4 bytes.
// 1 bit: bit 7 of a byte is the leftmost pixel, set = black. 8 bit: 0 = black.
// 24 bit: bytes blue, green, red.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

class CImageCodec;

// An allocator whose new elements are left uninitialised, so that a pixel buffer is
// written once by whoever makes it (zeros, a copy or converted pixels).
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

class CImageData {
public:
    CImageData();
    // Copies the pixels of a source that has them (resolution: the source's x
    // resolution); a source without pixels gives an image without pixels.
    CImageData(const CImageData& source);
    CImageData& operator=(const CImageData&) = delete;
    virtual ~CImageData();

    // Allocates a zero-filled image. Returns 1, or 0 with the image empty for an
    // unsupported depth, a size whose buffer cannot exist, or a failed allocation.
    // width, height and bitCount stay stored even when the depth is refused.
    [[nodiscard]] int32_t Create(int32_t width, int32_t height, int32_t bitCount, int32_t resolution);
    // The same image for a caller that writes every pixel of every row itself: the
    // pixels are left as they come, only the padding after each row's last pixel
    // byte is zero-filled.
    [[nodiscard]] int32_t CreateForOverwrite(int32_t width, int32_t height, int32_t bitCount, int32_t resolution);
    // Releases the pixels and the row table; the other fields keep their values.
    void FreeBits();
    // Recreates this image as a copy of source (both resolutions: the source's x
    // resolution). Returns 0, changing nothing, when the source has no pixels; 0 with
    // the image empty when the copy cannot be allocated; else 1. Copying an image
    // onto itself changes nothing and returns 1.
    [[nodiscard]] int32_t CopyFrom(const CImageData& source);
    // Takes over the pixels, row table, size, depth, stride and resolution (both:
    // the source's x resolution) of source, which is left without pixels; this
    // image's own pixels are released. Taking from itself changes nothing.
    void TakePixelsFrom(CImageData& source);
    bool HasPixels() const { return rows != nullptr && bits != nullptr; }

    // Whether Create accepts this size and depth, before any memory is asked for.
    static bool CanCreate(int32_t width, int32_t height, int32_t bitCount);

    // Bytes per row for a width and depth (0 for an unsupported depth or a negative
    // width), computed in 64 bits.
    static int64_t StrideFor(int64_t width, int32_t bitCount);

    uint8_t** rows = nullptr;
    uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitCount = 0;
    int32_t stride = 0;
    int32_t resolutionKnown = 0;
    int32_t xResolution = 0;
    int32_t yResolution = 0;
    std::unique_ptr<CImageCodec> codec;

private:
    friend class CImageCodec;
    // Allocates the buffers and the row table, leaving the pixels as they come.
    int32_t Allocate(int32_t width, int32_t height, int32_t bitCount, int32_t resolution);

    // Owners of the two allocations behind `bits` and `rows`.
    std::vector<uint8_t, UninitialisedAllocator<uint8_t>> pixelStore;
    std::vector<uint8_t*> rowStore;
};

class CRasterImage : public CImageData {
public:
    CRasterImage() = default;
    CRasterImage(const CRasterImage& source) = default;
    ~CRasterImage() override = default;

    // Colour to gray with conversion `type`, into destination or in place when
    // destination is null. Always returns 1; bitCount tells the outcome.
    int32_t ConvertToGray(CRasterImage* destination, int32_t type);
    // Gray to black-and-white with binarization `method`, likewise.
    int32_t Binarize(CRasterImage* destination, int32_t method);
};
