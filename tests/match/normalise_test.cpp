// Turning detected lines by the page skew, and choosing the best template.
#include "match/normalise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "match/form_lines.h"
#include "match/reference_match.h"

namespace {

using matchtest::LineSets;
using matchtest::RecordOf;

// Page size in pixels shared by the tests. Both sides are even, so the integer centre (1239, 1753)
// lies half a pixel off the true one, which the expected sizes below reflect.
constexpr int32_t kW = 2480;
constexpr int32_t kH = 3508;

struct Result {
    int32_t status;
    int32_t id;
    double score;
};

// Runs MatchTemplates on the standard page size. The id 12345 and score -1.0 are values no test
// expects, so an output that was never written shows up as a failure.
Result Match(const CTemplateStore& store, const LineSets& d, double skew, int32_t frameDetected = 1) {
    Result r{0, 12345, -1.0};
    r.status = MatchTemplates(store, frameDetected, d.horizontal.data(), static_cast<int32_t>(d.horizontal.size()),
                              d.vertical.data(), static_cast<int32_t>(d.vertical.size()), kW, kH, skew, &r.id,
                              &r.score);
    return r;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros return without a value and so can't
// be used in a function that returns one.
CTemplateStore StoreOf(const std::vector<LineTemplate>& records) {
    CTemplateStore s;
    for (const LineTemplate& r : records) {
        EXPECT_TRUE(s.Append(r));
    }
    return s;
}

// Rows every 400 pixels from 300 to 3100 and columns every 500 from 200 to 2200; the divisions
// come out whole, so no spacing is rounded.
LineSets Table() { return matchtest::EvenGrid(8, 5, 200, 2200, 300, 3100); }

TEST(RotatedSize, CornersOfTheTurnedPage) {
    int32_t w = 0;
    int32_t h = 0;
    RotatedSize(kW, kH, 0.0, w, h);
    EXPECT_EQ(w, 2478);  // 2 * ((2480 - 1) div 2)
    EXPECT_EQ(h, 3506);
    // The angle is a hair under pi/2, so its cosine is slightly positive and the sums land just
    // above 2000 and 1000. Truncation then gives the exact sides; a cosine just below zero could
    // have given 1999.
    RotatedSize(1001, 2001, 1.57079632675, w, h);  // a quarter turn swaps the sides
    EXPECT_EQ(w, 2000);
    EXPECT_EQ(h, 1000);
    // In numbers: 2 * (1238.94 + 17.53) = 2512.9 gives 2512, and the height 2 * (1752.91 + 12.39)
    // = 3530.6 gives 3530.
    RotatedSize(kW, kH, 0.01, w, h);
    // |X3 - X0| = 2 (1239 cos + 1753 sin), |Y2 - Y1| = 2 (1753 cos + 1239 sin).
    EXPECT_EQ(w, static_cast<int32_t>(2 * (1239 * std::cos(0.01) + 1753 * std::sin(0.01))));
    EXPECT_EQ(h, static_cast<int32_t>(2 * (1753 * std::cos(0.01) + 1239 * std::sin(0.01))));
    // For an empty page (0 - 1) / 2 truncates to 0 in C++ integer division, so both half sides are
    // 0 and no negative size comes out.
    RotatedSize(0, 0, 0.3, w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST(RotatePoint, TinyOrUndefinedSkewsLeavePointsUnchanged) {
    // NaN needs its own handling because each ordered comparison with it is false, so a plain
    // "smaller than the limit" test would let it through to the turn. The sine and cosine of
    // infinity are NaN as well.
    const double skews[] = {0.0, 9.9e-8, -9.9e-8, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
    for (double skew : skews) {
        SCOPED_TRACE(skew);
        int32_t x = 0;
        int32_t y = 0;
        RotatePoint(1234, -56, skew, kW, kH, x, y);
        EXPECT_EQ(x, 1234);
        EXPECT_EQ(y, -56);
    }
}

TEST(RotatePoint, TurnsAboutThePageCentre) {
    int32_t x = 0;
    int32_t y = 0;
    // A positive skew moves a point right of the centre down.
    RotatePoint(2400, 1753, 0.01, kW, kH, x, y);
    int32_t cx = 0;
    int32_t cy = 0;
    // The turned centre is the yardstick, since a turn may also add an offset for the larger
    // turned page. The first point is 1161 pixels to the right, so it must end about 1161 *
    // sin(0.01) = 11.6 rows lower and still about 1161 columns to the right.
    RotatePoint(1239, 1753, 0.01, kW, kH, cx, cy);  // near the centre
    EXPECT_GT(y, cy + 10);
    EXPECT_GT(x, cx + 1100);
    // Beyond int32 the result saturates instead of overflowing.
    // x' = x (cos 0.5 + sin 0.5) + offset, about 2.9e9.
    RotatePoint(2147483647, 2147483647, -0.5, kW, kH, x, y);
    // Only x is checked: y' is about 2147483647 * (cos 0.5 - sin 0.5), some 8.6e8, which still
    // fits.
    EXPECT_EQ(x, 2147483647);
}

// Compares the precomputed turn, the one-call form and the plain reference. Equality is exact, so
// a change in the order of the floating-point steps or in the rounding of one of them can fail
// here. Sides go down to 1 and points may lie off the page.
TEST(RotatePoint, TurnComputedOnceEqualsTurnPerPoint) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<int32_t> coord(-500, 4000);
    std::uniform_int_distribution<int32_t> side(1, 5000);
    std::uniform_real_distribution<double> angle(-0.2, 0.2);
    for (int32_t i = 0; i < 20000; ++i) {
        const int32_t w = side(rng);
        const int32_t h = side(rng);
        const double skew = angle(rng);
        const int32_t px = coord(rng);
        const int32_t py = coord(rng);
        const PageRotation turn = MakePageRotation(w, h, skew);
        int32_t ax = 0, ay = 0, bx = 0, by = 0, rx = 0, ry = 0;
        RotatePoint(turn, px, py, ax, ay);
        RotatePoint(px, py, skew, w, h, bx, by);
        reference::Rotate(px, py, skew, w, h, rx, ry);
        ASSERT_EQ(ax, rx);
        ASSERT_EQ(ay, ry);
        ASSERT_EQ(bx, rx);
        ASSERT_EQ(by, ry);
    }
}

TEST(CopyRotatedLines, DoesNothingWithoutAFrameOrACopy) {
    const LineSets d = Table();
    std::vector<FrameLine> h(d.horizontal.size());
    std::vector<FrameLine> v(d.vertical.size());
    const PageRotation turn = MakePageRotation(kW, kH, 0.01);
    // The counts 8 and 5 must match Table(), as the function has no other way to know how long the
    // arrays are.
    EXPECT_EQ(CopyRotatedLines(0, turn, d.horizontal.data(), h.data(), 8, d.vertical.data(), v.data(), 5), 0);
    EXPECT_EQ(h[0].x2, 0);  // untouched
    EXPECT_EQ(CopyRotatedLines(1, turn, d.horizontal.data(), nullptr, 8, d.vertical.data(), v.data(), 5), 0);
    // One missing target stops the whole copy: the vertical array is valid here but still isn't
    // written, so a caller never gets half a result.
    EXPECT_EQ(v[0].y2, 0);
    ASSERT_EQ(CopyRotatedLines(1, turn, d.horizontal.data(), h.data(), 8, d.vertical.data(), v.data(), 5), 1);
    // Every field copied, both end points turned.
    int32_t x = 0;
    int32_t y = 0;
    RotatePoint(turn, d.vertical[4].x2, d.vertical[4].y2, x, y);
    EXPECT_EQ(v[4].x2, x);
    EXPECT_EQ(v[4].y2, y);
    EXPECT_EQ(v[4].quality, d.vertical[4].quality);
    EXPECT_EQ(v[4].width, d.vertical[4].width);
}

// An empty store is not an error: the status is 1, and only the id of -1 tells the caller that
// there was nothing to choose from.
TEST(MatchTemplates, EmptyStoreReportsMinusOne) {
    const Result r = Match(CTemplateStore{}, Table(), 0.0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.id, -1);
    EXPECT_EQ(r.score, 0.0);
}

TEST(MatchTemplates, WithoutADetectedFrameEveryRecordScoresZero) {
    const LineSets form = Table();
    const CTemplateStore store = StoreOf({RecordOf(7, form), RecordOf(8, form)});
    // The line arrays are never read: pass pointers that must not be touched.
    int32_t id = 0;
    double score = -1.0;
    // Address 16 with a count of a million would crash on the first read, so returning at all
    // shows that the lines are left alone when frameDetected is 0.
    EXPECT_EQ(MatchTemplates(store, 0, reinterpret_cast<const FrameLine*>(16), 1000000,
                             reinterpret_cast<const FrameLine*>(16), 1000000, kW, kH, 0.0, &id, &score),
              1);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(score, 0.0);
}

TEST(MatchTemplates, AllZeroScoresReportTheFirstRecord) {
    const LineSets form = Table();
    LineSets other = matchtest::EvenGrid(3, 3, 100, 900, 100, 700);
    const CTemplateStore store = StoreOf({RecordOf(4, other), RecordOf(5, form)});
    LineSets unalignable;  // nothing detected
    // The frame flag is 1 here but both line sets are empty, so no record can be aligned. The id
    // is then that of the first record, not -1, and callers have to use the score to tell this
    // from a real match.
    const Result r = Match(store, unalignable, 0.0);
    EXPECT_EQ(r.id, 4);
    EXPECT_EQ(r.score, 0.0);
}

TEST(MatchTemplates, TiesKeepTheEarlierRecord) {
    const LineSets form = Table();
    const CTemplateStore store = StoreOf({RecordOf(1, matchtest::EvenGrid(3, 3, 100, 900, 100, 700)),
                                          RecordOf(2, form), RecordOf(3, form)});
    // Records 2 and 3 hold the same lines and both reach 1.0; the first of them must stay, so the
    // order of records in the store decides ties.
    const Result r = Match(store, form, 0.0);
    EXPECT_EQ(r.id, 2);
    EXPECT_EQ(r.score, 1.0);
}

TEST(MatchTemplates, TheRightFormWinsAmongSeveral) {
    // Four forms that differ in their rows and columns; each page finds its own.
    const std::vector<LineSets> forms = {
        matchtest::EvenGrid(8, 5, 200, 2200, 300, 3100),
        matchtest::EvenGrid(12, 3, 200, 2200, 300, 3100),
        matchtest::Grid({300, 500, 1500, 3100}, {200, 900, 2200}, 200, 2200, 300, 3100),
        matchtest::EvenGrid(6, 7, 300, 2100, 400, 2000),
    };
    std::vector<LineTemplate> records;
    for (size_t i = 0; i < forms.size(); ++i) {
        records.push_back(RecordOf(100 + static_cast<int32_t>(i), forms[i]));
    }
    const CTemplateStore store = StoreOf(records);
    for (size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(i);
        // The page scanned 40 pixels right and 25 down, turned by 0.008 radians.
        const double skew = 0.008;
        // ShiftAndTurn with a positive skew raises the right side and RotatePoint with the same
        // skew lowers it, so the two cancel. The shift remains and has to be taken up by the
        // alignment.
        const LineSets page = matchtest::ShiftAndTurn(forms[i], 40, 25, skew, kW, kH);
        const Result r = Match(store, page, skew);
        EXPECT_EQ(r.id, 100 + static_cast<int32_t>(i));
        // Not 1.0, because the end points are rounded to whole pixels once when the page is built
        // and again when it is turned back.
        EXPECT_GT(r.score, 0.97);
    }
}

TEST(MatchTemplates, ShiftedAndTurnedPageStillScoresNearOne) {
    const LineSets form = Table();
    const CTemplateStore store = StoreOf({RecordOf(9, form)});
    // Both signs are needed: a turn in the wrong direction would still pass at 0.0 but would
    // double the skew at the others.
    for (const double skew : {-0.015, -0.004, 0.0, 0.006, 0.015}) {
        SCOPED_TRACE(skew);
        const LineSets page = matchtest::ShiftAndTurn(form, -35, 60, skew, kW, kH);
        const Result r = Match(store, page, skew);
        EXPECT_EQ(r.id, 9);
        EXPECT_GT(r.score, 0.99);
    }
}

TEST(MatchTemplates, ALaterRecordWinsOnlyWithAStrictlyHigherScore) {
    const LineSets form = Table();
    LineSets partial = form;
    // Record 1 lacks the vertical at column 2200 and comes first, so record 2 can only be reported
    // if its higher score replaces an earlier candidate.
    partial.vertical.pop_back();
    const CTemplateStore store = StoreOf({RecordOf(1, partial), RecordOf(2, form)});
    const Result r = Match(store, form, 0.0);
    EXPECT_EQ(r.id, 2);
    EXPECT_EQ(r.score, 1.0);
}

TEST(MatchTemplates, CountsBeyondTheSlotsAreClamped) {
    const LineSets form = Table();
    LineTemplate big = RecordOf(1, form);
    big.horizontalCount = 1000000;  // slots 8..49 are zero lines
    // A negative count is used as 0 and the million as 50. Without the clamp the matcher would
    // read far past the record's 50 slots.
    big.verticalCount = -3;
    LineTemplate fine = RecordOf(2, form);
    fine.horizontalCount = 8;
    const CTemplateStore store = StoreOf({big, fine});
    const Result r = Match(store, form, 0.0);
    EXPECT_EQ(r.id, 2);
    EXPECT_EQ(r.score, 1.0);
}

TEST(MatchTemplates, ArbitraryFileBytesGiveAScoreWithoutFaults) {
    // Random records (any counts, coordinates, NaN qualities), and the table with
    // lines reaching the ends of the int32 range added: a score in [0, 1] comes
    // back and nothing overflows.
    std::mt19937 rng(5);
    // Room for 200 records of random bytes, so the counts, coordinates and doubles can take nearly
    // any bit pattern.
    std::vector<uint8_t> bytes(kTemplateRecordBytes * 200);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(rng());
    }
    CTemplateStore store;
    ASSERT_EQ(ReadTemplateBytes(bytes.data(), bytes.size(), store), 1);
    LineSets extreme = Table();
    const int32_t lo = std::numeric_limits<int32_t>::min();
    const int32_t hi = std::numeric_limits<int32_t>::max();
    // Short enough not to change the corner, far enough to reach the int32 limits.
    extreme.horizontal.push_back(matchtest::MakeLine(hi - 1500, hi, hi, hi));
    extreme.horizontal.push_back(matchtest::MakeLine(lo, lo, lo + 1500, lo + 3));
    extreme.vertical.push_back(matchtest::MakeLine(hi, lo, hi, lo + 2000));
    extreme.vertical.push_back(matchtest::MakeLine(lo, hi - 2000, lo + 5, hi));
    // Appended after the 200 random records, so id -7 is reported only if its score is strictly
    // above all of theirs.
    ASSERT_TRUE(store.Append(RecordOf(-7, extreme)));
    for (const LineSets& page : {Table(), extreme}) {
        for (const double skew : {0.0, 0.01}) {
            const Result r = Match(store, page, skew);
            EXPECT_EQ(r.status, 1);
            // The two bounds also reject NaN, for which both comparisons are false.
            EXPECT_GE(r.score, 0.0);
            EXPECT_LE(r.score, 1.0);
            // The pages themselves are not turned, so with a skew of 0.01 the matcher tilts
            // straight lines and the winner isn't fixed; only the score range is checked then.
            if (skew == 0.0) {
                // The table aligns and pairs; the far lines stay unpaired.
                EXPECT_EQ(r.id, -7);
                EXPECT_GT(r.score, 0.5);
            }
        }
    }
    // Page and record hold the same lines, so even the far ones must pair with themselves for the
    // full score.
    EXPECT_EQ(Match(store, extreme, 0.0).score, 1.0);
}

TEST(MatchTemplates, AgreesWithThePlainMatcherOnRandomStores) {
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int32_t> rowsOf(3, 20);
    std::uniform_int_distribution<int32_t> shift(-60, 60);
    std::uniform_real_distribution<double> angle(-0.02, 0.02);
    for (int32_t trial = 0; trial < 40; ++trial) {
        std::vector<LineTemplate> records;
        std::vector<LineSets> forms;
        for (int32_t i = 0; i < 12; ++i) {
            // Row counts run from 3 to 20 and column counts from 3 / 2 + 2 = 3 to 20 / 2 + 2 = 12.
            // EvenGrid divides by the count less one, so neither may fall to 1. The order of the
            // two draws is up to the compiler, which is harmless as both matchers get the same
            // forms.
            forms.push_back(matchtest::EvenGrid(rowsOf(rng), rowsOf(rng) / 2 + 2, 200, 2200, 300, 3100));
            records.push_back(RecordOf(i, forms.back()));
        }
        // Pushing an element of the same vector is allowed even if the vector has to grow.
        records.push_back(records[3]);  // a tie
        const CTemplateStore store = StoreOf(records);
        const double skew = angle(rng);
        // With 40 trials and 12 forms, each form serves as the page at least three times.
        const LineSets page = matchtest::ShiftAndTurn(forms[static_cast<size_t>(trial % 12)], shift(rng), shift(rng),
                                                      skew, kW, kH);
        const Result r = Match(store, page, skew);
        int32_t id = 0;
        double score = 0.0;
        reference::Match(records, page.horizontal, page.vertical, kW, kH, skew, id, score);
        ASSERT_EQ(r.id, id) << trial;
        // Exact equality of doubles: the matcher has to add up its score so that it rounds just as
        // the reference does.
        ASSERT_EQ(r.score, score) << trial;
    }
}

}  // namespace
