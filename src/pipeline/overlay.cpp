// Lines are drawn point by point along their longer axis, thickened across it.
#include "pipeline/overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillet {
namespace {

struct Colour {
    uint8_t b, g, r;
};

// Sets one 24-bit pixel; outside the page is ignored.
void Plot(PageImage& img, int32_t x, int32_t y, Colour c) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    uint8_t* p = img.Row(y) + 3 * static_cast<size_t>(x);
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}

void DrawSegment(PageImage& img, const Line& l, Colour c, int32_t half) {
    const int64_t dx = static_cast<int64_t>(l.x2) - l.x1, dy = static_cast<int64_t>(l.y2) - l.y1;
    // A line is never longer than the page; anything else is not drawn.
    const int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
    if (steps > 2 * static_cast<int64_t>(std::max(img.width, img.height))) return;
    for (int64_t i = 0; i <= steps; ++i) {
        const double f = steps == 0 ? 0.0 : static_cast<double>(i) / static_cast<double>(steps);
        const auto x = static_cast<int32_t>(std::lround(l.x1 + f * static_cast<double>(dx)));
        const auto y = static_cast<int32_t>(std::lround(l.y1 + f * static_cast<double>(dy)));
        for (int32_t k = -half; k <= half; ++k) {
            if (std::llabs(dx) >= std::llabs(dy)) Plot(img, x, y + k, c);
            else Plot(img, x + k, y, c);
        }
    }
}

// A page coordinate in the picture; far-off values stay far off without overflow.
int32_t Scaled(int32_t v, double scale) {
    return static_cast<int32_t>(std::lround(std::max(-1e9, std::min(1e9, v * scale))));
}

Line ScaledLine(const Line& l, double scaleX, double scaleY) {
    Line s = l;
    s.x1 = Scaled(l.x1, scaleX);
    s.y1 = Scaled(l.y1, scaleY);
    s.x2 = Scaled(l.x2, scaleX);
    s.y2 = Scaled(l.y2, scaleY);
    return s;
}

}  // namespace

void DrawLines(PageImage& picture, const std::vector<Line>& horizontal, const std::vector<Line>& vertical,
               double scaleX, double scaleY, int32_t thickness) {
    const int32_t half = std::max(0, thickness / 2);
    for (const Line& l : horizontal) DrawSegment(picture, ScaledLine(l, scaleX, scaleY), Colour{0, 0, 230}, half);
    for (const Line& l : vertical) DrawSegment(picture, ScaledLine(l, scaleX, scaleY), Colour{230, 60, 0}, half);
}

bool DrawOverlay(const PageImage& page, const std::vector<Line>& horizontal, const std::vector<Line>& vertical,
                 PageImage& out) {
    if (page.bitsPerPixel != 1 || page.Empty()) return false;
    if (!out.Allocate(page.width, page.height, 24, page.dpi)) return false;
    for (int32_t y = 0; y < page.height; ++y) {
        const uint8_t* src = page.Row(y);
        uint8_t* dst = out.Row(y);
        for (int32_t x = 0; x < page.width; ++x) {
            // Ink stays dark gray so the coloured lines stand out on it.
            const uint8_t v = ((src[x >> 3] >> (7 - (x & 7))) & 1) ? 90 : 255;
            dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = v;
        }
    }
    DrawLines(out, horizontal, vertical, 1.0, 1.0, 3);
    return true;
}

}  // namespace quillet
