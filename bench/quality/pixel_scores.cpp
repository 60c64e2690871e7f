// One pass over the page, each pixel classified by the two label layers.
#include "pixel_scores.h"

namespace quality {

// Compares a binarized page with its cleaned version and counts, by the page's rule and text
// labels, which pixels were removed, kept or added. ScorePixels produces the counts of one page
// and Add sums them field by field, so shares over several pages can be taken from totals.
// EraseWithMasks applies the same labels to the binarized page to make a reference result.
void PixelScore::Add(const PixelScore& o) {
    ruleInk += o.ruleInk;
    ruleGone += o.ruleGone;
    for (int32_t k = 0; k < kRoleCount; ++k) {
        roleInk[k] += o.roleInk[k];
        roleGone[k] += o.roleGone[k];
    }
    textInk += o.textInk;
    textKept += o.textKept;
    penInk += o.penInk;
    penKept += o.penKept;
    crossInk += o.crossInk;
    crossKept += o.crossKept;
    otherInk += o.otherInk;
    otherGone += o.otherGone;
    added += o.added;
}

PixelScore ScorePixels(const CorpusPage& page, const CImageData& before, const CImageData& after) {
    PixelScore s;
    const int32_t w = page.rules.width, h = page.rules.height;
    // Labels are indexed by the page's own width, so a missing or differently sized image gives
    // all-zero counts instead of reads at wrong positions.
    if (!before.HasPixels() || !after.HasPixels() || before.width != w || after.width != w || before.height != h ||
        after.height != h)
        return s;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (Black(before, x, y) == 0) {
                s.added += Black(after, x, y);
                continue;
            }
            const size_t i = static_cast<size_t>(y) * w + x;
            const uint8_t role = page.rules.label[i];
            const uint8_t ink = page.text.label[i];
            const bool text = ink != 0;
            const bool kept = Black(after, x, y) != 0;
            // Each black pixel falls into exactly one of four groups: rule, crossing, text or
            // other. Pen ink is a subset of the text group, so pen ink on a rule counts only as
            // crossing.
            if (role != 0 && !text) {
                ++s.ruleInk;
                ++s.roleInk[role];
                s.ruleGone += kept ? 0 : 1;
                s.roleGone[role] += kept ? 0 : 1;
            } else if (role != 0) {
                ++s.crossInk;
                s.crossKept += kept ? 1 : 0;
            } else if (text) {
                ++s.textInk;
                s.textKept += kept ? 1 : 0;
                if (ink == kPenInk) {
                    ++s.penInk;
                    s.penKept += kept ? 1 : 0;
                }
            } else {
                ++s.otherInk;
                s.otherGone += kept ? 0 : 1;
            }
        }
    }
    return s;
}

CRasterImage EraseWithMasks(const CorpusPage& page, const CImageData& before) {
    CRasterImage out;
    if (out.CopyFrom(before) == 0) return out;
    const int32_t w = page.rules.width, h = page.rules.height;
    // The clearing below addresses single bits, so another depth is refused with an empty image.
    if (out.width != w || out.height != h || out.bitCount != 1) return CRasterImage();
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            // For x = 10 this touches byte 1 with mask 0xDF, clearing only bit 0x20. Bits are
            // never set, so the result has no ink that `before` lacked.
            if (page.rules.label[i] != 0 && page.text.label[i] == 0)
                out.rows[y][x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
        }
    }
    return out;
}

}  // namespace quality
