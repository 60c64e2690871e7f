// Match scoring: alignment, pairing rules, the length sums and the score rules.
#include "match/score.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "match/form_lines.h"
#include "match/reference_match.h"

namespace {

using matchtest::LineSets;
using matchtest::MakeLine;
using matchtest::RecordOf;

double Score(const LineTemplate& r, const LineSets& d, MatchPartners* partners = nullptr) {
    return ScoreTemplate(r, d.horizontal.data(), static_cast<int32_t>(d.horizontal.size()), d.vertical.data(),
                         static_cast<int32_t>(d.vertical.size()), partners);
}

LineSets Table() { return matchtest::EvenGrid(8, 5, 200, 2200, 300, 3100); }

LineSets Shifted(const LineSets& s, int32_t dx, int32_t dy) { return matchtest::ShiftAndTurn(s, dx, dy, 0.0, 2480, 3508); }

TEST(ScoreTemplate, IdenticalSetsScoreOneAtAnyCommonOffset) {
    const LineSets form = Table();
    const LineTemplate r = RecordOf(1, form);
    for (const auto& [dx, dy] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {37, -55}, {-900, 1200}}) {
        SCOPED_TRACE(dx);
        EXPECT_EQ(Score(r, Shifted(form, dx, dy)), 1.0);
    }
}

TEST(AlignLineSets, GivesBothCornersOrNone) {
    const LineSets form = Table();
    const LineTemplate r = RecordOf(1, form);
    const LineSets page = Shifted(form, 25, -40);
    ReferencePoint t{0, 0};
    ReferencePoint d{0, 0};
    ASSERT_TRUE(AlignLineSets(r.horizontalLines, 8, r.verticalLines, 5, page.horizontal.data(), 8,
                              page.vertical.data(), 5, t, d));
    EXPECT_EQ(t.column, 200);
    EXPECT_EQ(t.row, 300);
    EXPECT_EQ(d.column, 225);
    EXPECT_EQ(d.row, 260);
    ReferencePoint t2{1, 2};
    ReferencePoint d2{3, 4};
    EXPECT_FALSE(AlignLineSets(r.horizontalLines, 8, r.verticalLines, 5, page.horizontal.data(), 8,
                               page.vertical.data(), 1, t2, d2));
    EXPECT_EQ(t2.column, 1);
    EXPECT_EQ(d2.row, 4);
}

TEST(ScoreTemplate, UnreadFieldsChangeNothing) {
    const LineSets form = Table();
    const LineSets page = matchtest::ShiftAndTurn(form, 20, 30, 0.0, 2480, 3508);
    LineSets partial = form;
    partial.horizontal.pop_back();
    for (const LineSets& t : {form, partial}) {
        LineTemplate plain = RecordOf(1, t);
        LineTemplate noisy = plain;
        noisy.reserved = -123;
        std::mt19937 rng(3);
        for (TemplateLine* set : {noisy.horizontalLines, noisy.verticalLines}) {
            for (int32_t i = 0; i < kTemplateSlots; ++i) {
                set[i].candidate = static_cast<int32_t>(rng());
                set[i].kind = static_cast<int32_t>(rng());
                set[i].angle = std::numeric_limits<double>::quiet_NaN();
                set[i].width = -1e300;
                set[i].offSkew = 1;
                set[i].reliable = static_cast<int32_t>(rng());
            }
        }
        EXPECT_EQ(Score(noisy, page), Score(plain, page));
    }
}

TEST(ScoreTemplate, ASetThatCannotBeAlignedScoresZero) {
    const LineSets form = Table();
    // One vertical line only: no horizontal line has two verticals beginning on it.
    LineSets oneVertical = matchtest::EvenGrid(8, 2, 200, 2200, 300, 3100);
    oneVertical.vertical.pop_back();
    MatchPartners partners;
    EXPECT_EQ(Score(RecordOf(1, oneVertical), form, &partners), 0.0);
    EXPECT_EQ(Score(RecordOf(1, form), oneVertical, &partners), 0.0);
    ASSERT_EQ(partners.detectedHorizontal.size(), 8u);
    for (int32_t p : partners.detectedHorizontal) {
        EXPECT_EQ(p, -1);
    }
    EXPECT_EQ(Score(RecordOf(1, form), LineSets{}), 0.0);
}

TEST(ScoreTemplate, TemplateWithoutCountedLinesFitsOnlySmallPages) {
    // Horizontal lines of 400 and vertical lines of 100 pixels count nowhere in the
    // template sums (longer than 400 and 100 needed), but the box can be aligned.
    const LineTemplate r = RecordOf(3, matchtest::Grid({0, 100}, {0, 400}, 0, 400, 0, 100));
    // Detected: two horizontal lines of 999 (1998 counted); the 100-pixel
    // verticals count nowhere either.
    LineSets under = matchtest::Grid({0, 100}, {0, 999}, 0, 999, 0, 100);
    EXPECT_EQ(Score(r, under), 1.0);
    LineSets over = under;
    over.horizontal[1] = MakeLine(0, 100, 1001, 100);  // 999 + 1001 = 2000
    EXPECT_EQ(Score(r, over), 0.0);
}

TEST(ScoreTemplate, HorizontalPairsBoundOnlyEndPointOne) {
    // A box with one more line inside. The extra detected line lies so that
    // d1 = 100 (60, 80), its length is 901 against 1000 (delta 99), and d2 = 199.
    LineSets t = matchtest::Grid({0, 2000}, {0, 1000}, 0, 1000, 0, 2000);
    LineSets d = t;
    t.horizontal.push_back(MakeLine(0, 1000, 1000, 1000));
    d.horizontal.push_back(MakeLine(60, 1080, 954, 1194));
    MatchPartners p;
    (void)Score(RecordOf(1, t), d, &p);
    EXPECT_EQ(p.detectedHorizontal[2], 2);
    EXPECT_EQ(p.templateHorizontal[2], 2);

    // The same distances between two vertical lines: d2 is not below 150.
    LineSets tv = matchtest::Grid({0, 2000}, {0, 1000}, 0, 1000, 0, 2000);
    LineSets dv = tv;
    tv.vertical.push_back(MakeLine(500, 500, 500, 1500));
    dv.vertical.push_back(MakeLine(580, 560, 694, 1454));
    (void)Score(RecordOf(1, tv), dv, &p);
    EXPECT_EQ(p.detectedVertical[2], -1);
    EXPECT_EQ(p.templateVertical[2], -1);
    EXPECT_EQ(p.detectedVertical[1], 1);
}

TEST(ScoreTemplate, QualityExactlyPointNineCountsWhereTheRulesSay) {
    // A table plus one extra line of quality 0.9 far from anything on one side.
    const LineSets form = Table();
    struct Case {
        const char* name;
        bool onTemplate;
        bool horizontal;
        bool counted;  // does the unpaired line lower the score
    } cases[] = {
        {"unpaired detected horizontal (> Q)", false, true, true},
        {"unpaired detected vertical (>= 0.9)", false, false, true},
        {"unpaired template horizontal (>= 0.9)", true, true, true},
        {"unpaired template vertical (> 0.9 fails)", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineSets extra = form;
        // Far below the table (template rows end at 3100): no partner within 150.
        const FrameLine line =
            c.horizontal ? MakeLine(200, 3400, 1200, 3400, 0.9) : MakeLine(2400, 300, 2400, 900, 0.9);
        (c.horizontal ? extra.horizontal : extra.vertical).push_back(line);
        const double score = c.onTemplate ? Score(RecordOf(1, extra), form) : Score(RecordOf(1, form), extra);
        if (c.counted) {
            EXPECT_LT(score, 1.0);
        } else {
            EXPECT_EQ(score, 1.0);
        }
    }
    // A seeker of quality 0.9 (>= Q) finds its partner.
    LineSets faint = form;
    faint.horizontal[3].quality = 0.9;
    MatchPartners p;
    EXPECT_EQ(Score(RecordOf(1, form), faint, &p), 1.0);
    EXPECT_EQ(p.detectedHorizontal[3], 3);
}

TEST(ScoreTemplate, TwoDetectedLinesMayShareOnePartner) {
    const LineSets form = Table();
    LineSets doubled = form;
    // A second copy of row 4, 10 pixels lower.
    FrameLine twin = doubled.horizontal[4];
    twin.y1 += 10;
    twin.y2 += 10;
    doubled.horizontal.insert(doubled.horizontal.begin() + 5, twin);
    MatchPartners p;
    EXPECT_EQ(Score(RecordOf(1, form), doubled, &p), 1.0);
    EXPECT_EQ(p.detectedHorizontal[4], 4);
    EXPECT_EQ(p.detectedHorizontal[5], 4);
    EXPECT_EQ(p.templateHorizontal[4], 4);  // the nearer one, cost 0
}

TEST(ScoreTemplate, EqualCostsPairWithTheLowerIndex) {
    // A detected line at row 1000 between template lines at rows 1010 (index 2)
    // and 990 (index 3): both cost 10 + 10 + 0.
    LineSets t = matchtest::Grid({0, 2000}, {0, 1000}, 0, 1000, 0, 2000);
    LineSets d = t;
    t.horizontal.push_back(MakeLine(0, 1010, 1000, 1010));
    t.horizontal.push_back(MakeLine(0, 990, 1000, 990));
    d.horizontal.push_back(MakeLine(0, 1000, 1000, 1000));
    t.vertical.push_back(MakeLine(510, 0, 510, 2000));
    t.vertical.push_back(MakeLine(490, 0, 490, 2000));
    d.vertical.push_back(MakeLine(500, 0, 500, 2000));
    MatchPartners p;
    (void)Score(RecordOf(1, t), d, &p);
    EXPECT_EQ(p.detectedHorizontal[2], 2);
    EXPECT_EQ(p.detectedVertical[2], 2);
    EXPECT_EQ(p.templateHorizontal[3], 2);
}

TEST(ScoreTemplate, PartialOverlapScoresTheShareOfPairedLength) {
    // The detected page lacks the last vertical line of the template.
    const LineSets form = Table();
    LineSets missing = form;
    missing.vertical.pop_back();
    // Template: 8 * 2000 horizontal + 5 * 2800 vertical = 30000; 2800 unpaired.
    const double expected = 0.5 * ((30000.0 - 2800.0) / 30000.0 + 1.0);
    EXPECT_DOUBLE_EQ(Score(RecordOf(1, form), missing), expected);
}

// Random tables: jittered end points, shortened, dropped and extra lines, mixed
// qualities. Compared with the plain step-by-step scorer.
LineSets RandomTable(std::mt19937& rng) {
    std::uniform_int_distribution<int32_t> rows(2, 14);
    std::uniform_int_distribution<int32_t> cols(2, 10);
    std::uniform_int_distribution<int32_t> place(50, 400);
    std::uniform_int_distribution<int32_t> gap(60, 260);
    std::uniform_int_distribution<int32_t> jitter(-6, 6);
    std::uniform_int_distribution<int32_t> percent(0, 99);
    std::uniform_int_distribution<int32_t> cut(0, 700);
    std::uniform_real_distribution<double> faint(0.85, 1.0);
    const auto quality = [&](std::mt19937& g) { return percent(g) < 15 ? faint(g) : 1.0; };
    const int32_t nh = rows(rng);
    const int32_t nv = cols(rng);
    const int32_t left = place(rng);
    const int32_t top = place(rng);
    std::vector<int32_t> ys{top};
    std::vector<int32_t> xs{left};
    for (int32_t i = 1; i < nh; ++i) {
        ys.push_back(ys.back() + gap(rng));
    }
    for (int32_t i = 1; i < nv; ++i) {
        xs.push_back(xs.back() + 2 * gap(rng));
    }
    LineSets s;
    for (int32_t y : ys) {
        const int32_t x1 = left + (percent(rng) < 20 ? cut(rng) : 0) + jitter(rng);
        s.horizontal.push_back(
            MakeLine(x1, y + jitter(rng), xs.back() + jitter(rng), y + jitter(rng), quality(rng)));
    }
    for (int32_t x : xs) {
        const int32_t y1 = top + (percent(rng) < 20 ? cut(rng) : 0) + jitter(rng);
        s.vertical.push_back(MakeLine(x + jitter(rng), y1, x + jitter(rng), ys.back() + jitter(rng), quality(rng)));
    }
    return s;
}

// The table as another scan shows it: shifted, every end moved a little, lines
// lost and noise lines found.
LineSets Rescan(const LineSets& t, std::mt19937& rng) {
    std::uniform_int_distribution<int32_t> shift(-80, 80);
    std::uniform_int_distribution<int32_t> jitter(-9, 9);
    std::uniform_int_distribution<int32_t> percent(0, 99);
    std::uniform_int_distribution<int32_t> coord(0, 2000);
    const int32_t dx = shift(rng);
    const int32_t dy = shift(rng);
    LineSets d;
    for (const auto& [from, to] : {std::make_pair(&t.horizontal, &d.horizontal), std::make_pair(&t.vertical, &d.vertical)}) {
        for (const FrameLine& l : *from) {
            if (percent(rng) < 10) {
                continue;
            }
            to->push_back(MakeLine(l.x1 + dx + jitter(rng), l.y1 + dy + jitter(rng), l.x2 + dx + jitter(rng),
                                   l.y2 + dy + jitter(rng), l.quality));
        }
        if (percent(rng) < 30) {
            const int32_t a = coord(rng);
            const int32_t b = coord(rng);
            to->push_back(to == &d.horizontal ? MakeLine(a, b, a + coord(rng), b + jitter(rng))
                                              : MakeLine(a, b, a + jitter(rng), b + coord(rng)));
        }
    }
    return d;
}

TEST(ScoreTemplate, AgreesWithThePlainScorerOnRandomTables) {
    std::mt19937 rng(12345);
    int32_t nonZero = 0;
    for (int32_t trial = 0; trial < 3000; ++trial) {
        const LineSets t = RandomTable(rng);
        const LineSets d = (trial % 4 == 0) ? RandomTable(rng) : Rescan(t, rng);
        const LineTemplate r = RecordOf(trial, t);
        const double fast = Score(r, d);
        const double plain = reference::Score(r, d.horizontal, d.vertical);
        ASSERT_EQ(fast, plain) << "trial " << trial;
        nonZero += fast > 0.0 ? 1 : 0;
    }
    EXPECT_GT(nonZero, 400);  // the cases exercise the pairing, not only failed alignment
}


// Lines on a coarse lattice of offsets around a fixed box, so that end distances
// land on 149, 150 and 151, lengths differ by 199, 200 and 201, and equal costs
// are common. The partner tables, not only the score, must equal those of the
// plain passes run in index order.
TEST(ScoreTemplate, PartnersAgreeWithThePlainPassesAtTheLimitsAndOnTies) {
    std::mt19937 rng(4711);
    const int32_t offsets[] = {0, 1, 30, 60, 90, 120, 149, 150, 151, 180, 299, 300};
    const int32_t horizontalLengths[] = {399, 400, 401, 450, 599, 600, 601, 650};
    const int32_t verticalLengths[] = {99, 100, 101, 150, 299, 300, 301, 350};
    const int32_t drift[] = {0, 30, 90, -30, -90};
    const double qualities[] = {1.0, 0.9, 0.8999999761581421, 0.85};
    const auto pick = [&](const auto& values) {
        return values[std::uniform_int_distribution<size_t>(0, std::size(values) - 1)(rng)];
    };
    std::uniform_int_distribution<int32_t> extra(0, 12);
    std::uniform_int_distribution<int32_t> shift(-500, 500);
    const auto addLines = [&](LineSets& s, int32_t dx, int32_t dy) {
        for (int32_t n = extra(rng); n > 0; --n) {
            const int32_t x = dx + pick(offsets);
            const int32_t y = dy + 300 + pick(offsets);
            s.horizontal.push_back(MakeLine(x, y, x + pick(horizontalLengths), y + pick(drift), pick(qualities)));
        }
        for (int32_t n = extra(rng); n > 0; --n) {
            const int32_t x = dx + 300 + pick(offsets);
            const int32_t y = dy + pick(offsets);
            s.vertical.push_back(MakeLine(x, y, x + pick(drift), y + pick(verticalLengths), pick(qualities)));
        }
    };
    const auto plain = [](const std::vector<FrameLine>& lines, int32_t dx, int32_t dy) {
        std::vector<reference::Line> out;
        for (const FrameLine& l : lines) {
            out.push_back({l.x1 - dx, l.y1 - dy, l.x2 - dx, l.y2 - dy, l.quality});
        }
        return out;
    };
    int32_t paired = 0;
    for (int32_t trial = 0; trial < 4000; ++trial) {
        SCOPED_TRACE(trial);
        // The box aligns both sides on its top left corner: (0, 0) and (dx, dy).
        LineSets t = matchtest::Grid({0, 2000}, {0, 3000}, 0, 3000, 0, 2000);
        const int32_t dx = shift(rng);
        const int32_t dy = shift(rng);
        LineSets d = matchtest::Grid({dy, dy + 2000}, {dx, dx + 3000}, dx, dx + 3000, dy, dy + 2000);
        addLines(t, 0, 0);
        addLines(d, dx, dy);
        const LineTemplate r = RecordOf(trial, t);
        MatchPartners p;
        const double fast = Score(r, d, &p);
        ASSERT_EQ(fast, reference::Score(r, d.horizontal, d.vertical));

        const auto th = plain(t.horizontal, 0, 0);
        const auto tv = plain(t.vertical, 0, 0);
        const auto dh = plain(d.horizontal, dx, dy);
        const auto dv = plain(d.vertical, dx, dy);
        std::vector<int32_t> pth(th.size()), ptv(tv.size()), pdh(dh.size()), pdv(dv.size());
        reference::Pass(dh, pdh, th, false);
        reference::Pass(th, pth, dh, false);
        reference::Pass(dv, pdv, tv, true);
        reference::Pass(tv, ptv, dv, true);
        ASSERT_EQ(p.detectedHorizontal, pdh);
        ASSERT_EQ(p.templateHorizontal, pth);
        ASSERT_EQ(p.detectedVertical, pdv);
        ASSERT_EQ(p.templateVertical, ptv);
        for (const auto* table : {&pdh, &pth, &pdv, &ptv}) {
            for (size_t i = 2; i < table->size(); ++i) {  // the extra lines past the box
                paired += (*table)[i] != -1 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(paired, 10000);  // the extra lines do pair, often among equal costs
}

}  // namespace
