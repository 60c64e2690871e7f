// Line agreement: every line becomes a span (its position across its direction and
// its extent along it) in the template's frame; a span's cover is the length of the
// union of the other side's spans within kAgreeAcross of it, clipped to it; an end
// meets when a span of the other side within kAgreeAcross ends within kAgreeAlong.
#include "match/line_agreement.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

struct Span {
    double across;
    double from;
    double to;
    double Length() const { return to - from; }
};

Span MakeSpan(double x1, double y1, double x2, double y2, bool vertical) {
    if (vertical) return Span{0.5 * (x1 + x2), std::min(y1, y2), std::max(y1, y2)};
    return Span{0.5 * (y1 + y2), std::min(x1, x2), std::max(x1, x2)};
}

std::vector<Span> TemplateSpans(const TemplateLine* lines, int32_t count, bool vertical) {
    std::vector<Span> out;
    for (int32_t i = 0; i < count; ++i) {
        const Span s = MakeSpan(lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2, vertical);
        if (s.Length() >= kAgreeMinLength) out.push_back(s);
    }
    return out;
}

std::vector<Span> PageSpans(const FrameLine* lines, int32_t count, bool vertical, const Similarity& t,
                            double minLength) {
    std::vector<Span> out;
    if (lines == nullptr) return out;
    for (int32_t i = 0; i < count; ++i) {
        double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
        Apply(t, lines[i].x1, lines[i].y1, x1, y1);
        Apply(t, lines[i].x2, lines[i].y2, x2, y2);
        const Span s = MakeSpan(x1, y1, x2, y2, vertical);
        if (s.Length() >= minLength) out.push_back(s);
    }
    return out;
}

// Length of `s` covered by the spans of `others` that lie within kAgreeAcross of it.
double CoveredLength(const Span& s, const std::vector<Span>& others, std::vector<std::pair<double, double>>& pieces) {
    pieces.clear();
    for (const Span& o : others) {
        if (std::fabs(o.across - s.across) > kAgreeAcross) continue;
        const double from = std::max(s.from, o.from), to = std::min(s.to, o.to);
        if (to > from) pieces.emplace_back(from, to);
    }
    std::sort(pieces.begin(), pieces.end());
    double covered = 0.0, reach = s.from;
    for (const auto& [from, to] : pieces) {
        if (to <= reach) continue;
        covered += to - std::max(from, reach);
        reach = to;
    }
    return covered;
}

bool EndMeets(double across, double end, const std::vector<Span>& others) {
    for (const Span& o : others) {
        if (std::fabs(o.across - across) > kAgreeAcross) continue;
        if (std::fabs(o.from - end) <= kAgreeAlong || std::fabs(o.to - end) <= kAgreeAlong) return true;
    }
    return false;
}

// Sums of one side's spans against the other side's: length, covered length,
// ends and ends that meet.
struct SideTotals {
    double length = 0.0;
    double covered = 0.0;
    int32_t ends = 0;
    int32_t met = 0;
};

void AddSide(const std::vector<Span>& side, const std::vector<Span>& others, SideTotals& totals) {
    std::vector<std::pair<double, double>> pieces;
    for (const Span& s : side) {
        totals.length += s.Length();
        totals.covered += CoveredLength(s, others, pieces);
        totals.ends += 2;
        totals.met += (EndMeets(s.across, s.from, others) ? 1 : 0) + (EndMeets(s.across, s.to, others) ? 1 : 0);
    }
}

}  // namespace

LineAgreement MeasureLineAgreement(const LineTemplate& record, const FrameLine* horizontal, int32_t horizontalCount,
                                   const FrameLine* vertical, int32_t verticalCount, const Similarity& toTemplate) {
    SideTotals templateSide, pageSide;
    for (const bool isVertical : {false, true}) {
        const std::vector<Span> t =
            isVertical ? TemplateSpans(record.verticalLines, UsedVerticalCount(record), true)
                       : TemplateSpans(record.horizontalLines, UsedHorizontalCount(record), false);
        const FrameLine* lines = isVertical ? vertical : horizontal;
        const int32_t count = isVertical ? verticalCount : horizontalCount;
        // The template's lines are looked for among all page lines of some length;
        // of the page's own, only the long ones must lie on the template's.
        AddSide(t, PageSpans(lines, count, isVertical, toTemplate, kAgreeMinLength), templateSide);
        AddSide(PageSpans(lines, count, isVertical, toTemplate, kAgreeLongPageLine), t, pageSide);
    }
    LineAgreement out;
    if (templateSide.length <= 0.0 || pageSide.length <= 0.0) return out;
    out.templateCover = templateSide.covered / templateSide.length;
    out.pageCover = pageSide.covered / pageSide.length;
    out.endShare = static_cast<double>(templateSide.met + pageSide.met) / (templateSide.ends + pageSide.ends);
    out.score = std::min(out.templateCover, out.pageCover);
    return out;
}
