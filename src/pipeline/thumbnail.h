// Small pictures of a page for a batch report, made by the worker from the pages
// it holds, so that the report needs no full-size page kept or read back.
#pragma once

#include <cstdint>
#include <functional>

#include "quillet/batch.hpp"

namespace quillet {

// The size of a page's thumbnail: at most `maxWidth` wide and four times that
// high, never larger than the page, keeping its aspect (at least 1 x 1).
void ThumbnailSize(int32_t width, int32_t height, int32_t maxWidth, int32_t& outWidth, int32_t& outHeight);

// An 8-bit gray copy of the 1-bit `page` scaled to `width` x `height`: each pixel
// is the share of black in its box, darkened so that thin strokes stay visible,
// from white down to `inkLevel`, in steps of 17. Returns false for a page that is
// not 1-bit, a size of 0, or when memory runs out.
bool ShrinkToGray(const PageImage& page, int32_t width, int32_t height, uint8_t inkLevel, PageImage& out);

// A copy of a thumbnail in at most four colours, for a picture too busy to
// compress well (noise, halftone): gray turns black or white, ink of the
// before picture stays its gray, the line colours stay. Returns false when
// memory runs out or the picture is not 8 or 24 bits.
bool FewerColours(const PageImage& picture, PageImage& out);

// Sets the report's thumbnails from its result's pages: before from the
// black-and-white page with the found lines drawn one pixel wide, after from the
// cleaned page. A picture that cannot be made stays empty.
void MakeThumbnails(PageReport& rep, int32_t maxWidth);

// The hook that makes the thumbnails of every processed page; empty for a width of 0 or less.
std::function<void(PageReport&)> ThumbnailMaker(int32_t maxWidth);

}  // namespace quillet
