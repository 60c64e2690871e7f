// Template records from detected lines: turn, keep the longest 50, store.
#include "match/template_builder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "match/line_aligner.h"
#include "match/normalise.h"
#include "platform/try_alloc.h"

namespace {

// Turns `count` lines into `slots` keeping the longest kTemplateSlots in their
// order. Returns the number dropped, or -1 when memory runs out.
int32_t StoreLongest(const PageRotation& rotation, const FrameLine* lines, int32_t count, TemplateLine* slots,
                     int32_t& stored) {
    // The turned copies live here because the slots hold at most kTemplateSlots lines, while all
    // `count` lines must be measured first.
    std::vector<FrameLine> turned;
    std::vector<int32_t> order;
    if (!TryResize(turned, static_cast<std::size_t>(count)) || !TryResize(order, static_cast<std::size_t>(count))) {
        return -1;
    }
    // Only a result of 1 counts as success; any other result reaches the caller as the
    // out-of-memory code.
    if (CopyRotatedLines(1, rotation, lines, turned.data(), count, nullptr, nullptr, 0) != 1) {
        return -1;
    }
    std::vector<int32_t> length;
    if (!TryResize(length, static_cast<std::size_t>(count))) {
        return -1;
    }
    for (int32_t i = 0; i < count; ++i) {
        const FrameLine& l = turned[static_cast<std::size_t>(i)];
        // Lengths come from the turned end points and are whole numbers, so lines of nearly the
        // same length can tie.
        length[static_cast<std::size_t>(i)] = TruncatedDistance(l.x1, l.y1, l.x2, l.y2);
        order[static_cast<std::size_t>(i)] = i;
    }
    const int32_t keep = std::min(count, kTemplateSlots);
    if (count > kTemplateSlots) {
        // Longest first; the earlier line wins on equal lengths. Then back to the
        // original order among the kept lines.
        std::stable_sort(order.begin(), order.end(), [&length](int32_t a, int32_t b) {
            // The strict comparison leaves equal lengths equivalent, which lets stable_sort keep
            // their rising indexes.
            return length[static_cast<std::size_t>(a)] > length[static_cast<std::size_t>(b)];
        });
        // Only the first `keep` indexes are sorted. With 52 lines, the two shortest sit at
        // positions 50 and 51 and stay out; sorting the whole range would bring them back in.
        std::sort(order.begin(), order.begin() + keep);
    }
    for (int32_t k = 0; k < keep; ++k) {
        slots[k] = ToTemplateLine(turned[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])]);
    }
    // `stored` is the count field of the record itself, set only on success. 52 lines store 50 and
    // return 2; 30 lines skip the sorting, store 30 and return 0.
    stored = keep;
    return count - keep;
}

}  // namespace

ResultCode BuildTemplateRecord(int32_t id, const FrameLine* horizontal, int32_t horizontalCount,
                            const FrameLine* vertical, int32_t verticalCount, int32_t width, int32_t height,
                            double skew, LineTemplate& out, int32_t* droppedHorizontal, int32_t* droppedVertical) {
    if (horizontalCount < 0 || verticalCount < 0 || (horizontalCount > 0 && horizontal == nullptr) ||
        (verticalCount > 0 && vertical == nullptr)) {
        return kBuildBadInput;
    }
    std::memset(&out, 0, sizeof out);
    out.id = id;
    const PageRotation rotation = MakePageRotation(width, height, skew);
    const int32_t droppedH =
        StoreLongest(rotation, horizontal, horizontalCount, out.horizontalLines, out.horizontalCount);
    if (droppedH < 0) {
        return kBuildNoMemory;
    }
    const int32_t droppedV = StoreLongest(rotation, vertical, verticalCount, out.verticalLines, out.verticalCount);
    if (droppedV < 0) {
        return kBuildNoMemory;
    }
    if (droppedHorizontal != nullptr) {
        *droppedHorizontal = droppedH;
    }
    if (droppedVertical != nullptr) {
        *droppedVertical = droppedV;
    }
    return kBuildDone;
}
