// Each scan pixel is taken from the drawing point that the inverse transform
// gives (nearest neighbour), so the truth transform is exact to the pixel grid.
#include "scan_page.h"

#include <cmath>


namespace identify {

namespace {

double Zoom(const ScanSetting& s) { return s.scale * static_cast<double>(s.dpi) / 300.0; }

void ScanSize(const ScanSetting& s, int32_t w, int32_t h, int32_t& sw, int32_t& sh) {
    sw = static_cast<int32_t>(std::lround(w * static_cast<double>(s.dpi) / 300.0));
    sh = static_cast<int32_t>(std::lround(h * static_cast<double>(s.dpi) / 300.0));
}

}  // namespace

void DrawingToScan(const ScanSetting& s, int32_t drawingWidth, int32_t drawingHeight, double x, double y, double& outX,
                   double& outY) {
    int32_t sw = 0, sh = 0;
    ScanSize(s, drawingWidth, drawingHeight, sw, sh);
    const double k = Zoom(s), c = std::cos(s.skew), sn = std::sin(s.skew);
    const double dx = x - (drawingWidth - 1) / 2.0, dy = y - (drawingHeight - 1) / 2.0;
    outX = (sw - 1) / 2.0 + k * (c * dx - sn * dy) + s.shiftX;
    outY = (sh - 1) / 2.0 + k * (sn * dx + c * dy) + s.shiftY;
}

quillet::PageImage ScanPage(const fixtures::Page& drawing, const ScanSetting& s) {
    quillet::PageImage page;
    int32_t sw = 0, sh = 0;
    ScanSize(s, drawing.width, drawing.height, sw, sh);
    if (!page.Allocate(sw, sh, 8, s.dpi)) return page;
    const double k = Zoom(s), c = std::cos(s.skew), sn = std::sin(s.skew);
    const double cx = (drawing.width - 1) / 2.0, cy = (drawing.height - 1) / 2.0;
    uint32_t jitter = s.seed * 2246822519u + 1u;
    for (int32_t y = 0; y < sh; ++y) {
        uint8_t* row = page.Row(y);
        const double py = y - (sh - 1) / 2.0 - s.shiftY;
        for (int32_t x = 0; x < sw; ++x) {
            const double px = x - (sw - 1) / 2.0 - s.shiftX;
            // Inverse turn and zoom: drawing = R(-skew) (scan - centre) / k + centre.
            const double dx = (c * px + sn * py) / k + cx, dy = (-sn * px + c * py) / k + cy;
            const int32_t ix = static_cast<int32_t>(std::lround(dx)), iy = static_cast<int32_t>(std::lround(dy));
            const bool ink = ix >= 0 && iy >= 0 && ix < drawing.width && iy < drawing.height &&
                             drawing.label[static_cast<size_t>(iy) * static_cast<size_t>(drawing.width) +
                                           static_cast<size_t>(ix)] != fixtures::kWhite;
            jitter ^= jitter << 13;
            jitter ^= jitter >> 17;
            jitter ^= jitter << 5;
            const int32_t n = static_cast<int32_t>(jitter % static_cast<uint32_t>(2 * s.noise + 1)) - s.noise;
            int32_t v = (ink ? 35 : 225) + n;
            if (((jitter >> 11) % 1000000u) < static_cast<uint32_t>(s.specksPerMillion)) v = 40;
            row[x] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
    return page;
}

}  // namespace identify
