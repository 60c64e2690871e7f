// Point-to-line least squares: each end p of a paired detected line gives one
// equation n . (A p + t) = n . q, with n the unit normal of its partner through q;
// it is linear in (a, b, tx, ty). Three rounds: after each, ends farther off than
// three times the median distance (at least kMinCut px) are left out of the next.
// A direction with fewer than two pairs is placed by the ends of the other's lines.
#include "match/similarity_fit.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

constexpr double kMinCut = 2.0;
constexpr int32_t kRounds = 3;
constexpr double kMinScale = 0.8;
constexpr double kMaxScale = 1.25;
constexpr double kMaxTurn = 0.05;

struct Equation {
    double row[4];  // coefficients of a, b, tx, ty
    double rhs;
};

// Adds the two end equations of every pair of one direction along the lines: the
// ends of the detected line carried onto the ends of its partner (for a direction
// whose own pairs are too few to place the other coordinate, e.g. the short ticks
// of a comb). Weighted by kAlongWeight: where a line stops is less sure than where it lies.
constexpr double kAlongWeight = 0.3;
void AddAlongEquations(const PairedSet& set, bool vertical, std::vector<Equation>& out) {
    if (set.detected == nullptr || set.partners == nullptr || set.templates == nullptr) return;
    for (int32_t i = 0; i < set.detectedCount; ++i) {
        const int32_t j = set.partners[i];
        if (j < 0 || j >= set.templateCount) continue;
        const AlignedLine& q = set.templates[j];
        const AlignedLine& d = set.detected[i];
        // Along a horizontal line: x' = a x - b y + tx; along a vertical one: y' = b x + a y + ty.
        const double w = kAlongWeight;
        for (const auto& [px, py, qx, qy] : {std::make_tuple(d.x1, d.y1, q.x1, q.y1), std::make_tuple(d.x2, d.y2, q.x2, q.y2)}) {
            const double x = static_cast<double>(px), y = static_cast<double>(py);
            if (vertical) out.push_back(Equation{{w * y, w * x, 0.0, w}, w * static_cast<double>(qy)});
            else out.push_back(Equation{{w * x, -w * y, w, 0.0}, w * static_cast<double>(qx)});
        }
    }
}

// Adds the two end equations of every pair of one direction; returns the pairs used.
int32_t AddEquations(const PairedSet& set, std::vector<Equation>& out) {
    int32_t pairs = 0;
    if (set.detected == nullptr || set.partners == nullptr || set.templates == nullptr) return 0;
    for (int32_t i = 0; i < set.detectedCount; ++i) {
        const int32_t j = set.partners[i];
        if (j < 0 || j >= set.templateCount) continue;
        const AlignedLine& q = set.templates[j];
        const double dx = static_cast<double>(q.x2 - q.x1), dy = static_cast<double>(q.y2 - q.y1);
        const double len = std::sqrt(dx * dx + dy * dy);
        if (len == 0.0) continue;
        const double nx = -dy / len, ny = dx / len;
        const double c = nx * static_cast<double>(q.x1) + ny * static_cast<double>(q.y1);
        const AlignedLine& d = set.detected[i];
        for (const auto& [x, y] : {std::make_pair(d.x1, d.y1), std::make_pair(d.x2, d.y2)}) {
            const double px = static_cast<double>(x), py = static_cast<double>(y);
            out.push_back(Equation{{nx * px + ny * py, ny * px - nx * py, nx, ny}, c});
        }
        ++pairs;
    }
    return pairs;
}

// Solves the 4 x 4 normal equations of the kept equations (Gauss with pivoting).
bool Solve(const std::vector<Equation>& eqs, const std::vector<char>& keep, double x[4]) {
    double m[4][5] = {};
    for (size_t e = 0; e < eqs.size(); ++e) {
        if (!keep[e]) continue;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) m[r][c] += eqs[e].row[r] * eqs[e].row[c];
            m[r][4] += eqs[e].row[r] * eqs[e].rhs;
        }
    }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
        if (std::fabs(m[pivot][c]) < 1e-9) return false;
        for (int k = 0; k < 5; ++k) std::swap(m[c][k], m[pivot][k]);
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const double f = m[r][c] / m[c][c];
            for (int k = c; k < 5; ++k) m[r][k] -= f * m[c][k];
        }
    }
    for (int c = 0; c < 4; ++c) x[c] = m[c][4] / m[c][c];
    return true;
}

double Residual(const Equation& e, const double x[4]) {
    return std::fabs(e.row[0] * x[0] + e.row[1] * x[1] + e.row[2] * x[2] + e.row[3] * x[3] - e.rhs);
}

}  // namespace

void Apply(const Similarity& s, double x, double y, double& outX, double& outY) {
    outX = s.a * x - s.b * y + s.tx;
    outY = s.b * x + s.a * y + s.ty;
}

void ApplyInverse(const Similarity& s, double x, double y, double& outX, double& outY) {
    const double det = s.a * s.a + s.b * s.b;
    const double u = x - s.tx, v = y - s.ty;
    outX = (s.a * u + s.b * v) / det;
    outY = (-s.b * u + s.a * v) / det;
}

bool FitSimilarity(const PairedSet& horizontal, const PairedSet& vertical, Similarity& out) {
    std::vector<Equation> eqs;
    try {
        const int32_t rows = AddEquations(horizontal, eqs), columns = AddEquations(vertical, eqs);
        if (rows + columns < 2) return false;
        // A direction of too few pairs: the other direction's ends place that coordinate.
        if (columns < 2) AddAlongEquations(horizontal, false, eqs);
        if (rows < 2) AddAlongEquations(vertical, true, eqs);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::vector<char> keep(eqs.size(), 1);
    std::vector<double> residuals(eqs.size());
    double x[4] = {1.0, 0.0, 0.0, 0.0};
    for (int32_t round = 0; round < kRounds; ++round) {
        if (!Solve(eqs, keep, x)) return false;
        if (round + 1 == kRounds) break;
        for (size_t e = 0; e < eqs.size(); ++e) residuals[e] = Residual(eqs[e], x);
        std::vector<double> sorted = residuals;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
        const double cut = std::max(kMinCut, 3.0 * sorted[sorted.size() / 2]);
        for (size_t e = 0; e < eqs.size(); ++e) keep[e] = residuals[e] <= cut;
    }
    const double scale = std::hypot(x[0], x[1]);
    if (!(scale >= kMinScale && scale <= kMaxScale) || std::fabs(std::atan2(x[1], x[0])) > kMaxTurn) return false;
    out = Similarity{x[0], x[1], x[2], x[3]};
    return true;
}
