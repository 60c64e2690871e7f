// Bars of letters lying along a rule, for stroke repair: the top of a 7, Z or E
// on a box's top side, the foot of an L or a 2 on a box's bottom. Such a bar runs
// inside the rule's band over many columns, so no stroke arrives at the band's
// edge there and repair took it for the rule. Where it lies, the run erasure
// cleared is thicker than the rule's own over a stretch of columns, and its cells
// beyond the band hang together with the rest of the glyph.
#pragma once

#include <cstdint>
#include <vector>

#include "erase/stroke_repair_steps.h"

namespace stroke_repair {

// From the cleared extents (r.clearedLo, r.clearedHi) and the clean extents
// lo .. hi that NoteClearedColumns noted: marks in r.bar the columns of stretches
// whose cleared run is thicker than the median clean one, that no line of the
// other direction meets or crosses (r.crossings), and takes them out of lo .. hi so that the band stays the rule's. False when
// memory runs out.
bool SetAsideBars(Repair& r, std::vector<int32_t>& lo, std::vector<int32_t>& hi);

// Restores, after the usual restoring outside the band, the cells beyond the band
// that erasure cleared in the columns of each bar joined to the rest of its glyph:
// ink beyond either edge of the band in its columns or the one beside them (the
// top of a Z sits above a box's top side, its diagonal leaves from below). The
// cells made black go into `restored` and r.restoredCells. False when memory runs out.
bool RestoreBars(Repair& r, std::vector<uint8_t>& restored);

// Marks in `keep` the band cells under each bar whose cells beyond the band were
// restored (`restored`, joined to the glyph): the whole band, also on pages whose
// tones bring back ink, since the bar's ink and the rule's there are one run and
// the rule under the bar is hidden by it.
void MarkBarsInBand(const Repair& r, const std::vector<uint8_t>& restored, std::vector<uint8_t>& keep);

}  // namespace stroke_repair
