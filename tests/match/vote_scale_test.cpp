// The refined vote on pages scanned larger or smaller than their template: the
// scale the long lines vote for, the least-squares fit over the pairs, and a
// known resolution ratio given as the expected scale.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "match/form_lines.h"
#include "match/normalise.h"
#include "match/registration.h"
#include "match/score.h"
#include "match/similarity_fit.h"

namespace {

using matchtest::LineSets;
using matchtest::MakeLine;
using matchtest::RecordOf;

constexpr int32_t kW = 2480;
constexpr int32_t kH = 3508;

// A form without a reference corner: rules, columns that stop short of them, a
// box of its own lower down.
LineSets ShortColumnsForm() {
    LineSets s;
    for (int32_t y : {400, 700, 1100, 1500, 2300}) s.horizontal.push_back(MakeLine(200, y, 2250, y));
    s.horizontal.push_back(MakeLine(200, 2900, 1400, 2900));
    s.horizontal.push_back(MakeLine(1600, 3100, 2200, 3100));
    for (int32_t x : {200, 900, 1600, 2250}) s.vertical.push_back(MakeLine(x, 740, x, 1460));
    s.vertical.push_back(MakeLine(1200, 1540, 1200, 2260));
    s.vertical.push_back(MakeLine(1600, 2700, 1600, 3300));
    return s;
}

// The lines scaled by `scale` about the origin, then shifted.
LineSets Scaled(const LineSets& in, double scale, int32_t dx, int32_t dy) {
    LineSets out = in;
    for (auto* set : {&out.horizontal, &out.vertical}) {
        for (FrameLine& l : *set) {
            l.x1 = static_cast<int32_t>(std::lround(l.x1 * scale)) + dx;
            l.y1 = static_cast<int32_t>(std::lround(l.y1 * scale)) + dy;
            l.x2 = static_cast<int32_t>(std::lround(l.x2 * scale)) + dx;
            l.y2 = static_cast<int32_t>(std::lround(l.y2 * scale)) + dy;
        }
    }
    return out;
}

double ScoreOf(const LineTemplate& record, const LineSets& page, MatchAlignment alignment, double expected = 1.0) {
    CTemplateStore store;
    EXPECT_TRUE(store.Append(record));
    std::vector<double> scores;
    const std::vector<double> scales{expected};
    EXPECT_EQ(ScoreEveryTemplate(store, 1, page.horizontal.data(), static_cast<int32_t>(page.horizontal.size()),
                                 page.vertical.data(), static_cast<int32_t>(page.vertical.size()), kW, kH, 0.0, scores,
                                 alignment, expected == 1.0 ? nullptr : &scales),
              1);
    return scores.empty() ? -1.0 : scores[0];
}

struct ScaleCase {
    const char* name;
    double scale;  // page = scale * template + shift
    int32_t dx, dy;
    double expected;  // the expected scale given (template dpi / page dpi)
};

TEST(VoteScale, ScaledPagesMatchTheirTemplateAndRegisterToThePixel) {
    const ScaleCase cases[] = {
        {"same size", 1.0, 40, -30, 1.0},
        {"3 % larger", 1.03, -60, 25, 1.0},
        {"2 % smaller", 0.98, 70, 90, 1.0},
        {"1.3 % larger, shifted far", 1.013, -140, 145, 1.0},
        {"200 dpi against 300 dpi, told", 2.0 / 3.0, 30, -20, 1.5},
        {"200 dpi scanned 2 % small, told 1.5", 2.0 / 3.0 * 0.98, 30, -20, 1.5},
    };
    const LineSets form = ShortColumnsForm();
    const LineTemplate record = RecordOf(7, form);
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LineSets page = Scaled(form, c.scale, c.dx, c.dy);
        EXPECT_GE(ScoreOf(record, page, MatchAlignment::kVoteRefined, c.expected), 0.99);

        TemplateRegistration g;
        ASSERT_TRUE(RegisterOnTemplate(record, page.horizontal.data(), static_cast<int32_t>(page.horizontal.size()),
                                       page.vertical.data(), static_cast<int32_t>(page.vertical.size()), kW, kH, 0.0,
                                       MatchAlignment::kVoteRefined, g, c.expected));
        EXPECT_NEAR(g.scale, 1.0 / c.scale, 0.002);
        EXPECT_NEAR(g.rotation, 0.0, 0.001);
        // Where the transform puts the page's far corner of the form against the template's.
        const double px = 2250 * c.scale + c.dx, py = 3100 * c.scale + c.dy;
        const double tx = g.scale * (std::cos(g.rotation) * px - std::sin(g.rotation) * py) + g.shiftX;
        const double ty = g.scale * (std::sin(g.rotation) * px + std::cos(g.rotation) * py) + g.shiftY;
        EXPECT_LT(std::hypot(tx - 2250, ty - 3100), 2.0);
        EXPECT_LT(g.residual, 1.5);
    }
}

// Where the registration puts the page's point of the template's (x, y), against (x, y).
double FarCornerError(const LineTemplate& record, const LineSets& page, MatchAlignment alignment, double scale,
                      int32_t dx, int32_t dy) {
    TemplateRegistration g;
    EXPECT_TRUE(RegisterOnTemplate(record, page.horizontal.data(), static_cast<int32_t>(page.horizontal.size()),
                                   page.vertical.data(), static_cast<int32_t>(page.vertical.size()), kW, kH, 0.0,
                                   alignment, g));
    const double px = 2250 * scale + dx, py = 3100 * scale + dy;
    return std::hypot(g.scale * px + g.shiftX - 2250, g.scale * py + g.shiftY - 3100);
}

TEST(VoteScale, WithoutTheRefinementAScaledPageRegistersFarOff) {
    const LineSets form = ShortColumnsForm();
    const LineSets page = Scaled(form, 1.03, -60, 25);
    EXPECT_GT(FarCornerError(RecordOf(7, form), page, MatchAlignment::kVote, 1.03, -60, 25), 20.0);
    EXPECT_LT(FarCornerError(RecordOf(7, form), page, MatchAlignment::kVoteRefined, 1.03, -60, 25), 2.0);
    // A 200 dpi page is no match for its 300 dpi template unless the ratio is told.
    const LineSets small = Scaled(form, 2.0 / 3.0, 30, -20);
    EXPECT_LT(ScoreOf(RecordOf(7, form), small, MatchAlignment::kVoteRefined), 0.5);
}

TEST(VoteScale, AnotherFormStaysBelowWhenScaled) {
    LineSets other = matchtest::EvenGrid(9, 6, 200, 2200, 300, 3100);
    const LineSets page = Scaled(ShortColumnsForm(), 1.02, 10, 10);
    EXPECT_LT(ScoreOf(RecordOf(2, other), page, MatchAlignment::kVoteRefined), 0.6);
}

TEST(VoteScale, ExpectedScalesOfNoSenseCountAsOne) {
    const LineSets form = ShortColumnsForm();
    const LineTemplate record = RecordOf(7, form);
    for (const double bad : {0.0, -2.0, std::nan(""), HUGE_VAL}) {
        CTemplateScorer scorer;
        scorer.SetAlignment(MatchAlignment::kVoteRefined);
        ASSERT_TRUE(scorer.SetExpectedScale(bad));
        EXPECT_EQ(scorer.ExpectedScale(), 1.0);
        ASSERT_TRUE(scorer.SetDetected(form.horizontal.data(), static_cast<int32_t>(form.horizontal.size()),
                                       form.vertical.data(), static_cast<int32_t>(form.vertical.size())));
        EXPECT_EQ(scorer.Score(record), 1.0);
    }
}

// The fit alone: pairs of a known similarity give it back; too few pairs give none.
TEST(SimilarityFit, PairsOfAKnownTransformGiveItBack) {
    const LineSets form = ShortColumnsForm();
    const Similarity truth{1.02 * std::cos(0.004), 1.02 * std::sin(0.004), -35.0, 48.0};
    std::vector<AlignedLine> th, tv, dh, dv;
    for (const FrameLine& l : form.horizontal) th.push_back(MakeAlignedLine(l.x1, l.y1, l.x2, l.y2, 1.0));
    for (const FrameLine& l : form.vertical) tv.push_back(MakeAlignedLine(l.x1, l.y1, l.x2, l.y2, 1.0));
    // Detected = truth^-1(template), so that template = truth(detected).
    const auto back = [&truth](const AlignedLine& t) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ApplyInverse(truth, static_cast<double>(t.x1), static_cast<double>(t.y1), x1, y1);
        ApplyInverse(truth, static_cast<double>(t.x2), static_cast<double>(t.y2), x2, y2);
        return MakeAlignedLine(static_cast<int32_t>(std::lround(x1)), static_cast<int32_t>(std::lround(y1)),
                               static_cast<int32_t>(std::lround(x2)), static_cast<int32_t>(std::lround(y2)), 1.0);
    };
    for (const AlignedLine& t : th) dh.push_back(back(t));
    for (const AlignedLine& t : tv) dv.push_back(back(t));
    std::vector<int32_t> ph(dh.size()), pv(dv.size());
    for (size_t i = 0; i < ph.size(); ++i) ph[i] = static_cast<int32_t>(i);
    for (size_t i = 0; i < pv.size(); ++i) pv[i] = static_cast<int32_t>(i);
    ph[2] = 4;  // one wrong pair, left out by the second round
    Similarity fit;
    ASSERT_TRUE(FitSimilarity(PairedSet{dh.data(), ph.data(), static_cast<int32_t>(dh.size()), th.data(),
                                        static_cast<int32_t>(th.size())},
                              PairedSet{dv.data(), pv.data(), static_cast<int32_t>(dv.size()), tv.data(),
                                        static_cast<int32_t>(tv.size())},
                              fit));
    EXPECT_NEAR(std::hypot(fit.a, fit.b), 1.02, 0.001);
    EXPECT_NEAR(std::atan2(fit.b, fit.a), 0.004, 0.0005);
    EXPECT_NEAR(fit.tx, -35.0, 1.5);
    EXPECT_NEAR(fit.ty, 48.0, 1.5);

    // One pair in all: nothing to fit.
    std::vector<int32_t> none(dv.size(), -1), one(dh.size(), -1);
    one[0] = 0;
    Similarity untouched{2.0, 0.0, 0.0, 0.0};
    EXPECT_FALSE(FitSimilarity(PairedSet{dh.data(), one.data(), static_cast<int32_t>(dh.size()), th.data(),
                                         static_cast<int32_t>(th.size())},
                               PairedSet{dv.data(), none.data(), static_cast<int32_t>(dv.size()), tv.data(),
                                         static_cast<int32_t>(tv.size())},
                               untouched));
    EXPECT_EQ(untouched.a, 2.0);
    // Null sets count as empty.
    EXPECT_FALSE(FitSimilarity(PairedSet{nullptr, nullptr, 5, nullptr, 5}, PairedSet{nullptr, nullptr, 5, nullptr, 5},
                               untouched));
}

}  // namespace
