// numpy arrays <-> pipeline pages. An array is first looked at with the GIL held
// (dtype, shape, strides: ArrayView); its pixels are then copied into a PageImage
// without the GIL. Arrays of any strides are read as they are (a non-contiguous
// array is copied like any other); pages come back as fresh C-ordered arrays.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "quillet/pipeline.hpp"

namespace quillet_python {

// How a 2-d uint8 array is taken: as gray levels, or as black and white (0 black, 1 white).
enum class GrayOrBits { kGray, kBits };

// What an array holds and where, for copying without the GIL. bitsPerPixel is
// 1 (bool or 0/1 uint8: false/0 = black, true/1 = white, as PIL's mode "1"),
// 8 (gray, 0 = black) or 24 (RGB).
struct ArrayView {
    const uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    pybind11::ssize_t rowStep = 0;    // bytes between rows
    pybind11::ssize_t colStep = 0;    // bytes between pixels
    pybind11::ssize_t channelStep = 0;
    bool isBool = false;  // a bool array: any byte but 0 is white
};

// The highest resolution a page may claim; beyond it a dpi is a mistake.
inline constexpr int64_t kMaxDpi = 100000;

// Throws ValueError unless dpi is 0 (unknown) or 1..kMaxDpi.
void CheckDpi(int64_t dpi);

// Reads the array's kind and layout. Throws ValueError with what is wrong: wrong
// dtype, wrong number of dimensions or channels, no pixels, a size beyond int32.
ArrayView ViewOf(const pybind11::array& array, GrayOrBits mode);

// Copies the pixels into `page` (rows padded to 4 bytes, RGB turned into the
// library's blue-green-red). Returns an empty string, or why it could not (then
// the page is empty): a 0/1 array holding another value, no memory. Needs no GIL.
std::string CopyToPage(const ArrayView& view, int32_t dpi, quillet::PageImage& page);

// A new array of the page's kind: bool H x W (true = white) for 1 bit, uint8 H x W
// for 8 bits, uint8 H x W x 3 RGB for 24 bits. Takes the GIL only to allocate.
// A page without pixels gives None.
pybind11::object PageToArray(const quillet::PageImage& page);

}  // namespace quillet_python
