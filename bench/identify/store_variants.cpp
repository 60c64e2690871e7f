// A variant keeps about two thirds of its design's lines, moves half of those by
// 160 to 400 px across (beyond the 150 px that pairing forgives) and up to 200 px
// along, and adds a few lines of its own: a form that shares part of its layout.
#include "store_variants.h"

#include <algorithm>
#include <memory>

#include "fixtures/lcg.h"

namespace identify {

namespace {

void Perturb(const LineTemplate& from, fixtures::Lcg& rng, LineTemplate& to) {
    to = from;
    const auto perturbSet = [&rng](const TemplateLine* in, int32_t n, TemplateLine* out, bool vertical) {
        int32_t kept = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (rng.Chance(0.33)) continue;
            TemplateLine l = in[i];
            if (rng.Chance(0.5)) {
                const int32_t across = rng.Range(160, 400) * (rng.Chance(0.5) ? 1 : -1);
                const int32_t along = rng.Range(-200, 200);
                (vertical ? l.x1 : l.y1) += across;
                (vertical ? l.x2 : l.y2) += across;
                (vertical ? l.y1 : l.x1) += along;
                (vertical ? l.y2 : l.x2) += along;
            }
            out[kept++] = l;
        }
        for (int32_t k = rng.Range(1, 5); k > 0 && kept < kTemplateSlots; --k) {
            TemplateLine l = kept > 0 ? out[rng.Range(0, kept - 1)] : TemplateLine{};
            const int32_t across = rng.Range(100, 400);
            (vertical ? l.x1 : l.y1) += across;
            (vertical ? l.x2 : l.y2) += across;
            out[kept++] = l;
        }
        for (int32_t i = kept; i < kTemplateSlots; ++i) out[i] = TemplateLine{};
        return kept;
    };
    to.horizontalCount = perturbSet(from.horizontalLines, UsedHorizontalCount(from), to.horizontalLines, false);
    to.verticalCount = perturbSet(from.verticalLines, UsedVerticalCount(from), to.verticalLines, true);
}

}  // namespace

bool WriteStoreWithVariants(const CTemplateStore& designs, int32_t total, const std::string& path) {
    auto record = std::make_unique<LineTemplate>();
    fixtures::Lcg rng(4242);
    for (int32_t i = 0; i < total; ++i) {
        const int32_t n = designs.Count();
        if (n == 0) return false;
        if (i < n) {
            *record = designs.Record(i);
        } else {
            Perturb(designs.Record(i % n), rng, *record);
            record->id = 100000 + i;
        }
        if (WriteTemplateRecord(path, *record, i > 0) != kTemplateWriteDone) return false;
    }
    return true;
}

}  // namespace identify
