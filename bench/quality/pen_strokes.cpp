// Pen shapes are polylines in a unit box, jittered, slanted and smoothed by the
// builder's spline pen, so that no two letters are the same.
#include "pen_strokes.h"

#include <utility>
#include <vector>

namespace quality {

namespace {

using Points = std::vector<std::pair<double, double>>;

// Cursive letter shapes: x across the letter (0..1 of its width), y up from the
// baseline in x-heights. Each starts near the baseline on the left and ends near
// it on the right, so letters join.
const std::vector<Points>& CursiveShapes() {
    static const std::vector<Points> shapes = {
        {{0, 0.2}, {0.55, 0.55}, {0.35, 1.0}, {0.05, 0.55}, {0.35, 0.02}, {0.95, 0.25}},                // e
        {{0, 0.1}, {0.3, 0.9}, {0.5, 2.0}, {0.25, 1.9}, {0.25, 0.8}, {0.45, 0.0}, {0.95, 0.2}},         // l
        {{0, 0.2}, {0.7, 0.95}, {0.25, 0.95}, {0.05, 0.45}, {0.35, 0.02}, {0.7, 0.5}, {0.7, 0.95},
         {0.65, -0.5}, {0.4, -0.85}, {0.15, -0.6}, {0.5, -0.15}, {0.95, 0.15}},                          // g
        {{0, 0.05}, {0.15, 0.95}, {0.3, 0.4}, {0.5, 1.0}, {0.65, 0.5}, {0.7, 0.02}, {0.95, 0.2}},       // n
        {{0, 0.2}, {0.7, 0.95}, {0.25, 0.95}, {0.05, 0.45}, {0.35, 0.02}, {0.7, 0.5}, {0.72, 1.9},
         {0.7, 0.1}, {0.95, 0.2}},                                                                      // d
        {{0, 0.1}, {0.2, 0.95}, {0.2, 0.1}, {0.45, 0.0}, {0.7, 0.95}, {0.72, -0.8}, {0.5, -0.7},
         {0.75, 0.0}, {0.95, 0.2}},                                                                     // y
        {{0, 0.1}, {0.35, 0.95}, {0.3, 0.0}, {0.55, 0.1}, {0.95, 0.3}},                                 // i
        {{0, 0.3}, {0.5, 1.0}, {0.8, 0.8}, {0.3, 0.5}, {0.8, 0.2}, {0.4, 0.0}, {0.95, 0.2}},            // s
        {{0, 0.2}, {0.3, 0.6}, {0.4, 1.8}, {0.35, 0.05}, {0.7, 0.1}, {0.95, 0.3}},                      // t
        {{0, 0.05}, {0.2, 0.95}, {0.1, -0.8}, {0.25, 0.6}, {0.6, 0.95}, {0.7, 0.4}, {0.35, 0.1}, {0.95, 0.2}},  // p
    };
    return shapes;
}

// Block shapes in a unit box, y down; each inner vector is one pen stroke.
const std::vector<std::vector<Points>>& BlockShapes() {
    static const std::vector<std::vector<Points>> shapes = {
        {{{0.35, 0.2}, {0.55, 0.0}, {0.55, 1.0}}},                                                       // 1
        {{{0.1, 0.05}, {0.9, 0.05}, {0.4, 1.0}}},                                                        // 7
        {{{0.5, 0.0}, {0.1, 0.3}, {0.15, 0.8}, {0.5, 1.0}, {0.88, 0.75}, {0.9, 0.25}, {0.5, 0.0}}},      // 0
        {{{0.7, 1.0}, {0.7, 0.0}, {0.05, 0.7}, {0.95, 0.7}}},                                            // 4
        {{{0.05, 1.0}, {0.5, 0.0}, {0.95, 1.0}}, {{0.25, 0.6}, {0.75, 0.6}}},                            // A
        {{{0.9, 0.0}, {0.15, 0.0}, {0.15, 1.0}, {0.9, 1.0}}, {{0.15, 0.5}, {0.7, 0.5}}},                 // E
        {{{0.2, 0.0}, {0.2, 1.0}, {0.9, 1.0}}},                                                          // L
        {{{0.05, 0.05}, {0.95, 0.05}}, {{0.5, 0.05}, {0.5, 1.0}}},                                       // T
        {{{0.15, 0.0}, {0.15, 1.0}}, {{0.85, 0.0}, {0.85, 1.0}}, {{0.15, 0.5}, {0.85, 0.5}}},            // H
        {{{0.85, 0.1}, {0.4, 0.0}, {0.15, 0.25}, {0.5, 0.5}, {0.85, 0.75}, {0.55, 1.0}, {0.1, 0.9}}},    // S
        {{{0.1, 0.2}, {0.5, 0.0}, {0.85, 0.25}, {0.1, 1.0}, {0.9, 1.0}}},                                // 2
        {{{0.1, 0.0}, {0.8, 0.05}, {0.4, 0.45}, {0.85, 0.7}, {0.5, 1.0}, {0.1, 0.9}}},                   // 3
        {{{0.15, 1.0}, {0.15, 0.0}, {0.85, 1.0}, {0.85, 0.0}}},                                          // N
        {{{0.5, 0.5}, {0.15, 0.25}, {0.5, 0.0}, {0.85, 0.25}, {0.5, 0.5}, {0.1, 0.75}, {0.5, 1.0}, {0.9, 0.75}, {0.5, 0.5}}},  // 8
    };
    return shapes;
}

}  // namespace

double CursiveWord(CPageBuilder& b, Rng& rng, double x, double baseline, double xh, int32_t letters, double pen) {
    const std::vector<Points>& shapes = CursiveShapes();
    const double slant = rng.Between(0.1, 0.35);
    Points path;
    for (int32_t i = 0; i < letters; ++i) {
        const Points& shape = shapes[rng.Next() % shapes.size()];
        const double w = xh * rng.Between(0.75, 1.1);
        for (const auto& [ux, uy] : shape) {
            const double y = (uy + rng.Between(-0.06, 0.06)) * xh;
            path.emplace_back(x + (ux + rng.Between(-0.05, 0.05)) * w + slant * y, baseline - y);
        }
        x += w;
    }
    b.Pen(path, pen);
    return x;
}

void BlockChar(CPageBuilder& b, Rng& rng, double x0, double y0, double x1, double y1, double pen, double spill) {
    const auto& shapes = BlockShapes();
    const auto& shape = shapes[rng.Next() % shapes.size()];
    const double w = x1 - x0, h = y1 - y0;
    const double mx = -spill * w, my = -spill * h;
    const double slant = rng.Between(-0.08, 0.15);
    for (const Points& stroke : shape) {
        Points path;
        for (const auto& [ux, uy] : stroke) {
            const double jx = ux + rng.Between(-0.05, 0.05), jy = uy + rng.Between(-0.05, 0.05);
            path.emplace_back(x0 + mx + jx * (w - 2 * mx) + slant * (1 - jy) * w, y0 + my + jy * (h - 2 * my));
        }
        // Straight block strokes stay straight: the spline passes through every corner.
        for (size_t i = 0; i + 1 < path.size(); ++i) b.Pen({path[i], path[i + 1]}, pen);
    }
}

}  // namespace quality
