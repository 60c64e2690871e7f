#include "page_arrays.h"

#include <array>
#include <new>
#include <cstring>

namespace py = pybind11;

namespace quillet_python {

namespace {

[[noreturn]] void Refuse(const std::string& what) { throw py::value_error(what); }

// Formats a shape as Python prints a tuple, such as (480, 640, 3), with the trailing comma for one
// dimension, as in (5,).
std::string ShapeText(const py::array& a) {
    std::string s = "(";
    for (py::ssize_t i = 0; i < a.ndim(); ++i) s += (i ? ", " : "") + std::to_string(a.shape(i));
    return s + (a.ndim() == 1 ? ",)" : ")");
}

// One byte of a 1-bit row (set bit = black) as eight bools (true = white),
// most significant bit first.
using Unpacked = std::array<std::array<uint8_t, 8>, 256>;
const Unpacked& UnpackTable() {
    static const Unpacked table = [] {
        Unpacked t{};
        for (int v = 0; v < 256; ++v)
            for (int b = 0; b < 8; ++b) t[v][b] = static_cast<uint8_t>(((v >> (7 - b)) & 1) ^ 1);
        return t;
    }();
    return table;
}

// Packs one row whose zero bytes are black. A bool array is read as numpy reads
// it, any other byte being true (PIL's "1" arrays hold 255); a 0/1 uint8 array
// holds nothing but 0 and 1: returns false at the first other value.
bool PackRow(const ArrayView& v, const uint8_t* src, uint8_t* dst, uint8_t& bad) {
    for (int32_t x = 0; x < v.width; ++x) {
        const uint8_t value = src[x * v.colStep];
        if (value > 1 && !v.isBool) {
            bad = value;
            return false;
        }
        if (value == 0) dst[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
    }
    return true;
}

}  // namespace

void CheckDpi(int64_t dpi) {
    if (dpi < 0 || dpi > kMaxDpi)
        Refuse("dpi must be 0 (unknown) or 1.." + std::to_string(kMaxDpi) + ", got " + std::to_string(dpi));
}

ArrayView ViewOf(const py::array& array, GrayOrBits mode) {
    const py::dtype dt = array.dtype();
    const bool isBool = dt.kind() == 'b';
    const bool isUint8 = dt.kind() == 'u' && dt.itemsize() == 1;
    if (!isBool && !isUint8)
        Refuse("expected an image array of dtype uint8, bool or float, got " + py::str(static_cast<const py::handle&>(dt)).cast<std::string>());
    ArrayView v;
    v.isBool = isBool;
    if (array.ndim() == 2) {
        v.bitsPerPixel = isBool || mode == GrayOrBits::kBits ? 1 : 8;
    } else if (array.ndim() == 3 && isUint8 && array.shape(2) == 3) {
        v.bitsPerPixel = 24;
        v.channelStep = array.strides(2);
    } else if (array.ndim() == 3 && isUint8 && array.shape(2) == 4) {
        Refuse("an image with 4 channels " + ShapeText(array) +
               " is not taken: give H x W x 3 RGB (e.g. rgba[..., :3], or PIL's .convert('RGB'))");
    } else {
        Refuse("expected an H x W gray or black-and-white array or an H x W x 3 RGB array, got shape " +
               ShapeText(array) + (isBool && array.ndim() == 3 ? " of bool" : ""));
    }
    if (array.shape(0) == 0 || array.shape(1) == 0) Refuse("the image is empty: shape " + ShapeText(array));
    if (array.shape(0) > INT32_MAX / 32 || array.shape(1) > INT32_MAX / 32)
        Refuse("the image is too large: shape " + ShapeText(array));
    v.data = static_cast<const uint8_t*>(array.data());
    v.height = static_cast<int32_t>(array.shape(0));
    v.width = static_cast<int32_t>(array.shape(1));
    v.rowStep = array.strides(0);
    v.colStep = array.strides(1);
    return v;
}

// A C-ordered gray array whose rows need no padding is the page's buffer as it
// stands: one copy, without first filling the page white.
bool CopyWholeGray(const ArrayView& v, int32_t dpi, quillet::PageImage& page) {
    // The layouts must match byte for byte. Page rows are padded to 4 bytes, so a width of 640
    // qualifies, while 642 needs a stride of 644 and takes the row-by-row path.
    if (v.bitsPerPixel != 8 || v.colStep != 1 || v.rowStep != v.width ||
        quillet::PageImage::StrideFor(v.width, 8) != v.width)
        return false;
    try {
        page.pixels.assign(v.data, v.data + static_cast<size_t>(v.width) * static_cast<size_t>(v.height));
    } catch (const std::bad_alloc&) {
        return false;  // the row-by-row copy below then reports it
    }
    page.width = v.width;
    page.height = v.height;
    page.bitsPerPixel = 8;
    page.stride = v.width;
    page.dpi = dpi;
    return true;
}

std::string CopyToPage(const ArrayView& v, int32_t dpi, quillet::PageImage& page) {
    if (CopyWholeGray(v, dpi, page)) return {};
    if (!page.Allocate(v.width, v.height, v.bitsPerPixel, dpi))
        return "cannot hold a page of " + std::to_string(v.width) + " x " + std::to_string(v.height) + " pixels";
    for (int32_t y = 0; y < v.height; ++y) {
        const uint8_t* src = v.data + y * v.rowStep;
        uint8_t* dst = page.Row(y);
        if (v.bitsPerPixel == 8) {
            if (v.colStep == 1) {
                std::memcpy(dst, src, static_cast<size_t>(v.width));
            } else {
                for (int32_t x = 0; x < v.width; ++x) dst[x] = src[x * v.colStep];
            }
        } else if (v.bitsPerPixel == 24) {
            for (int32_t x = 0; x < v.width; ++x) {
                const uint8_t* p = src + x * v.colStep;
                dst[3 * x] = p[2 * v.channelStep];  // blue
                dst[3 * x + 1] = p[v.channelStep];
                dst[3 * x + 2] = p[0];  // red
            }
        } else {
            std::memset(dst, 0, static_cast<size_t>(page.stride));
            uint8_t bad = 0;
            if (!PackRow(v, src, dst, bad)) {
                page = quillet::PageImage{};
                return "a black-and-white uint8 array (bw=True) holds only 0 (black) and 1 (white), found " + std::to_string(bad) + " in row " +
                       std::to_string(y);
            }
        }
    }
    return {};
}

py::object PageToArray(const quillet::PageImage& page) {
    if (page.Empty()) return py::none();
    const py::ssize_t h = page.height, w = page.width;
    if (page.bitsPerPixel == 1) {
        py::array_t<bool> out({h, w});
        // Writing bytes into bool storage works because the table holds only 0 and 1.
        auto* base = reinterpret_cast<uint8_t*>(out.mutable_data());
        // Declared after out, so it is destroyed first: the GIL is held again before out's
        // destructor runs. The same order is kept in the branches below.
        py::gil_scoped_release nogil;
        const Unpacked& table = UnpackTable();
        const int32_t whole = page.width / 8;
        for (int32_t y = 0; y < page.height; ++y) {
            const uint8_t* src = page.Row(y);
            uint8_t* dst = base + y * w;
            for (int32_t i = 0; i < whole; ++i) std::memcpy(dst + 8 * i, table[src[i]].data(), 8);
            // Handles the last partial byte. With width 20, whole is 2, so pixels 16 to 19 come
            // from bits 0 to 3 of src[2], and nothing is written past the row.
            for (int32_t x = 8 * whole; x < page.width; ++x) dst[x] = table[src[x >> 3]][x & 7];
        }
        return std::move(out);
    }
    if (page.bitsPerPixel == 8) {
        py::array_t<uint8_t> out({h, w});
        uint8_t* base = out.mutable_data();
        py::gil_scoped_release nogil;
        // Copies w bytes and not the page's stride, which leaves the row padding out of the array.
        for (int32_t y = 0; y < page.height; ++y) std::memcpy(base + y * w, page.Row(y), static_cast<size_t>(w));
        return std::move(out);
    }
    py::array_t<uint8_t> out({h, w, py::ssize_t{3}});
    uint8_t* base = out.mutable_data();
    py::gil_scoped_release nogil;
    for (int32_t y = 0; y < page.height; ++y) {
        const uint8_t* src = page.Row(y);
        uint8_t* dst = base + y * w * 3;
        for (py::ssize_t x = 0; x < w; ++x) {
            // Swaps the first and third bytes, turning the page's blue-green-red back into RGB.
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return std::move(out);
}

}  // namespace quillet_python
