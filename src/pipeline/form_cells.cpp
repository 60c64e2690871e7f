// The skeleton of a form description: the page's lines turned into the template
// frame, the cells of the table they form (rectangles bounded by adjacent
// horizontal and vertical lines, with no other line across them), and a kind for
// each cell from its size and its neighbours.
#include <algorithm>
#include <cmath>
#include <vector>

#include "match/normalise.h"
#include "quillet/forms.hpp"

namespace quillet {
namespace {

// A line straight in the template frame: its position across, its extent along.
struct Segment {
    double pos;
    double from;
    double to;
};

struct Cell {
    double left, top, right, bottom;
};

// Distances for a page of `dpi`: a unit of one pixel at 300 dpi.
struct CellScale {
    double unit;
    double Px(double at300) const { return at300 * unit; }
};

std::vector<Segment> Turned(const std::vector<Line>& lines, const PageRotation& rotation, bool horizontal) {
    std::vector<Segment> out;
    out.reserve(lines.size());
    for (const Line& l : lines) {
        int32_t x1, y1, x2, y2;
        RotatePoint(rotation, l.x1, l.y1, x1, y1);
        RotatePoint(rotation, l.x2, l.y2, x2, y2);
        if (horizontal) {
            out.push_back({0.5 * (y1 + y2), static_cast<double>(std::min(x1, x2)), static_cast<double>(std::max(x1, x2))});
        } else {
            out.push_back({0.5 * (x1 + x2), static_cast<double>(std::min(y1, y2)), static_cast<double>(std::max(y1, y2))});
        }
    }
    std::sort(out.begin(), out.end(), [](const Segment& a, const Segment& b) { return a.pos < b.pos; });
    return out;
}

double Overlap(double a0, double a1, double b0, double b1) { return std::min(a1, b1) - std::max(a0, b0); }

// True when a line other than the four sides runs across the cell's inside.
bool Divided(const Cell& c, const std::vector<Segment>& h, const std::vector<Segment>& v, double tol) {
    for (const Segment& s : h) {
        if (s.pos > c.top + tol && s.pos < c.bottom - tol &&
            Overlap(s.from, s.to, c.left + tol, c.right - tol) > 0.5 * (c.right - c.left))
            return true;
    }
    for (const Segment& s : v) {
        if (s.pos > c.left + tol && s.pos < c.right - tol &&
            Overlap(s.from, s.to, c.top + tol, c.bottom - tol) > 0.5 * (c.bottom - c.top))
            return true;
    }
    return false;
}

std::vector<Cell> TableCells(const std::vector<Segment>& h, const std::vector<Segment>& v, const CellScale& scale) {
    const double tol = scale.Px(10.0);
    const double minSide = scale.Px(12.0);
    std::vector<Cell> cells;
    for (size_t i = 0; i < h.size(); ++i) {
        for (size_t j = i + 1; j < h.size(); ++j) {
            const Segment& top = h[i];
            const Segment& bottom = h[j];
            if (bottom.pos - top.pos < minSide) continue;
            const double from = std::max(top.from, bottom.from) - tol, to = std::min(top.to, bottom.to) + tol;
            if (to - from < minSide) continue;
            // The verticals joining both, in order across.
            std::vector<double> sides;
            for (const Segment& s : v) {
                if (s.pos >= from && s.pos <= to && s.from <= top.pos + tol && s.to >= bottom.pos - tol &&
                    (sides.empty() || s.pos - sides.back() >= minSide))
                    sides.push_back(s.pos);
            }
            for (size_t k = 1; k < sides.size(); ++k) {
                const Cell c{sides[k - 1], top.pos, sides[k], bottom.pos};
                if (!Divided(c, h, v, tol)) cells.push_back(c);
            }
        }
    }
    return cells;
}

Rect Rounded(const Cell& c, int32_t width, int32_t height) {
    const auto at = [](double v, int32_t size) {
        return std::clamp(static_cast<int32_t>(std::floor(v + 0.5)), 0, std::max(0, size - 1));
    };
    return Rect{at(c.left, width), at(c.top, height), at(c.right, width), at(c.bottom, height)};
}

bool Small(const Cell& c, const CellScale& scale) {
    return c.right - c.left <= scale.Px(100.0) && c.bottom - c.top <= scale.Px(100.0);
}

// A box of a comb: at most half an inch high, about as wide as high or narrower.
bool CombBox(const Cell& c, const CellScale& scale) {
    const double w = c.right - c.left, h = c.bottom - c.top;
    return h <= scale.Px(150.0) && w <= 1.6 * h && w >= 0.3 * h;
}

bool Square(const Cell& c) {
    const double w = c.right - c.left, h = c.bottom - c.top;
    return std::max(w, h) <= 1.5 * std::min(w, h);
}

// Rows of three or more comb boxes of equal width side by side become one comb;
// other small square cells are check boxes; the rest text.
std::vector<FormField> Classify(std::vector<Cell> cells, const CellScale& scale, int32_t width, int32_t height) {
    const double tol = scale.Px(10.0);
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    std::vector<FormField> fields;
    for (size_t i = 0; i < cells.size();) {
        size_t end = i + 1;
        if (CombBox(cells[i], scale)) {
            const double w = cells[i].right - cells[i].left;
            while (end < cells.size() && std::fabs(cells[end].top - cells[i].top) <= tol &&
                   std::fabs(cells[end].bottom - cells[i].bottom) <= tol &&
                   std::fabs(cells[end].left - cells[end - 1].right) <= tol &&
                   std::fabs((cells[end].right - cells[end].left) - w) <= 0.2 * w)
                ++end;
        }
        FormField f;
        if (end - i >= 3) {
            f.kind = FieldKind::kComb;
            f.combBoxes = static_cast<int32_t>(end - i);
            f.box = Rounded(Cell{cells[i].left, cells[i].top, cells[end - 1].right, cells[i].bottom}, width, height);
        } else {
            end = i + 1;
            f.kind = Small(cells[i], scale) && Square(cells[i]) ? FieldKind::kCheckbox : FieldKind::kText;
            f.box = Rounded(cells[i], width, height);
        }
        fields.push_back(f);
        i = end;
    }
    std::sort(fields.begin(), fields.end(), [](const FormField& a, const FormField& b) {
        return a.box.top != b.box.top ? a.box.top < b.box.top : a.box.left < b.box.left;
    });
    for (size_t k = 0; k < fields.size(); ++k) fields[k].name = "field_" + std::to_string(k + 1);
    return fields;
}

}  // namespace

FormEntry DescribeFormPage(const PageResult& result, int32_t id) {
    FormEntry entry;
    entry.id = id;
    entry.name = "form " + std::to_string(id);
    entry.dpi = result.dpi;
    entry.width = result.width;
    entry.height = result.height;
    if (!result.detected || result.width <= 0 || result.height <= 0) return entry;
    const PageRotation rotation = MakePageRotation(result.width, result.height, result.skew);
    if (rotation.turns) RotatedSize(result.width, result.height, result.skew, entry.width, entry.height);
    const CellScale scale{result.dpi > 0 ? result.dpi / 300.0 : 1.0};
    const std::vector<Segment> h = Turned(result.horizontal, rotation, true);
    const std::vector<Segment> v = Turned(result.vertical, rotation, false);
    entry.fields = Classify(TableCells(h, v, scale), scale, entry.width, entry.height);
    return entry;
}

}  // namespace quillet
