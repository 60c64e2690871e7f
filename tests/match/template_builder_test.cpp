// Template records built from detected lines match the page they came from.
#include "match/template_builder.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixtures/temp_files.h"
#include "match/form_lines.h"
#include "match/normalise.h"

namespace {

using matchtest::LineSets;
using matchtest::MakeLine;

// Builds template records from line sets and checks them by matching pages against them. Records
// reach the matcher either straight through a store or through a file that is written and read
// back. Building and matching must use the same page size, and each takes the skew of its own
// page, since both turn the end points upright before lines are compared. The two helpers fix the
// page size, leaving each test to vary lines, skew and id.
constexpr int32_t kW = 2480;
constexpr int32_t kH = 3508;

ResultCode Build(int32_t id, const LineSets& d, double skew, LineTemplate& out, int32_t* dh = nullptr,
                 int32_t* dv = nullptr) {
    return BuildTemplateRecord(id, d.horizontal.data(), static_cast<int32_t>(d.horizontal.size()),
                               d.vertical.data(), static_cast<int32_t>(d.vertical.size()), kW, kH, skew, out, dh, dv);
}

// Checks the return code with EXPECT because ASSERT cannot be used in a function that returns a
// value. The score starts at -1, outside the valid range, so a call that never sets it fails the
// callers' checks.
double MatchScore(const CTemplateStore& store, const LineSets& d, double skew, int32_t& id) {
    double score = -1.0;
    EXPECT_EQ(MatchTemplates(store, 1, d.horizontal.data(), static_cast<int32_t>(d.horizontal.size()),
                             d.vertical.data(), static_cast<int32_t>(d.vertical.size()), kW, kH, skew, &id, &score),
              1);
    return score;
}

TEST(BuildTemplateRecord, TemplateOfASkewedPageMatchesThatPageExactly) {
    const LineSets page = matchtest::ShiftAndTurn(matchtest::EvenGrid(10, 6, 200, 2200, 300, 3100), 17, -9, 0.012,
                                                  kW, kH);
    LineTemplate r;
    // Starting at -1 shows that the zeros expected below were really written.
    int32_t dh = -1;
    int32_t dv = -1;
    ASSERT_EQ(Build(77, page, 0.012, r, &dh, &dv), kBuildDone);
    EXPECT_EQ(r.id, 77);
    EXPECT_EQ(r.horizontalCount, 10);
    EXPECT_EQ(r.verticalCount, 6);
    EXPECT_EQ(r.reserved, 0);
    EXPECT_EQ(dh, 0);
    EXPECT_EQ(dv, 0);
    // End points turned as matching turns them, other fields kept.
    int32_t x = 0;
    int32_t y = 0;
    // The expected point comes from the matcher's own rotation, so a different rounding in the
    // builder would show up here.
    RotatePoint(page.horizontal[2].x2, page.horizontal[2].y2, 0.012, kW, kH, x, y);
    EXPECT_EQ(r.horizontalLines[2].x2, x);
    EXPECT_EQ(r.horizontalLines[2].y2, y);
    EXPECT_EQ(r.horizontalLines[2].quality, page.horizontal[2].quality);
    EXPECT_EQ(r.horizontalLines[10].x1, 0);  // unused slots are zero

    CTemplateStore store;
    ASSERT_TRUE(store.Append(r));
    int32_t id = 0;
    // Exact equality holds because record and page are turned by the same skew to the same whole
    // pixels, so all counted length is paired.
    EXPECT_EQ(MatchScore(store, page, 0.012, id), 1.0);
    EXPECT_EQ(id, 77);
}

TEST(BuildTemplateRecord, KeepsTheFiftyLongestLinesInTheirOrder) {
    LineSets d;
    // 60 horizontal lines; line i is 1000 + (i % 7) * 10 long, so the shortest 10
    // (lengths 1000 and 1010, then ties broken toward the earlier line) go.
    std::vector<int32_t> lengths;
    for (int32_t i = 0; i < 60; ++i) {
        const int32_t len = 1000 + (i % 7) * 10;
        lengths.push_back(len);
        d.horizontal.push_back(MakeLine(100, 100 + 40 * i, 100 + len, 100 + 40 * i));
    }
    // A single vertical stays under the limit, which shows that the two directions are cut
    // separately.
    d.vertical.push_back(MakeLine(100, 100, 100, 2500));
    LineTemplate r;
    int32_t dh = 0;
    int32_t dv = 0;
    ASSERT_EQ(Build(1, d, 0.0, r, &dh, &dv), kBuildDone);
    EXPECT_EQ(dh, 10);
    EXPECT_EQ(dv, 0);
    ASSERT_EQ(r.horizontalCount, 50);
    // Lengths 1000 (i % 7 == 0: 9 lines) all go, and of length 1010 (9 lines) the
    // last one goes.
    std::vector<int32_t> kept;
    for (int32_t i = 0; i < 60; ++i) {
        if (i % 7 == 0 || i == 57) {
            continue;
        }
        kept.push_back(100 + 40 * i);
    }
    ASSERT_EQ(kept.size(), 50u);
    // Each line has its own row, 100 + 40 * i, so y1 alone identifies it and also proves the order
    // was kept.
    for (int32_t k = 0; k < 50; ++k) {
        EXPECT_EQ(r.horizontalLines[k].y1, kept[static_cast<size_t>(k)]) << k;
    }
}

// A null pointer is refused only when its count is not zero; an empty page still gives a valid,
// empty record.
TEST(BuildTemplateRecord, RefusesBrokenInput) {
    LineTemplate r;
    EXPECT_EQ(BuildTemplateRecord(1, nullptr, 3, nullptr, 0, kW, kH, 0.0, r, nullptr, nullptr), kBuildBadInput);
    EXPECT_EQ(BuildTemplateRecord(1, nullptr, -1, nullptr, 0, kW, kH, 0.0, r, nullptr, nullptr), kBuildBadInput);
    ASSERT_EQ(BuildTemplateRecord(5, nullptr, 0, nullptr, 0, kW, kH, 0.0, r, nullptr, nullptr), kBuildDone);
    EXPECT_EQ(r.horizontalCount, 0);
    EXPECT_EQ(r.verticalCount, 0);
    EXPECT_EQ(r.id, 5);
}

TEST(BuildTemplateRecord, FileOfBuiltTemplatesPicksTheRightForm) {
    fixtures::TempDir dir;
    const std::string path = dir.Path("forms.bin");
    // All three share the same outer box and so the same corner; only the inner lines tell them
    // apart.
    const std::vector<LineSets> forms = {
        matchtest::EvenGrid(8, 5, 200, 2200, 300, 3100),
        matchtest::EvenGrid(12, 3, 200, 2200, 300, 3100),
        matchtest::Grid({300, 500, 1500, 3100}, {200, 900, 2200}, 200, 2200, 300, 3100),
    };
    for (size_t i = 0; i < forms.size(); ++i) {
        LineTemplate r;
        ASSERT_EQ(Build(static_cast<int32_t>(i) + 1, forms[i], 0.0, r), kBuildDone);
        // False for the first record starts the file, true for later ones adds to it, so the count
        // of 3 below depends on this flag.
        ASSERT_EQ(WriteTemplateRecord(path, r, i > 0), kTemplateWriteDone);
    }
    CTemplateStore store;
    ASSERT_EQ(ReadTemplateFile(path, store), 1);
    ASSERT_EQ(store.Count(), 3);
    for (size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(i);
        const LineSets page = matchtest::ShiftAndTurn(forms[i], -30, 45, -0.01, kW, kH);
        int32_t id = 0;
        // Not exactly 1.0, because these templates were built unskewed: turning the page and
        // turning it back rounds end points to whole pixels.
        EXPECT_GT(MatchScore(store, page, -0.01, id), 0.97);
        EXPECT_EQ(id, static_cast<int32_t>(i) + 1);
    }
}

}  // namespace
