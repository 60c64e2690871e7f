// Box averaging over the black pixels only: a page is mostly white, so the cost
// follows the ink, and the box of a pixel is found by arithmetic, with no table
// as wide as the page.
#include "pipeline/thumbnail.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pipeline/overlay.h"

namespace quillet {
namespace {

// A box a quarter black shows as full ink: strokes a few pixels wide in a box
// ten or more pixels across would otherwise fade to a light gray.
constexpr double kInkGain = 4.0;
constexpr int32_t kLevelStep = 17;
// Ink of the before picture, light enough for the coloured lines to stand out.
constexpr uint8_t kOverlayInk = 85;
constexpr uint8_t kCleanInk = 0;

// The first source index of box `box` when `count` indices go into `boxes` boxes.
int64_t FirstOfBox(int64_t box, int64_t count, int64_t boxes) { return (box * count + boxes - 1) / boxes; }

uint8_t Level(double black, uint8_t ink) {
    const double dark = std::min(1.0, black * kInkGain);
    const double v = 255.0 - dark * (255.0 - ink);
    const int32_t level = static_cast<int32_t>(v / kLevelStep + 0.5) * kLevelStep;
    return static_cast<uint8_t>(std::max<int32_t>(ink - ink % kLevelStep, std::min(255, level)));
}

// Adds the black pixels of one source row to the counts of the boxes' columns.
void CountRow(const uint8_t* row, int64_t width, int64_t boxes, std::vector<uint32_t>& counts) {
    const int64_t bytes = (width + 7) / 8;
    for (int64_t b = 0; b < bytes; ++b) {
        const uint8_t v = row[b];
        if (v == 0) continue;
        for (int32_t bit = 0; bit < 8; ++bit) {
            const int64_t x = b * 8 + bit;
            if (x >= width) break;
            if ((v >> (7 - bit)) & 1) ++counts[static_cast<size_t>(x * boxes / width)];
        }
    }
}

bool ToColour(const PageImage& gray, PageImage& out) {
    if (!out.Allocate(gray.width, gray.height, 24, gray.dpi)) return false;
    for (int32_t y = 0; y < gray.height; ++y) {
        const uint8_t* src = gray.Row(y);
        uint8_t* dst = out.Row(y);
        for (int32_t x = 0; x < gray.width; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = src[x];
    }
    return true;
}

}  // namespace

void ThumbnailSize(int32_t width, int32_t height, int32_t maxWidth, int32_t& outWidth, int32_t& outHeight) {
    const double w = std::max(1, width), h = std::max(1, height), m = std::max(1, maxWidth);
    const double scale = std::min({1.0, m / w, 4.0 * m / h});
    outWidth = std::max(1, static_cast<int32_t>(w * scale + 0.5));
    outHeight = std::max(1, static_cast<int32_t>(h * scale + 0.5));
}

bool ShrinkToGray(const PageImage& page, int32_t width, int32_t height, uint8_t inkLevel, PageImage& out) {
    if (page.bitsPerPixel != 1 || page.Empty() || width <= 0 || height <= 0 || width > page.width ||
        height > page.height)
        return false;
    if (!out.Allocate(width, height, 8, page.dpi)) return false;
    std::vector<uint32_t> counts;
    try {
        counts.assign(static_cast<size_t>(width), 0);
    } catch (...) {
        out = PageImage();
        return false;
    }
    const int64_t pw = page.width, ph = page.height;
    for (int32_t ty = 0; ty < height; ++ty) {
        const int64_t y0 = FirstOfBox(ty, ph, height), y1 = FirstOfBox(ty + 1, ph, height);
        std::fill(counts.begin(), counts.end(), 0);
        for (int64_t y = y0; y < y1; ++y) CountRow(page.Row(static_cast<int32_t>(y)), pw, width, counts);
        uint8_t* dst = out.Row(ty);
        for (int32_t tx = 0; tx < width; ++tx) {
            const int64_t area = (FirstOfBox(tx + 1, pw, width) - FirstOfBox(tx, pw, width)) * (y1 - y0);
            dst[tx] = Level(area > 0 ? static_cast<double>(counts[static_cast<size_t>(tx)]) / static_cast<double>(area)
                                     : 0.0,
                            inkLevel);
        }
    }
    return true;
}

bool FewerColours(const PageImage& picture, PageImage& out) {
    const int32_t bpp = picture.bitsPerPixel;
    if ((bpp != 8 && bpp != 24) || picture.Empty() || !out.Allocate(picture.width, picture.height, bpp, picture.dpi))
        return false;
    // Gray darker than the middle of its picture's range is ink.
    constexpr uint8_t kCleanMiddle = (255 + kCleanInk) / 2, kOverlayMiddle = (255 + kOverlayInk) / 2;
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* src = picture.Row(y);
        uint8_t* dst = out.Row(y);
        for (int32_t x = 0; x < picture.width; ++x) {
            if (bpp == 8) {
                dst[x] = src[x] < kCleanMiddle ? kCleanInk : 255;
                continue;
            }
            const uint8_t* p = src + 3 * x;
            uint8_t* q = dst + 3 * x;
            const bool gray = p[0] == p[1] && p[1] == p[2];
            for (int32_t c = 0; c < 3; ++c) q[c] = !gray ? p[c] : p[0] < kOverlayMiddle ? kOverlayInk : 255;
        }
    }
    return true;
}

void MakeThumbnails(PageReport& rep, int32_t maxWidth) {
    const PageResult& r = rep.result;
    if (!r.binarized.Empty()) {
        int32_t w = 0, h = 0;
        ThumbnailSize(r.binarized.width, r.binarized.height, maxWidth, w, h);
        PageImage gray;
        if (ShrinkToGray(r.binarized, w, h, kOverlayInk, gray) && ToColour(gray, rep.thumbBefore)) {
            DrawLines(rep.thumbBefore, r.horizontal, r.vertical, static_cast<double>(w) / r.binarized.width,
                      static_cast<double>(h) / r.binarized.height, 1);
        }
    }
    if (!r.cleaned.Empty()) {
        int32_t w = 0, h = 0;
        ThumbnailSize(r.cleaned.width, r.cleaned.height, maxWidth, w, h);
        if (!ShrinkToGray(r.cleaned, w, h, kCleanInk, rep.thumbAfter)) rep.thumbAfter = PageImage();
    }
}

std::function<void(PageReport&)> ThumbnailMaker(int32_t maxWidth) {
    if (maxWidth <= 0) return nullptr;
    return [maxWidth](PageReport& rep) { MakeThumbnails(rep, maxWidth); };
}

}  // namespace quillet
