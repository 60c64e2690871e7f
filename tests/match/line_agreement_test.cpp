// Line agreement after registration: the right form's lines coincide with its
// template's; a form drawn on the same pattern with rules a little elsewhere, or
// with long rules of its own, does not, though the match score pairs them all.
#include "match/line_agreement.h"

#include <gtest/gtest.h>

#include "match/form_lines.h"
#include "match/registration.h"
#include "match/score.h"

namespace {

using matchtest::LineSets;
using matchtest::MakeLine;
using matchtest::RecordOf;

constexpr int32_t kW = 2480;
constexpr int32_t kH = 3508;

LineSets Form(int32_t rowShift = 0, bool extraRule = false) {
    LineSets s;
    for (int32_t y : {400, 700, 1100, 1500, 2300}) s.horizontal.push_back(MakeLine(200, y + (y > 500 ? rowShift : 0), 2250, y + (y > 500 ? rowShift : 0)));
    for (int32_t x : {200, 900, 1600, 2250}) s.vertical.push_back(MakeLine(x, 400, x, 1500));
    s.vertical.push_back(MakeLine(1200, 1500, 1200, 2300));
    if (extraRule) s.horizontal.push_back(MakeLine(200, 1900, 2250, 1900));
    return s;
}

LineAgreement Agreement(const LineTemplate& record, const LineSets& page, const Similarity& t) {
    return MeasureLineAgreement(record, page.horizontal.data(), static_cast<int32_t>(page.horizontal.size()),
                                page.vertical.data(), static_cast<int32_t>(page.vertical.size()), t);
}

TEST(LineAgreement, TellsTheRightFormFromOneDrawnOnItsPattern) {
    const LineTemplate record = RecordOf(1, Form());
    struct Case {
        const char* name;
        LineSets page;
        double least, most;
    } cases[] = {
        {"the form itself", Form(), 1.0, 1.0},
        {"rows 30 px lower", Form(30), 0.0, 0.6},
        {"a long rule of its own", Form(0, true), 0.75, 0.95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The score pairs every line of these within its wide tolerances.
        CTemplateScorer scorer;
        scorer.SetAlignment(MatchAlignment::kVote);
        ASSERT_TRUE(scorer.SetDetected(c.page.horizontal.data(), static_cast<int32_t>(c.page.horizontal.size()),
                                       c.page.vertical.data(), static_cast<int32_t>(c.page.vertical.size())));
        EXPECT_GT(scorer.Score(record), 0.85);
        const LineAgreement a = Agreement(record, c.page, Similarity{});
        EXPECT_GE(a.score, c.least);
        EXPECT_LE(a.score, c.most);
        EXPECT_EQ(a.score, std::min(a.templateCover, a.pageCover));
    }
}

TEST(LineAgreement, ComesWithTheRegistrationOfAShiftedTurnedPage) {
    const LineSets form = Form();
    const LineTemplate record = RecordOf(3, form);
    const double skew = 0.02;
    const LineSets page = matchtest::ShiftAndTurn(form, -120, 64, skew, kW, kH);
    TemplateRegistration g;
    ASSERT_TRUE(RegisterOnTemplate(record, page.horizontal.data(), static_cast<int32_t>(page.horizontal.size()),
                                   page.vertical.data(), static_cast<int32_t>(page.vertical.size()), kW, kH, skew,
                                   MatchAlignment::kVoteRefined, g));
    EXPECT_GE(g.agreement.score, 0.98);
    EXPECT_GE(g.agreement.endShare, 0.95);
}

TEST(LineAgreement, NoLinesAgreeNothing) {
    const LineAgreement none = MeasureLineAgreement(RecordOf(1, Form()), nullptr, 5, nullptr, 3, Similarity{});
    EXPECT_EQ(none.score, 0.0);
    EXPECT_EQ(none.templateCover, 0.0);
    const LineSets form = Form();
    const LineAgreement emptyTemplate = Agreement(RecordOf(1, LineSets{}), form, Similarity{});
    EXPECT_EQ(emptyTemplate.score, 0.0);
}

}  // namespace
