// Registration: the detected lines are turned by the page skew as matching turns
// them, scored once more against the record to learn the alignment and the pairs,
// and every paired detected line's ends are measured against their partner.
#include "match/registration.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "match/normalise.h"
#include "platform/try_alloc.h"

namespace {

// Distance of (px, py) from the line through a and b; |py - ay| for a point line.
double AcrossDistance(const TemplateLine& t, double px, double py) {
    const double dx = static_cast<double>(t.x2) - t.x1;
    const double dy = static_cast<double>(t.y2) - t.y1;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0) return std::hypot(px - t.x1, py - t.y1);
    return std::fabs(dx * (py - t.y1) - dy * (px - t.x1)) / len;
}

// Adds the distances of both ends of each paired detected line, multiplied by
// `scale` and carried by `t` into the template's frame.
bool AddDistances(const std::vector<FrameLine>& detected, const std::vector<int32_t>& partners,
                  const TemplateLine* templates, int32_t templateCount, double scale, const Similarity& t,
                  std::vector<double>& distances, int32_t& paired) {
    for (size_t i = 0; i < detected.size() && i < partners.size(); ++i) {
        const int32_t j = partners[i];
        if (j < 0 || j >= templateCount) continue;
        const FrameLine& d = detected[i];
        ++paired;
        for (const auto& [x, y] : {std::make_pair(d.x1, d.y1), std::make_pair(d.x2, d.y2)}) {
            double tx = 0.0, ty = 0.0;
            Apply(t, x * scale, y * scale, tx, ty);
            try {
                distances.push_back(AcrossDistance(templates[j], tx, ty));
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
    }
    return true;
}

double Median(std::vector<double>& v) {
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    const double upper = v[mid];
    if (v.size() % 2 == 1) return upper;
    return 0.5 * (upper + *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid)));
}

}  // namespace

bool RegisterOnTemplate(const LineTemplate& record, const FrameLine* horizontal, int32_t horizontalCount,
                        const FrameLine* vertical, int32_t verticalCount, int32_t width, int32_t height, double skew,
                        MatchAlignment alignment, TemplateRegistration& out, double expectedScale) {
    out = TemplateRegistration{};
    const int32_t nH = horizontal != nullptr && horizontalCount > 0 ? horizontalCount : 0;
    const int32_t nV = vertical != nullptr && verticalCount > 0 ? verticalCount : 0;
    std::vector<FrameLine> h, v;
    if (!TryResize(h, static_cast<size_t>(nH)) || !TryResize(v, static_cast<size_t>(nV))) return false;
    const PageRotation rotation = MakePageRotation(width, height, skew);
    (void)CopyRotatedLines(1, rotation, horizontal, h.data(), nH, vertical, v.data(), nV);

    CTemplateScorer scorer;
    scorer.SetAlignment(alignment);
    if (!scorer.SetExpectedScale(expectedScale) || !scorer.SetDetected(h.data(), nH, v.data(), nV)) return false;
    (void)scorer.Score(record);
    double dx = 0.0, dy = 0.0;
    Similarity toTemplate;
    const int32_t nTH = UsedHorizontalCount(record), nTV = UsedVerticalCount(record);
    if (alignment != MatchAlignment::kReferenceCorner) {
        if (!scorer.VoteFound()) return false;
        toTemplate = scorer.LastTransform();
    } else {
        ReferencePoint t{0, 0}, d{0, 0};
        if (!AlignLineSets(record.horizontalLines, nTH, record.verticalLines, nTV, h.data(), nH, v.data(), nV, t, d)) {
            return false;
        }
        dx = static_cast<double>(t.column) - d.column;
        dy = static_cast<double>(t.row) - d.row;
        toTemplate = Similarity{1.0, 0.0, dx, dy};
    }
    const double scale = scorer.ExpectedScale();
    MatchPartners partners;
    if (!scorer.CopyPartners(partners)) return false;
    std::vector<double> distances;
    int32_t paired = 0;
    if (!AddDistances(h, partners.detectedHorizontal, record.horizontalLines, nTH, scale, toTemplate, distances,
                      paired) ||
        !AddDistances(v, partners.detectedVertical, record.verticalLines, nTV, scale, toTemplate, distances, paired)) {
        return false;
    }
    if (paired == 0) return false;
    out.found = true;
    // template = A (scale (R page + offset)) + t: the turns add, the scales multiply.
    const double offsetX = (rotation.turns ? rotation.offsetX : 0.0) * scale;
    const double offsetY = (rotation.turns ? rotation.offsetY : 0.0) * scale;
    const double turn = toTemplate.b == 0.0 ? 0.0 : std::atan2(toTemplate.b, toTemplate.a);
    out.rotation = (rotation.turns ? skew : 0.0) + turn;
    out.scale = scale * (toTemplate.b == 0.0 ? toTemplate.a : std::hypot(toTemplate.a, toTemplate.b));
    Apply(toTemplate, offsetX, offsetY, out.shiftX, out.shiftY);
    out.residual = Median(distances);
    out.pairedLines = paired;
    const Similarity pageToTemplate{out.scale * std::cos(out.rotation), out.scale * std::sin(out.rotation), out.shiftX,
                                    out.shiftY};
    out.agreement = MeasureLineAgreement(record, horizontal, nH, vertical, nV, pageToTemplate);
    return true;
}
