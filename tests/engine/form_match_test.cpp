// Template matching end to end: templates are made from the lines detected on drawn
// forms, written to a file, and pages drawn again (shifted, slightly turned) are
// matched against the file through the exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/line_engine.h"
#include "fixtures/page_drawing.h"
#include "fixtures/temp_files.h"
#include "match/line_template.h"
#include "match/template_builder.h"
#include "quillet/quillet.h"

namespace {

// Three layouts that differ by more than the pairing tolerances.
fixtures::FormLayout Layout(int32_t which, int32_t dx, int32_t dy) {
    fixtures::FormLayout f = fixtures::SmallFormLayout();
    f.text = false;
    if (which == 1) {  // a small table in the top left corner
        f.right = 700;
        f.bottom = 400;
        f.rows = 2;
        f.cols = 2;
    } else if (which == 2) {  // one row of eight narrow cells
        f.top = 300;
        f.bottom = 500;
        f.rows = 1;
        f.cols = 8;
    }
    f.left += dx;
    f.right += dx;
    f.top += dy;
    f.bottom += dy;
    return f;
}

CRasterImage Draw(int32_t which, int32_t dx, int32_t dy, double angle) {
    fixtures::Page p = fixtures::DrawForm(Layout(which, dx, dy));
    if (angle != 0.0) p = fixtures::Rotate(p, angle);
    return fixtures::ToRaster(p, 8, 25, 230, 6);
}

// The template record of a page, as `quillet template` makes it.
LineTemplate TemplateOf(const CRasterImage& page, int32_t id) {
    CLineEngine engine;
    EXPECT_EQ(engine.LoadLineTemplate("/dev/null"), 1);
    EXPECT_EQ(engine.DetectFrame(page.rows, page.width, page.height, page.bitCount, 0, 0, page.width - 1,
                                 page.height - 1),
              1);
    auto record = std::make_unique<LineTemplate>();
    const DetectedPage p = engine.Detected();
    EXPECT_EQ(BuildTemplateRecord(id, p.horizontal.lines, p.horizontal.count, p.vertical.lines, p.vertical.count,
                                  p.width, p.height, p.skew, *record, nullptr, nullptr),
              kBuildDone);
    return *record;
}

struct Match {
    int32_t id;
    double score;
};

Match MatchPage(const std::string& store, const CRasterImage& page) {
    Match m{-9, -1.0};
    EXPECT_EQ(LoadLineTemplate(store.c_str()), 1);
    EXPECT_EQ(DetectFrame(page.rows, page.width, page.height, page.bitCount, 0, 0, page.width - 1, page.height - 1), 1);
    EXPECT_EQ(LineMatch(&m.id, &m.score), 1);
    FreeLineTemplate();
    return m;
}

class FormMatchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        store = fixtures::ProcessTempPrefix() + "forms.tpl";
        std::remove(store.c_str());
        for (int32_t which = 0; which < 3; ++which) {
            const LineTemplate t = TemplateOf(Draw(which, 0, 0, 0.0), 100 + which);
            ASSERT_EQ(WriteTemplateRecord(store, t, true), kTemplateWriteDone);
        }
    }
    static std::string store;
};
std::string FormMatchTest::store;

TEST_F(FormMatchTest, EachFormMatchesItsOwnTemplateExactly) {
    for (int32_t which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        const Match m = MatchPage(store, Draw(which, 0, 0, 0.0));
        EXPECT_EQ(m.id, 100 + which);
        EXPECT_DOUBLE_EQ(m.score, 1.0);
    }
}

TEST_F(FormMatchTest, ShiftedAndTurnedPagesStillFindTheirForm) {
    struct Case {
        int32_t which, dx, dy;
        double angle;
    } cases[] = {{0, 40, 25, 0.004}, {1, -30, 45, -0.006}, {2, 35, -20, 0.005}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        const Match m = MatchPage(store, Draw(c.which, c.dx, c.dy, c.angle));
        EXPECT_EQ(m.id, 100 + c.which);
        EXPECT_GT(m.score, 0.95);
    }
}

TEST_F(FormMatchTest, EqualScoresKeepTheEarlierRecord) {
    const std::string twice = fixtures::ProcessTempPrefix() + "twice.tpl";
    std::remove(twice.c_str());
    LineTemplate t = TemplateOf(Draw(1, 0, 0, 0.0), 7);
    ASSERT_EQ(WriteTemplateRecord(twice, t, true), kTemplateWriteDone);
    t.id = 8;
    ASSERT_EQ(WriteTemplateRecord(twice, t, true), kTemplateWriteDone);
    const Match m = MatchPage(twice, Draw(1, 0, 0, 0.0));
    EXPECT_EQ(m.id, 7);
    EXPECT_DOUBLE_EQ(m.score, 1.0);
}

}  // namespace
