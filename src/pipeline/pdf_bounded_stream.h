// Decoded PDF streams under a size bound: qpdf decodes the general filters (Flate,
// LZW, ASCII, run length) into a buffer that stops the decoder as soon as the
// bound is passed, so that a small stream that inflates to gigabytes costs no
// more than the bound in memory or time.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillet {

enum class BoundedRead { kDone, kCut, kFailed };

// Decodes `stream` into `out`, keeping at most `limit` bytes. Returns kDone when
// the whole stream fit; kCut when it is longer (out holds its first `limit`
// bytes); kFailed when the stream cannot be decoded (a damaged stream, or a filter
// beyond the general ones). Throws what qpdf throws for an unreadable file.
BoundedRead ReadStreamBounded(QPDFObjectHandle stream, size_t limit, std::vector<uint8_t>& out);

}  // namespace quillet
