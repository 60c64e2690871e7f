// Channels are built as floats, one plane each (one for gray and black-and-white
// pages, three for colour), degraded plane by plane, then packed into the image.
#include "heldout_scan.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "heldout_pen.h"

namespace quality {

namespace {

constexpr double kPi = 3.1415926535;

// The luminance quantisation table of the JPEG standard's example, row by row.
constexpr int32_t kJpegTable[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

using Plane = std::vector<float>;

// 8 x 8 blocks through the DCT, quantised with the table scaled for `quality`, and back.
void CompressPlane(Plane& p, int32_t w, int32_t h, int32_t quality) {
    const int32_t q = std::clamp(quality, 1, 100);
    const int32_t scale = q < 50 ? 5000 / q : 200 - 2 * q;
    double table[64], basis[8][8];
    for (int32_t i = 0; i < 64; ++i) table[i] = std::max(1, (kJpegTable[i] * scale + 50) / 100);
    for (int32_t u = 0; u < 8; ++u)
        for (int32_t x = 0; x < 8; ++x) basis[u][x] = (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * kPi / 16);
    for (int32_t by = 0; by + 8 <= h; by += 8) {
        for (int32_t bx = 0; bx + 8 <= w; bx += 8) {
            double block[8][8], tmp[8][8], coef[8][8];
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x) block[y][x] = p[static_cast<size_t>(by + y) * w + bx + x] - 128.0;
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t u = 0; u < 8; ++u) {
                    double s = 0;
                    for (int32_t x = 0; x < 8; ++x) s += basis[u][x] * block[y][x];
                    tmp[y][u] = s;
                }
            for (int32_t v = 0; v < 8; ++v)
                for (int32_t u = 0; u < 8; ++u) {
                    double s = 0;
                    for (int32_t y = 0; y < 8; ++y) s += basis[v][y] * tmp[y][u];
                    coef[v][u] = std::round(s / table[v * 8 + u]) * table[v * 8 + u];
                }
            for (int32_t v = 0; v < 8; ++v)
                for (int32_t x = 0; x < 8; ++x) {
                    double s = 0;
                    for (int32_t u = 0; u < 8; ++u) s += basis[u][x] * coef[v][u];
                    tmp[v][x] = s;
                }
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x) {
                    double s = 0;
                    for (int32_t v = 0; v < 8; ++v) s += basis[v][y] * tmp[v][x];
                    p[static_cast<size_t>(by + y) * w + bx + x] = static_cast<float>(s + 128.0);
                }
        }
    }
}

// Brightness factor of the lamp and the gutter shadow at a pixel.
double Light(const ScanLook& look, int32_t x, int32_t y, int32_t w, int32_t h) {
    const double fx = static_cast<double>(x) / w, fy = static_cast<double>(y) / h;
    const double sweep = 0.5 + 0.5 * std::cos(2 * kPi * (0.7 * fx + 0.3 * fy) + 1.0);
    const double gutter = std::exp(-fx * 18.0);
    return 1.0 - look.lamp * sweep - look.shadow * gutter;
}

}  // namespace

int32_t Luminance(const Rgb& c) { return (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000; }

double ThresholdLevel(const ScanLook& look) {
    int32_t darkest = 255;
    for (const Rgb& i : look.ink) darkest = std::min(darkest, Luminance(i));
    const int32_t paper = Luminance(look.paper);
    // Just lighter than the gray of the least covered mask pixel.
    return paper - (paper - darkest) * (kMaskLevel - 0.5) / 255.0;
}

CRasterImage ScanSheet(const CHeldoutSheet& sheet, const ScanLook& look) {
    CRasterImage img;
    const int32_t w = sheet.Width(), h = sheet.Height();
    if (img.Create(w, h, look.bits, sheet.Dpi()) == 0) return img;
    const bool colour = look.bits == 24;
    const int32_t planes = colour ? 3 : 1;
    std::vector<Plane> ch(planes, Plane(static_cast<size_t>(w) * h));
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            double c[3] = {static_cast<double>(look.paper.r), static_cast<double>(look.paper.g), static_cast<double>(look.paper.b)};
            for (int32_t k = 0; k < kInkCount; ++k) {
                const double a = sheet.CoverageAt(static_cast<Ink>(k), x, y) / 255.0;
                if (a == 0) continue;
                const Rgb& ink = look.ink[k];
                // Inks darken what lies under them: the lighter of the two never wins.
                c[0] = c[0] * (1 - a) + std::min(c[0], static_cast<double>(ink.r)) * a;
                c[1] = c[1] * (1 - a) + std::min(c[1], static_cast<double>(ink.g)) * a;
                c[2] = c[2] * (1 - a) + std::min(c[2], static_cast<double>(ink.b)) * a;
            }
            const double light = Light(look, x, y, w, h);
            const size_t i = static_cast<size_t>(y) * w + x;
            if (colour) {
                for (int32_t k = 0; k < 3; ++k) ch[k][i] = static_cast<float>(c[k] * light);
            } else {
                ch[0][i] = static_cast<float>((0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) * light);
            }
        }
    }
    CHeldoutRandom rng(look.seed ^ 0x2545f491u);
    if (look.noise > 0) {
        // Sensor noise is common to the channels for the most part, as it is in the luminance.
        for (size_t i = 0; i < ch[0].size(); ++i) {
            const double n = rng.Normal() * look.noise;
            for (int32_t k = 0; k < planes; ++k) ch[k][i] += static_cast<float>(n + (planes > 1 ? rng.Normal() * look.noise * 0.3 : 0));
        }
    }
    if (look.bits != 1 && look.jpegQuality > 0)
        for (Plane& p : ch) CompressPlane(p, w, h, look.jpegQuality);
    const int64_t pixels = static_cast<int64_t>(w) * h;
    const double threshold = ThresholdLevel(look);
    // Specks: small dark blots of one to three pixels; holes: white pixels where ink was.
    for (int64_t k = 0; k < look.specks * pixels / 1000000; ++k) {
        const int32_t x = rng.Int(0, w - 4), y = rng.Int(0, h - 4), s = rng.Int(1, 3);
        const float v = static_cast<float>(rng.Between(10, threshold * 0.8));
        for (int32_t dy = 0; dy < s; ++dy)
            for (int32_t dx = 0; dx < s; ++dx)
                if (dx + dy < s + 1)
                    for (Plane& p : ch) p[static_cast<size_t>(y + dy) * w + x + dx] = v;
    }
    for (int64_t k = 0; k < look.holes * pixels / 1000000; ++k) {
        const size_t i = static_cast<size_t>(rng.Int(0, h - 1)) * w + rng.Int(0, w - 1);
        for (Plane& p : ch) p[i] = static_cast<float>(look.paper.g);
    }
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = img.rows[y];
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (look.bits == 1) {
                if (ch[0][i] < threshold) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
            } else if (look.bits == 8) {
                row[x] = static_cast<uint8_t>(std::clamp(std::lround(ch[0][i]), 0L, 255L));
            } else {
                // Bytes blue, green, red.
                row[3 * x] = static_cast<uint8_t>(std::clamp(std::lround(ch[2][i]), 0L, 255L));
                row[3 * x + 1] = static_cast<uint8_t>(std::clamp(std::lround(ch[1][i]), 0L, 255L));
                row[3 * x + 2] = static_cast<uint8_t>(std::clamp(std::lround(ch[0][i]), 0L, 255L));
            }
        }
    }
    return img;
}

}  // namespace quality
