/*
 * Builds page buffers with guarded rows and fills them from the fuzz input. PickPageSize and
 * HostStride give the dimensions a HostRows can be built with. DrawHostPage then paints a labelled
 * fixtures page, turns it into a raster and copies that into the rows, or writes raw bytes
 * straight in; both ways stay within the stride.
 */
#include "host_page.h"

#include <algorithm>
#include <cstring>

#include "fixtures/page_drawing.h"

namespace fuzz {

HostRows::HostRows(int32_t count, int32_t stride, uint8_t fill) : stride_(stride) {
    buffers_.resize(static_cast<size_t>(std::max(count, 0)));
    for (auto& b : buffers_) {
        // The guard value goes over the whole buffer first, then fill over the first stride bytes,
        // which leaves the last kGuardBytes as guards.
        b.assign(static_cast<size_t>(stride) + kGuardBytes, kGuardByte);
        std::fill(b.begin(), b.begin() + stride, fill);
    }
    for (auto& b : buffers_) pointers_.push_back(b.data());
}

bool HostRows::GuardsIntact() const {
    for (const auto& b : buffers_)
        for (size_t k = static_cast<size_t>(stride_); k < b.size(); ++k)
            if (b[k] != kGuardByte) return false;
    return true;
}

int32_t HostStride(int32_t width, int32_t bitsPerPixel) {
    const int64_t bits = bitsPerPixel == 1 || bitsPerPixel == 8 || bitsPerPixel == 24 ? bitsPerPixel : 32;
    // Rounds up to whole 32-bit words: 10 pixels at 1 bit take 4 bytes, 5 pixels at 24 bits take
    // 16.
    return static_cast<int32_t>((int64_t{width} * bits + 31) / 32 * 4);
}

void PickPageSize(ByteReader& in, int32_t& width, int32_t& height) {
    width = 1 + in.U16() % 2480;
    height = 1 + in.U16() % 3508;
    // Only the height gives way: 2480 x 3508 becomes 2480 x 604.
    if (int64_t{width} * height > kMaxPagePixels) height = static_cast<int32_t>(kMaxPagePixels / width);
}

namespace {

// A page of the fixtures' kind: ruling lines, dashes, slants and text from the input.
fixtures::Page DrawnForm(ByteReader& in, int32_t width, int32_t height) {
    fixtures::Page page(width, height);
    const int32_t shapes = in.U8() % 24;
    for (int32_t k = 0; k < shapes; ++k) {
        const uint8_t kind = in.U8();
        // Coordinates run from -4 to 3 past the width or height, so shapes can cross the page's
        // edges.
        const int32_t a = in.U16() % (width + 8) - 4;
        const int32_t b = in.U16() % (height + 8) - 4;
        const int32_t c = in.U16() % (width + 8) - 4;
        const int32_t d = in.U16() % (height + 8) - 4;
        const int32_t w = 1 + in.U8() % 16;
        // Each shape has used 10 bytes by now, whatever its kind; a text row reads one more.
        switch (kind % 6) {
            case 0: fixtures::HLine(page, std::min(a, c), std::max(a, c), b, w); break;
            case 1: fixtures::VLine(page, a, std::min(b, d), std::max(b, d), w); break;
            case 2: fixtures::Segment(page, a, b, c, d, w, fixtures::kLineInk); break;
            case 3: fixtures::DashedHLine(page, std::min(a, c), std::max(a, c), b, w, 1 + (kind >> 3) % 40, 1 + w); break;
            case 4: fixtures::TextRow(page, a, b, 1 + w, 8 + (kind >> 3) % 40, in.U8()); break;
            default: page.FillRect(a, b, c, d, fixtures::kTextInk); break;
        }
    }
    return page;
}

// Independent pixels black with probability density/255, from a seeded generator.
fixtures::Page Noise(ByteReader& in, int32_t width, int32_t height) {
    fixtures::Page page(width, height);
    const uint32_t density = in.U8();
    // The xor touches only the low 16 bits, so the state never starts at 0, where xorshift would
    // stay stuck and blacken the page at any density above 0.
    uint32_t state = 2463534242u ^ in.U16();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            if ((state & 0xFF) < density) page.Set(x, y, fixtures::kTextInk);
        }
    return page;
}

void CopyRaster(const CRasterImage& img, HostRows& rows) {
    // The smaller height and stride win, so guards are not written and rows beyond the image keep
    // their fill.
    const int32_t n = std::min(img.height, rows.Count());
    const size_t bytes = static_cast<size_t>(std::min(img.stride, rows.Stride()));
    for (int32_t y = 0; y < n; ++y) std::memcpy(rows.Row(y), img.rows[y], bytes);
}

}  // namespace

void DrawHostPage(ByteReader& in, int32_t width, int32_t height, int32_t bitsPerPixel, HostRows& rows) {
    const uint8_t kind = in.U8() % 5;
    if (kind == 0) return;  // as filled
    if (kind == 4) {
        // Raw input bytes, repeated over the page.
        const std::string raw = in.Bytes(in.U16());
        // An empty string would make the modulo below divide by zero.
        if (raw.empty()) return;
        size_t k = 0;
        for (int32_t y = 0; y < rows.Count(); ++y)
            for (int32_t x = 0; x < rows.Stride(); ++x) rows.Row(y)[x] = static_cast<uint8_t>(raw[k++ % raw.size()]);
        return;
    }
    fixtures::Page page = kind == 1 ? Noise(in, width, height) : DrawnForm(in, width, height);
    if (kind == 3) {
        fixtures::Page noise = Noise(in, width, height);
        for (size_t k = 0; k < page.label.size(); ++k) page.label[k] |= noise.label[k];
    }
    // Other depths are drawn as 8 bits, which fits the 32-bit room HostStride gives them.
    const int32_t depth = bitsPerPixel == 1 || bitsPerPixel == 8 || bitsPerPixel == 24 ? bitsPerPixel : 8;
    const int32_t ink = in.U8();
    // Ink is at most 159 and paper at least 192, so ink stays darker.
    const int32_t paper = 255 - in.U8() / 4;
    CopyRaster(fixtures::ToRaster(page, depth, ink % 160, paper, in.U8() % 40, in.U8()), rows);
}

}  // namespace fuzz
