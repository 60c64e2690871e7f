// JSON and overlay output of detected lines.
#include "line_report.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Sets one 24-bit pixel (bytes blue, green, red); outside the page is ignored.
void Plot(CRasterImage& img, int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r) {
    // DrawSegment depends on this test: a thick horizontal line on row 0 also plots row -1, which
    // would index outside rows.
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    uint8_t* p = img.rows[y] + 3 * static_cast<size_t>(x);
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

// Draws a segment three pixels thick.
void DrawSegment(CRasterImage& img, const FrameLine& l, uint8_t b, uint8_t g, uint8_t r) {
    const int32_t dx = l.x2 - l.x1, dy = l.y2 - l.y1;
    // The longer axis sets the step count, so neither coordinate moves more than one pixel per
    // step and the line has no gaps. From (10,5) to (14,7) there are 4 steps, with y rounding to
    // 5, 6, 6, 7, 7.
    const int32_t steps = std::max(std::abs(dx), std::abs(dy));
    for (int32_t i = 0; i <= steps; ++i) {
        // Coinciding ends give zero steps; the loop then runs once, and f must not divide by zero.
        const double f = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
        const int32_t x = static_cast<int32_t>(std::lround(l.x1 + f * dx));
        const int32_t y = static_cast<int32_t>(std::lround(l.y1 + f * dy));
        for (int32_t k = -1; k <= 1; ++k) {
            if (std::abs(dx) >= std::abs(dy)) Plot(img, x, y + k, b, g, r);
            else Plot(img, x + k, y, b, g, r);
        }
    }
}

}  // namespace

nlohmann::json LinesToJson(const CDirLine& extractor) {
    // Starting from array() makes an extractor without lines yield [] and not null.
    nlohmann::json arr = nlohmann::json::array();
    for (int32_t i = 0; i < extractor.lineCount; ++i) {
        const FrameLine& l = extractor.lines[i];
        arr.push_back({{"x1", l.x1}, {"y1", l.y1}, {"x2", l.x2}, {"y2", l.y2},
                       {"angle", l.angle}, {"width", l.width}, {"quality", l.quality}});
    }
    return arr;
}

bool DrawOverlay(const CImageData& page, const CDirLine& horizontal, const CDirLine& vertical, CRasterImage& out) {
    if (!page.HasPixels() || page.bitCount != 1) return false;
    if (out.Create(page.width, page.height, 24, page.xResolution) == 0) return false;
    for (int32_t y = 0; y < page.height; ++y) {
        const uint8_t* src = page.rows[y];
        uint8_t* dst = out.rows[y];
        // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted right by
        // 5.
        for (int32_t x = 0; x < page.width; ++x) {
            // Ink stays dark gray so the coloured lines stand out on it.
            const uint8_t v = ((src[x >> 3] >> (7 - (x & 7))) & 1) ? 90 : 255;
            dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = v;
        }
    }
    for (int32_t i = 0; i < horizontal.lineCount; ++i) DrawSegment(out, horizontal.lines[i], 0, 0, 230);
    // Drawn last, so vertical lines cover horizontal ones where they cross.
    for (int32_t i = 0; i < vertical.lineCount; ++i) DrawSegment(out, vertical.lines[i], 230, 60, 0);
    return true;
}
