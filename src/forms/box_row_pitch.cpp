// Strokes inside a row of character boxes. The sides of a row of boxes stand
// between the same two horizontal lines at one pitch; a straight pen stroke
// written in a box from its top to its bottom (the stems of H, N, 1) ends on the
// same two lines, but off the pitch of the sides.
#include "forms/box_row_pitch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "forms/box_pitch_walk.h"
#include "forms/horizontal_at.h"

namespace {

// A row of boxes has at least this many sides between the same two lines.
constexpr size_t kMinSides = 4;
// A side lies on the pitch within this share of it (or 2 pixels).
constexpr double kOnPitch = 0.18;
// The pitch holds when at least this share of the row's lines lie on it.
constexpr double kMinOnPitch = 0.6;

struct RowSide {
    int32_t top;
    int32_t bottom;
    double x;
    int32_t line;
};

// The lines of one row (sorted by x) that lie off the row's pitch; none when the
// row shows no pitch that most of its lines keep. The lines on it go to `on`.
// With `followDrift` the lines the pitch followed from side to side takes
// (WalkPitch) are on it too.
std::vector<int32_t> OffPitch(const std::vector<RowSide>& row, std::vector<int32_t>& on, bool followDrift) {
    if (row.size() < kMinSides) return {};
    std::vector<double> gaps;
    for (size_t k = 1; k < row.size(); ++k) gaps.push_back(row[k].x - row[k - 1].x);
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
    const double pitch = gaps[gaps.size() / 2];
    if (pitch <= 0.0) return {};
    const double tol = std::max(2.0, kOnPitch * pitch);
    auto onGrid = [&](double x, double ref) {
        const double f = (x - ref) / pitch;
        return std::fabs(f - std::round(f)) * pitch <= tol;
    };
    size_t best = 0;
    double bestRef = 0.0;
    for (const RowSide& r : row) {
        const size_t n = static_cast<size_t>(
            std::count_if(row.begin(), row.end(), [&](const RowSide& o) { return onGrid(o.x, r.x); }));
        if (n > best) {
            best = n;
            bestRef = r.x;
        }
    }
    if (static_cast<double>(best) < kMinOnPitch * static_cast<double>(row.size())) return {};
    std::vector<int32_t> off;
    if (followDrift) {
        std::vector<double> xs;
        for (const RowSide& r : row) xs.push_back(r.x);
        const std::vector<uint8_t> walked = WalkPitch(xs, bestRef, pitch, tol);
        for (size_t k = 0; k < row.size(); ++k)
            (walked[k] != 0 || onGrid(row[k].x, bestRef) ? on : off).push_back(row[k].line);
        return off;
    }
    for (const RowSide& r : row) {
        if (!onGrid(r.x, bestRef)) off.push_back(r.line);
        else on.push_back(r.line);
    }
    return off;
}

}  // namespace

void DropOffPitchBoxStrokes(FormPage& f, int32_t span) {
    CDirLine& horizontal = f.horizontal;
    CDirLine& vertical = f.vertical;
    std::vector<RowSide> sides;
    for (int32_t k = 0; k < vertical.lineCount; ++k) {
        const FrameLine& v = vertical.lines[static_cast<size_t>(k)];
        if (std::abs(v.y2 - v.y1) >= span) continue;
        const int32_t a = HorizontalAt(horizontal, v.x1, v.y1, v.width);
        const int32_t b = HorizontalAt(horizontal, v.x2, v.y2, v.width);
        if (a < 0 || b < 0 || a == b) continue;
        sides.push_back({std::min(a, b), std::max(a, b), 0.5 * (v.x1 + v.x2), k});
    }
    std::sort(sides.begin(), sides.end(), [](const RowSide& p, const RowSide& q) {
        return p.top != q.top ? p.top < q.top : (p.bottom != q.bottom ? p.bottom < q.bottom : p.x < q.x);
    });
    std::vector<int32_t> drop, on;
    for (size_t i = 0; i < sides.size();) {
        size_t j = i;
        while (j < sides.size() && sides[j].top == sides[i].top && sides[j].bottom == sides[i].bottom) ++j;
        const std::vector<RowSide> row(sides.begin() + static_cast<std::ptrdiff_t>(i),
                                       sides.begin() + static_cast<std::ptrdiff_t>(j));
        for (int32_t line : OffPitch(row, on, f.ocr.boxPitchDrift != 0)) drop.push_back(line);
        i = j;
    }
    // The sides on their row's pitch are tagged by candidate, which stays when
    // lines are removed or added.
    for (int32_t line : on)
        if (LineTag* t = f.tags.At(vertical.direction, vertical.lines[static_cast<size_t>(line)].candidate))
            t->boxRowSide = 1;
    std::sort(drop.begin(), drop.end());
    for (auto it = drop.rbegin(); it != drop.rend(); ++it) vertical.RemoveLine(*it);
}
