// A page as a host hands it over: one separate buffer per row, each followed by
// guard bytes, so that a write past a row's stride is seen; and the drawing of
// the page's content from the fuzz input.
#pragma once

#include <cstdint>
#include <vector>

#include "fuzz_support.h"

namespace fuzz {

constexpr int32_t kGuardBytes = 16;
constexpr uint8_t kGuardByte = 0xA5;
// The largest page the targets draw, in pixels.
constexpr int64_t kMaxPagePixels = 1500000;

class HostRows {
public:
    // `count` rows of `stride` bytes each, filled with `fill`, guards after each.
    HostRows(int32_t count, int32_t stride, uint8_t fill);
    uint8_t** Pointers() { return pointers_.data(); }
    uint8_t* Row(int32_t i) { return buffers_[static_cast<size_t>(i)].data(); }
    int32_t Count() const { return static_cast<int32_t>(buffers_.size()); }
    int32_t Stride() const { return stride_; }
    // Replaces pointer i with null (a host's broken row table).
    void DropRow(int32_t i) { pointers_[static_cast<size_t>(i)] = nullptr; }
    // True when every guard byte still holds its value.
    bool GuardsIntact() const;
    // True when row i, guards included, equals the same row of `other`.
    bool RowEquals(const HostRows& other, int32_t i) const {
        return buffers_[static_cast<size_t>(i)] == other.buffers_[static_cast<size_t>(i)];
    }

private:
    int32_t stride_;
    std::vector<std::vector<uint8_t>> buffers_;
    std::vector<uint8_t*> pointers_;
};

// Bytes per row of a host page: padded to 4 bytes; depths the library refuses get
// the room of 32 bits per pixel so that a wrong read stays inside the buffer.
int32_t HostStride(int32_t width, int32_t bitsPerPixel);

// Draws the content of a width x height page of `bitsPerPixel` (1, 8 or 24) into
// `rows` from the input: blank, noise of a picked density, a drawn form of picked
// lines and text, or raw input bytes.
void DrawHostPage(ByteReader& in, int32_t width, int32_t height, int32_t bitsPerPixel, HostRows& rows);

// Picks a page size from the input; at most kMaxPagePixels pixels.
void PickPageSize(ByteReader& in, int32_t& width, int32_t& height);

}  // namespace fuzz
