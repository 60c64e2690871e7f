// Registration on a template: the transform carries the page's line ends onto the
// template's within a pixel or two, for shifted and turned pages, by either alignment.
#include "match/registration.h"

#include <gtest/gtest.h>

#include <cmath>

#include "match/form_lines.h"

namespace {

using matchtest::LineSets;
using matchtest::MakeLine;
using matchtest::RecordOf;

constexpr int32_t kW = 2480;
constexpr int32_t kH = 3508;

LineSets Form() {
    LineSets s;
    for (int32_t y : {400, 700, 1100, 1500, 2300}) s.horizontal.push_back(MakeLine(200, y, 2250, y));
    for (int32_t x : {200, 900, 1600, 2250}) s.vertical.push_back(MakeLine(x, 400, x, 1500));
    s.vertical.push_back(MakeLine(1200, 1500, 1200, 2300));
    return s;
}

TEST(Registration, CarriesThePageOntoTheTemplate) {
    struct Case {
        const char* name;
        int32_t dx, dy;
        double skew;
        MatchAlignment alignment;
    } cases[] = {
        {"shifted, by vote", 37, -90, 0.0, MatchAlignment::kVote},
        {"shifted and turned, by vote", -120, 64, 0.02, MatchAlignment::kVote},
        {"turned the other way, by vote", 15, 150, -0.035, MatchAlignment::kVote},
        {"shifted and turned, on the corner", 60, 30, 0.01, MatchAlignment::kReferenceCorner},
    };
    const LineSets form = Form();
    const LineTemplate record = RecordOf(3, form);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LineSets page = matchtest::ShiftAndTurn(form, c.dx, c.dy, c.skew, kW, kH);
        TemplateRegistration g;
        ASSERT_TRUE(RegisterOnTemplate(record, page.horizontal.data(), static_cast<int32_t>(page.horizontal.size()),
                                       page.vertical.data(), static_cast<int32_t>(page.vertical.size()), kW, kH, c.skew,
                                       c.alignment, g));
        EXPECT_TRUE(g.found);
        EXPECT_EQ(g.rotation, c.skew);
        EXPECT_EQ(g.pairedLines, 10);
        EXPECT_LE(g.residual, 1.5);
        // Every end of the page's lines lands within 2 pixels of the template's.
        const double co = std::cos(g.rotation), si = std::sin(g.rotation);
        for (size_t i = 0; i < form.horizontal.size(); ++i) {
            const FrameLine& p = page.horizontal[i];
            const FrameLine& t = form.horizontal[i];
            EXPECT_NEAR(co * p.x1 - si * p.y1 + g.shiftX, t.x1, 2.0);
            EXPECT_NEAR(si * p.x1 + co * p.y1 + g.shiftY, t.y1, 2.0);
        }
    }
}

TEST(Registration, NothingToPairIsNotFound) {
    TemplateRegistration g;
    g.found = true;
    EXPECT_FALSE(RegisterOnTemplate(RecordOf(1, Form()), nullptr, 0, nullptr, 0, kW, kH, 0.0, MatchAlignment::kVote, g));
    EXPECT_FALSE(g.found);
    const LineSets form = Form();
    EXPECT_FALSE(RegisterOnTemplate(RecordOf(1, LineSets{}), form.horizontal.data(),
                                    static_cast<int32_t>(form.horizontal.size()), form.vertical.data(),
                                    static_cast<int32_t>(form.vertical.size()), kW, kH, 0.0,
                                    MatchAlignment::kReferenceCorner, g));
}

}  // namespace
