// Line sets of ruled forms built by hand for the matching tests: a grid of
// horizontal and vertical lines as a detector would report them, optionally
// shifted and turned as a skewed scan would show them.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "dirline/frame_line.h"
#include "match/line_template.h"

namespace matchtest {

struct LineSets {
    std::vector<FrameLine> horizontal;
    std::vector<FrameLine> vertical;
};

inline FrameLine MakeLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double quality = 1.0) {
    FrameLine l{};
    l.candidate = 0;
    l.x1 = x1;
    l.y1 = y1;
    l.x2 = x2;
    l.y2 = y2;
    l.angle = 0.0;  // not read by matching
    l.width = 3.0;
    l.quality = quality;
    return l;
}

// A table: horizontal lines at `rows` from `left` to `right`, vertical lines at
// `columns` from `top` to `bottom`.
inline LineSets Grid(const std::vector<int32_t>& rows, const std::vector<int32_t>& columns, int32_t left,
                     int32_t right, int32_t top, int32_t bottom) {
    LineSets s;
    for (int32_t y : rows) {
        s.horizontal.push_back(MakeLine(left, y, right, y));
    }
    for (int32_t x : columns) {
        s.vertical.push_back(MakeLine(x, top, x, bottom));
    }
    return s;
}

// An evenly ruled table with `nRows` horizontal and `nCols` vertical lines.
inline LineSets EvenGrid(int32_t nRows, int32_t nCols, int32_t left, int32_t right, int32_t top, int32_t bottom) {
    std::vector<int32_t> rows;
    std::vector<int32_t> cols;
    for (int32_t i = 0; i < nRows; ++i) {
        rows.push_back(top + (bottom - top) * i / (nRows - 1));
    }
    for (int32_t i = 0; i < nCols; ++i) {
        cols.push_back(left + (right - left) * i / (nCols - 1));
    }
    return Grid(rows, cols, left, right, top, bottom);
}

// The sets as a scan shifted by (dx, dy) and turned by `skew` about the centre of
// a width x height page would show them: for skew > 0 the right side rises.
inline LineSets ShiftAndTurn(const LineSets& in, int32_t dx, int32_t dy, double skew, int32_t width,
                             int32_t height) {
    const double cx = (width - 1) / 2.0;
    const double cy = (height - 1) / 2.0;
    const double c = std::cos(skew);
    const double s = std::sin(skew);
    const auto turn = [&](int32_t x, int32_t y, int32_t& ox, int32_t& oy) {
        const double px = x + dx - cx;
        const double py = y + dy - cy;
        ox = static_cast<int32_t>(std::lround(cx + px * c + py * s));
        oy = static_cast<int32_t>(std::lround(cy - px * s + py * c));
    };
    LineSets out = in;
    for (auto* set : {&out.horizontal, &out.vertical}) {
        for (FrameLine& l : *set) {
            turn(l.x1, l.y1, l.x1, l.y1);
            turn(l.x2, l.y2, l.x2, l.y2);
        }
    }
    return out;
}

// A record holding the sets unchanged (counts as given, at most 50 lines used).
inline LineTemplate RecordOf(int32_t id, const LineSets& s) {
    LineTemplate r{};
    r.id = id;
    r.horizontalCount = static_cast<int32_t>(s.horizontal.size());
    r.verticalCount = static_cast<int32_t>(s.vertical.size());
    for (size_t i = 0; i < s.horizontal.size() && i < kTemplateSlots; ++i) {
        r.horizontalLines[i] = ToTemplateLine(s.horizontal[i]);
    }
    for (size_t i = 0; i < s.vertical.size() && i < kTemplateSlots; ++i) {
        r.verticalLines[i] = ToTemplateLine(s.vertical[i]);
    }
    return r;
}

}  // namespace matchtest
