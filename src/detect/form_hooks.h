// What the detector holds for the form passes (src/forms): the stages of its flow
// at which they run, and the table of line tags in which they leave what they
// found a line to be, for erasure to read.
#pragma once

#include <cstdint>
#include <vector>

#include "dirline/frame_line.h"

// Where in the detection flow a form pass runs: right after the first skew pass,
// or after the cross-direction cleanup (before the second skew pass).
enum class FormStage { kBeforeCleanup, kAfterCleanup };

// What the form passes found one line to be.
struct LineTag {
    uint8_t checkBoxSide = 0;  // a side of a closed check box
    uint8_t combTick = 0;      // a tick of a comb field (vertical lines only)
    uint8_t boxRowSide = 0;    // a side of a row of character boxes on its pitch (vertical only)
};

// One tag per candidate of each extractor: [0] the vertical set, [1] the
// horizontal one, indexed like CDirLine::candidates. Lines are removed and
// inserted after a pass has tagged them, candidates keep their indices, so a line
// finds its tag through FrameLine::candidate. Every extraction renumbers the
// candidates: the detector clears the table where it runs the extractors.
struct LineTags {
    std::vector<LineTag> byCandidate[2];

    void Clear() {
        byCandidate[0].clear();
        byCandidate[1].clear();
    }
    // The tag of candidate `candidate` of the set of `direction` (1 horizontal), to
    // be set; the table grows to hold it. Null for a negative candidate.
    LineTag* At(int32_t direction, int32_t candidate) {
        if (candidate < 0) return nullptr;
        std::vector<LineTag>& set = byCandidate[direction != 0 ? 1 : 0];
        if (static_cast<size_t>(candidate) >= set.size()) set.resize(static_cast<size_t>(candidate) + 1);
        return &set[static_cast<size_t>(candidate)];
    }
    // The tag of `line` of the set of `direction`; untagged when the pass never
    // marked its candidate.
    LineTag Of(int32_t direction, const FrameLine& line) const {
        const std::vector<LineTag>& set = byCandidate[direction != 0 ? 1 : 0];
        if (line.candidate < 0 || static_cast<size_t>(line.candidate) >= set.size()) return LineTag{};
        return set[static_cast<size_t>(line.candidate)];
    }
};
