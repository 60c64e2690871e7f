// Matching aligned by the offset the lines vote for: forms without the reference
// corner match their own template wherever the page lies, an evenly ruled table is
// not taken one row off, and a form of other lines stays far below.
#include "match/vote_align.h"

#include <gtest/gtest.h>

#include <vector>

#include "match/form_lines.h"
#include "match/normalise.h"
#include "match/score.h"

namespace {

using matchtest::LineSets;
using matchtest::MakeLine;
using matchtest::RecordOf;

constexpr int32_t kW = 2480;
constexpr int32_t kH = 3508;

// Columns that stop 40 pixels short of the rules above and below them: no vertical
// line begins on a horizontal one, so neither set has a reference corner.
LineSets ColumnsShortOfTheRules() {
    LineSets s;
    for (int32_t y : {400, 700, 1100, 1500, 2300}) s.horizontal.push_back(MakeLine(200, y, 2250, y));
    s.horizontal.push_back(MakeLine(200, 2900, 1400, 2900));  // a rule for a signature
    for (int32_t x : {200, 900, 1600, 2250}) s.vertical.push_back(MakeLine(x, 740, x, 1460));
    s.vertical.push_back(MakeLine(1200, 1540, 1200, 2260));
    return s;
}

// A form of rules only: the ends of its lines give the column.
LineSets RulesOnly() {
    LineSets s;
    s.horizontal = {MakeLine(300, 500, 2000, 500), MakeLine(300, 800, 1500, 800), MakeLine(900, 1200, 2100, 1200),
                    MakeLine(300, 1600, 2100, 1600)};
    return s;
}

double Score(const LineTemplate& record, const LineSets& page, MatchAlignment alignment) {
    std::vector<double> scores;
    CTemplateStore store;
    EXPECT_TRUE(store.Append(record));
    EXPECT_EQ(ScoreEveryTemplate(store, 1, page.horizontal.data(), static_cast<int32_t>(page.horizontal.size()),
                                 page.vertical.data(), static_cast<int32_t>(page.vertical.size()), kW, kH, 0.0, scores,
                                 alignment),
              1);
    return scores.empty() ? -1.0 : scores[0];
}

struct ShiftCase {
    const char* name;
    LineSets (*form)();
    int32_t dx, dy;
    double score;  // a page without vertical lines scores 0.0 however well it lies
};

LineSets EvenTable() { return matchtest::EvenGrid(9, 6, 200, 2200, 300, 3100); }

TEST(VoteAlignment, APageMatchesItsOwnTemplateWhereverItLies) {
    const ShiftCase cases[] = {
        {"short columns, in place", ColumnsShortOfTheRules, 0, 0, 1.0},
        {"short columns, shifted", ColumnsShortOfTheRules, 37, -90, 1.0},
        {"short columns, far", ColumnsShortOfTheRules, -150, 150, 1.0},
        {"even table: not one row off", EvenTable, 25, 340, 1.0},
        {"rules only: the ends give the column", RulesOnly, -120, 75, 0.0},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LineSets form = c.form();
        const LineTemplate record = RecordOf(4, form);
        const LineSets page = matchtest::ShiftAndTurn(form, c.dx, c.dy, 0.0, kW, kH);
        EXPECT_EQ(Score(record, page, MatchAlignment::kVote), c.score);

        // The offset itself: template = detected + offset.
        CTemplateScorer scorer;
        scorer.SetAlignment(MatchAlignment::kVote);
        ASSERT_TRUE(scorer.SetDetected(page.horizontal.data(), static_cast<int32_t>(page.horizontal.size()),
                                       page.vertical.data(), static_cast<int32_t>(page.vertical.size())));
        (void)scorer.Score(record);
        ASSERT_TRUE(scorer.VoteFound());
        EXPECT_EQ(scorer.LastOffset().dx, -c.dx);
        EXPECT_EQ(scorer.LastOffset().dy, -c.dy);
    }
    // On its corner the form without one cannot be aligned.
    const LineSets form = ColumnsShortOfTheRules();
    EXPECT_EQ(Score(RecordOf(4, form), form, MatchAlignment::kReferenceCorner), 0.0);
}

TEST(VoteAlignment, AnotherFormStaysFarBelowTheRightOne) {
    const LineSets page = matchtest::ShiftAndTurn(ColumnsShortOfTheRules(), 20, 45, 0.0, kW, kH);
    EXPECT_EQ(Score(RecordOf(1, ColumnsShortOfTheRules()), page, MatchAlignment::kVote), 1.0);
    EXPECT_LT(Score(RecordOf(2, EvenTable()), page, MatchAlignment::kVote), 0.5);
    EXPECT_LT(Score(RecordOf(3, RulesOnly()), page, MatchAlignment::kVote), 0.5);
}

TEST(VoteAlignment, NothingToVoteWithScoresZero) {
    const LineSets form = ColumnsShortOfTheRules();
    LineSets shortLines;
    shortLines.horizontal = {MakeLine(100, 100, 140, 100)};  // below the voting length
    shortLines.vertical = {MakeLine(100, 100, 100, 150)};
    EXPECT_EQ(Score(RecordOf(1, form), LineSets{}, MatchAlignment::kVote), 0.0);
    EXPECT_EQ(Score(RecordOf(1, form), shortLines, MatchAlignment::kVote), 0.0);
    EXPECT_EQ(Score(RecordOf(1, LineSets{}), form, MatchAlignment::kVote), 0.0);
}

TEST(VoteAlignment, OffsetsBeyondTheSearchAndAbsurdCoordinatesGiveNoFault) {
    LineSets far = ColumnsShortOfTheRules();
    LineTemplate record = RecordOf(1, far);
    for (int32_t i = 0; i < record.horizontalCount; ++i) {
        record.horizontalLines[i].y1 = record.horizontalLines[i].y2 = 2000000000 - i;
        record.horizontalLines[i].x2 = -2000000000;
    }
    EXPECT_GE(Score(record, far, MatchAlignment::kVote), 0.0);
    const LineSets shifted = matchtest::ShiftAndTurn(far, 0, kVoteMaxOffset + 100, 0.0, kW, 2 * kH);
    EXPECT_LT(Score(RecordOf(1, far), shifted, MatchAlignment::kVote), 1.0);
}

}  // namespace
