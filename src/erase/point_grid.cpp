// Filing of the points by cell.
#include "erase/point_grid.h"

#include "platform/try_alloc.h"

bool CPointGrid::Build(const std::vector<LinePoint>& points) {
    entries.clear();
    count = 0;
    if (!TryReserve(entries, points.size())) return false;
    for (size_t i = 0; i < points.size(); ++i)
        entries.push_back({CellOf(points[i].x), CellOf(points[i].y), static_cast<int32_t>(i)});
    std::sort(entries.begin(), entries.end(), Before);
    count = static_cast<int32_t>(points.size());
    return true;
}
