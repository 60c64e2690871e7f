// Coverage is measured by sampling a centre line every pixel and asking, for each
// sample, whether a segment of the other set lies within the distance across it
// and reaches it along it.
#include "line_scores.h"

#include <algorithm>
#include <cmath>

namespace quality {

namespace {

// How far beyond its ends a segment still covers a point along it: one pixel, so
// that short rules (comb ticks) are not found by a line of half their length.
constexpr double kEndSlack = 1.0;

// True when (px, py) lies within `near` of the segment (x1, y1)-(x2, y2) across
// it and no further than kEndSlack beyond its ends along it.
bool NearSegment(double px, double py, double x1, double y1, double x2, double y2, double near) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double len = std::hypot(dx, dy);
    if (len < 1e-9) return std::hypot(px - x1, py - y1) <= near;
    const double ux = dx / len, uy = dy / len;
    const double along = (px - x1) * ux + (py - y1) * uy;
    const double across = std::fabs(-(px - x1) * uy + (py - y1) * ux);
    return across <= near && along >= -kEndSlack && along <= len + kEndSlack;
}

double Near(const TruthRule& r) { return r.width / 2.0 + kNearPixels; }

// Samples the segment every pixel and returns the share of samples for which `hit` holds.
template <class Hit>
double SampledShare(double x1, double y1, double x2, double y2, Hit hit) {
    const double len = std::hypot(x2 - x1, y2 - y1);
    const int32_t n = std::max(1, static_cast<int32_t>(std::ceil(len)));
    int32_t covered = 0;
    for (int32_t i = 0; i <= n; ++i) {
        const double f = static_cast<double>(i) / n;
        if (hit(x1 + f * (x2 - x1), y1 + f * (y2 - y1))) ++covered;
    }
    return static_cast<double>(covered) / (n + 1);
}

bool CountsForKindRecall(RuleRole role) {
    return role == RuleRole::kTable || role == RuleRole::kUnderline || role == RuleRole::kSeparator;
}

}  // namespace

void LineScore::Add(const LineScore& o) {
    for (int32_t k = 0; k < kRuleKindCount; ++k) {
        kindTotal[k] += o.kindTotal[k];
        kindFound[k] += o.kindFound[k];
    }
    for (int32_t k = 0; k < 2; ++k) {
        widthTotal[k] += o.widthTotal[k];
        widthFound[k] += o.widthFound[k];
    }
    for (int32_t k = 0; k < kRoleCount; ++k) {
        roleTotal[k] += o.roleTotal[k];
        roleFound[k] += o.roleFound[k];
    }
    reported += o.reported;
    right += o.right;
}

double CoveredShare(const TruthRule& rule, const std::vector<FoundLine>& found) {
    const double near = Near(rule);
    std::vector<const FoundLine*> candidates;
    for (const FoundLine& f : found) {
        if (f.horizontal != rule.horizontal) continue;
        // Cheap box test before sampling.
        const double lo = std::min(f.x1, f.x2) - near, hi = std::max(f.x1, f.x2) + near;
        const double top = std::min(f.y1, f.y2) - near, bottom = std::max(f.y1, f.y2) + near;
        if (std::max(rule.x1, rule.x2) < lo || std::min(rule.x1, rule.x2) > hi) continue;
        if (std::max(rule.y1, rule.y2) < top || std::min(rule.y1, rule.y2) > bottom) continue;
        candidates.push_back(&f);
    }
    if (candidates.empty()) return 0.0;
    return SampledShare(rule.x1, rule.y1, rule.x2, rule.y2, [&](double x, double y) {
        for (const FoundLine* f : candidates)
            if (NearSegment(x, y, f->x1, f->y1, f->x2, f->y2, near)) return true;
        return false;
    });
}

double OnRuleShare(const FoundLine& line, const std::vector<TruthRule>& rules) {
    std::vector<const TruthRule*> candidates;
    for (const TruthRule& r : rules) {
        if (r.horizontal != line.horizontal) continue;
        const double near = Near(r);
        if (std::max(line.x1, line.x2) < std::min(r.x1, r.x2) - near || std::min(line.x1, line.x2) > std::max(r.x1, r.x2) + near)
            continue;
        if (std::max(line.y1, line.y2) < std::min(r.y1, r.y2) - near || std::min(line.y1, line.y2) > std::max(r.y1, r.y2) + near)
            continue;
        candidates.push_back(&r);
    }
    if (candidates.empty()) return 0.0;
    return SampledShare(line.x1, line.y1, line.x2, line.y2, [&](double x, double y) {
        for (const TruthRule* r : candidates)
            if (NearSegment(x, y, r->x1, r->y1, r->x2, r->y2, Near(*r))) return true;
        return false;
    });
}

LineScore ScoreLines(const std::vector<TruthRule>& rules, const std::vector<FoundLine>& found) {
    LineScore s;
    for (const TruthRule& r : rules) {
        const bool hit = CoveredShare(r, found) >= kCoverShare;
        const int32_t role = static_cast<int32_t>(r.role);
        ++s.roleTotal[role];
        s.roleFound[role] += hit ? 1 : 0;
        if (!CountsForKindRecall(r.role)) continue;
        const int32_t kind = static_cast<int32_t>(r.kind);
        ++s.kindTotal[kind];
        s.kindFound[kind] += hit ? 1 : 0;
        if (r.kind == RuleKind::kSolid) {
            const int32_t band = r.width <= 2.0 ? 0 : 1;
            ++s.widthTotal[band];
            s.widthFound[band] += hit ? 1 : 0;
        }
    }
    for (const FoundLine& f : found) {
        ++s.reported;
        s.right += OnRuleShare(f, rules) >= kCoverShare ? 1 : 0;
    }
    return s;
}

}  // namespace quality
