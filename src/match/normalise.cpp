// Turning the detected lines by the page skew, and the loop over the template store.
#include "match/normalise.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "match/score.h"
#include "platform/try_alloc.h"

namespace {

// Truncation toward zero, limited to the int32 range (NaN gives 0).
int32_t SaturatedTrunc(double v) {
    // NaN needs its own test, since it fails both comparisons below and would reach the cast.
    if (std::isnan(v)) {
        return 0;
    }
    // Both limits are tested before the cast, because converting a double outside the int32 range
    // is undefined. Infinities end here or in the next test.
    if (v >= 2147483647.0) {
        return std::numeric_limits<int32_t>::max();
    }
    if (v <= -2147483648.0) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(v);
}

int32_t SaturatedAbs(int32_t v) {
    // The magnitude of the smallest int32 does not fit in an int32, so it becomes the largest one.
    return v == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : std::abs(v);
}

// NaN already fails the first comparison; the finite test is there for infinities, which pass it.
bool Turns(double skew) { return std::fabs(skew) >= kMinTurnSkew && std::isfinite(skew); }

}  // namespace

void RotatedSize(int32_t width, int32_t height, double skew, int32_t& rotatedWidth, int32_t& rotatedHeight) {
    // Widened before the subtraction so that no int32 can overflow. The integer halving gives 50
    // for a width of 101 and 49 for a width of 100.
    const int64_t hw = (int64_t{width} - 1) / 2;
    const int64_t hh = (int64_t{height} - 1) / 2;
    const double c = std::cos(skew);
    const double s = std::sin(skew);
    // Corners 0 and 3 are opposite each other, as are 1 and 2, so the two differences taken below
    // run along the page's diagonals.
    const double a[4] = {static_cast<double>(-hw), static_cast<double>(hw), static_cast<double>(-hw),
                         static_cast<double>(hw)};
    const double b[4] = {static_cast<double>(-hh), static_cast<double>(-hh), static_cast<double>(hh),
                         static_cast<double>(hh)};
    double x[4];
    double y[4];
    for (int32_t i = 0; i < 4; ++i) {
        // The sign of s is opposite to that in RotatePoint. The size comes out the same, because
        // turning either way only swaps which diagonal is the wider or the taller.
        x[i] = a[i] * c + b[i] * s;
        y[i] = b[i] * c - a[i] * s;
    }
    // The extent is a distance between corners, not a count of pixels: 101 x 201 with a skew of 0
    // has hw 50 and hh 100 and gives 100 x 200.
    const int32_t w1 = SaturatedAbs(SaturatedTrunc(x[2] - x[1]));
    const int32_t w2 = SaturatedAbs(SaturatedTrunc(x[3] - x[0]));
    const int32_t h1 = SaturatedAbs(SaturatedTrunc(y[2] - y[1]));
    const int32_t h2 = SaturatedAbs(SaturatedTrunc(y[3] - y[0]));
    rotatedWidth = w1 > w2 ? w1 : w2;
    rotatedHeight = h1 > h2 ? h1 : h2;
}

PageRotation MakePageRotation(int32_t width, int32_t height, double skew) {
    PageRotation r{false, 1.0, 0.0, 0.0, 0.0};
    if (!Turns(skew)) {
        return r;
    }
    int32_t rw = 0;
    int32_t rh = 0;
    RotatedSize(width, height, skew, rw, rh);
    r.turns = true;
    r.c = std::cos(skew);
    r.s = std::sin(skew);
    // With the offsets below, the page centre (0.5 w1, 0.5 h1) lands on the halved rotated size,
    // up to floating-point rounding. The page's own halves keep their fraction, 49.5 for a width
    // of 100, while those of the rotated size are whole numbers.
    const double w1 = static_cast<double>(int64_t{width} - 1);
    const double h1 = static_cast<double>(int64_t{height} - 1);
    // The point-independent head of the sums, in the order RotatePoint adds them.
    r.offsetX = static_cast<double>((int64_t{rw} - 1) / 2) - 0.5 * w1 * r.c + 0.5 * h1 * r.s;
    r.offsetY = static_cast<double>((int64_t{rh} - 1) / 2) - 0.5 * (h1 * r.c + w1 * r.s);
    return r;
}

void RotatePoint(const PageRotation& rotation, int32_t x, int32_t y, int32_t& outX, int32_t& outY) {
    // Skips the offsets and the rounding too, so the coordinates come back exactly.
    if (!rotation.turns) {
        outX = x;
        outY = y;
        return;
    }
    const double fx = static_cast<double>(x);
    const double fy = static_cast<double>(y);
    const double rx = rotation.offsetX + fx * rotation.c - fy * rotation.s;
    const double ry = rotation.offsetY + fx * rotation.s + fy * rotation.c;
    // Adding 0.5 before truncating toward zero turns 2.6 into 3, but -2.6 into -2.
    outX = SaturatedTrunc(rx + 0.5);
    outY = SaturatedTrunc(ry + 0.5);
}

void RotatePoint(int32_t x, int32_t y, double skew, int32_t width, int32_t height, int32_t& outX, int32_t& outY) {
    // Repeats the sine, cosine and size work on each call; loops over many points should build one
    // PageRotation instead.
    RotatePoint(MakePageRotation(width, height, skew), x, y, outX, outY);
}

int32_t CopyRotatedLines(int32_t frameDetected, const PageRotation& rotation, const FrameLine* horizontal,
                         FrameLine* horizontalCopy, int32_t horizontalCount, const FrameLine* vertical,
                         FrameLine* verticalCopy, int32_t verticalCount) {
    // A count of zero or less makes its pointers irrelevant, since the copy loop then never runs.
    const bool horizontalMissing = horizontalCount > 0 && (horizontal == nullptr || horizontalCopy == nullptr);
    const bool verticalMissing = verticalCount > 0 && (vertical == nullptr || verticalCopy == nullptr);
    if (frameDetected == 0 || horizontalMissing || verticalMissing) {
        return 0;
    }
    const auto copySet = [&rotation](const FrameLine* from, FrameLine* to, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            // Starting from the whole source line carries over the fields that are not turned,
            // such as the quality that scoring reads later.
            FrameLine line = from[i];
            RotatePoint(rotation, from[i].x1, from[i].y1, line.x1, line.y1);
            RotatePoint(rotation, from[i].x2, from[i].y2, line.x2, line.y2);
            to[i] = line;
        }
    };
    copySet(horizontal, horizontalCopy, horizontalCount);
    copySet(vertical, verticalCopy, verticalCount);
    return 1;
}

namespace {

// With the refined vote: the records whose vote score lies within this of the best
// are refined, at most kRefineCount of them (the best first). Refining fits a scale
// and turn that the vote's offset leaves out; a record far below the best gains
// less than this from it.
constexpr double kRefineMargin = 0.25;
constexpr size_t kRefineCount = 8;

// Scores the records `only` names (all when null) into `scores`, each at its
// expected scale. Returns false, `scores` cleared, when memory runs out.
bool ScoreRecords(CTemplateScorer& scorer, const CTemplateStore& templates, const std::vector<double>* expectedScales,
                  const std::vector<int32_t>* only, std::vector<double>& scores) {
    const int32_t count = only != nullptr ? static_cast<int32_t>(only->size()) : templates.Count();
    for (int32_t k = 0; k < count; ++k) {
        const int32_t i = only != nullptr ? (*only)[static_cast<size_t>(k)] : k;
        const size_t at = static_cast<size_t>(i);
        if (expectedScales != nullptr &&
            !scorer.SetExpectedScale(at < expectedScales->size() ? (*expectedScales)[at] : 1.0)) {
            scores.clear();
            return false;
        }
        // Without a detected corner every record scores 0.0.
        scores[at] = scorer.DetectedAligned() ? scorer.Score(templates.Record(i)) : 0.0;
    }
    return true;
}

// The indices of the records to refine, by descending score (ties: store order).
bool RefineCandidates(const std::vector<double>& scores, std::vector<int32_t>& out) {
    double best = 0.0;
    for (const double s : scores) best = std::max(best, s);
    if (best <= 0.0) return true;
    const auto candidate = [&](double s) { return s > 0.0 && s >= best - kRefineMargin; };
    size_t n = 0;
    for (const double s : scores) n += candidate(s) ? 1 : 0;
    if (!TryResize(out, n)) return false;
    n = 0;
    for (size_t i = 0; i < scores.size(); ++i)
        if (candidate(scores[i])) out[n++] = static_cast<int32_t>(i);
    std::stable_sort(out.begin(), out.end(),
                     [&scores](int32_t a, int32_t b) { return scores[static_cast<size_t>(a)] > scores[static_cast<size_t>(b)]; });
    if (out.size() > kRefineCount) out.resize(kRefineCount);
    return true;
}

}  // namespace

int32_t ScoreEveryTemplate(const CTemplateStore& templates, int32_t frameDetected, const FrameLine* horizontal,
                           int32_t horizontalCount, const FrameLine* vertical, int32_t verticalCount, int32_t width,
                           int32_t height, double skew, std::vector<double>& scores,
                           MatchAlignment alignment, const std::vector<double>* expectedScales) {
    scores.clear();
    // Without a detected frame the copies would never be filled: they stay empty.
    const int32_t nH = frameDetected != 0 && horizontal != nullptr && horizontalCount > 0 ? horizontalCount : 0;
    const int32_t nV = frameDetected != 0 && vertical != nullptr && verticalCount > 0 ? verticalCount : 0;
    std::vector<FrameLine> horizontalCopy;
    std::vector<FrameLine> verticalCopy;
    if (!TryResize(horizontalCopy, static_cast<std::size_t>(nH)) ||
        !TryResize(verticalCopy, static_cast<std::size_t>(nV))) {
        return 0;
    }
    // The rotated size depends only on the page and the skew: computed once.
    const PageRotation rotation = MakePageRotation(width, height, skew);
    if (frameDetected != 0) {
        (void)CopyRotatedLines(frameDetected, rotation, horizontal, horizontalCopy.data(), nH, vertical,
                               verticalCopy.data(), nV);
    }
    const int32_t count = templates.Count();
    if (count == 0) {
        return 1;
    }
    CTemplateScorer scorer;
    // The refined vote scores every record by the voted scale and offset first, then
    // fits the best few over their pairs.
    scorer.SetAlignment(alignment);
    scorer.SetFitPairs(false);
    if (!scorer.SetDetected(horizontalCopy.data(), nH, verticalCopy.data(), nV) ||
        !TryResize(scores, static_cast<std::size_t>(count))) {
        scores.clear();
        return 0;
    }
    if (!ScoreRecords(scorer, templates, expectedScales, nullptr, scores)) return 0;
    if (alignment != MatchAlignment::kVoteRefined) return 1;
    std::vector<int32_t> candidates;
    if (!RefineCandidates(scores, candidates)) {
        scores.clear();
        return 0;
    }
    scorer.SetFitPairs(true);
    return ScoreRecords(scorer, templates, expectedScales, &candidates, scores) ? 1 : 0;
}

int32_t MatchTemplates(const CTemplateStore& templates, int32_t frameDetected, const FrameLine* horizontal,
                       int32_t horizontalCount, const FrameLine* vertical, int32_t verticalCount, int32_t width,
                       int32_t height, double skew, int32_t* idOut, double* scoreOut,
                       MatchAlignment alignment) {
    const auto report = [idOut, scoreOut](int32_t id, double score) {
        if (idOut != nullptr) {
            *idOut = id;
        }
        if (scoreOut != nullptr) {
            *scoreOut = score;
        }
    };
    std::vector<double> scores;
    if (ScoreEveryTemplate(templates, frameDetected, horizontal, horizontalCount, vertical, verticalCount, width,
                           height, skew, scores, alignment) == 0) {
        report(-1, 0.0);
        return 0;
    }
    if (templates.Count() == 0) {
        report(-1, 0.0);
        return 1;
    }
    double best = 0.0;
    int32_t bestIndex = 0;
    // When every record scores 0.0, record 0 stays best.
    for (int32_t i = 0; i < templates.Count(); ++i) {
        const double score = scores[static_cast<std::size_t>(i)];
        if (score > best) {  // strict: on equal scores the earlier record stays best
            best = score;
            bestIndex = i;
        }
    }
    report(templates.Record(bestIndex).id, best);
    return 1;
}
