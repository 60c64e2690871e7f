// Minimum line lengths at the ends of the int32 range: the driver's length for
// line building and the false-line test compute without overflow, and an extreme
// length gives the result of its ordinary neighbours.
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "dirline/dir_line.h"
#include "fixtures/page_drawing.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Two long horizontal lines with a glyph touching one of them.
CRasterImage LinesPage() {
    fixtures::Page p(600, 300);
    fixtures::HLine(p, 20, 580, 60, 2);
    fixtures::HLine(p, 20, 580, 200, 3);
    fixtures::TextRow(p, 100, 180, 6, 20, 9);
    return fixtures::ToRaster(p, 1);
}

std::vector<int32_t> FoundRows(int32_t minHor, int32_t minVer) {
    CRasterImage page = LinesPage();
    CDirLine d;
    d.SetParameters(1, DirLineParams{30, minVer, minHor, 15, 1, 1, 0, 15});
    EXPECT_EQ(d.Detect(page, 0, 0, page.width - 1, page.height - 1), ResultCode::kOk);
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < d.lineCount; ++i) rows.push_back(d.lines[static_cast<size_t>(i)].y1);
    return rows;
}

TEST(DirLineExtremeLengths, LongestLengthFindsNothingWithoutOverflow) {
    // The length plus its margin is held at the int32 limit: no line is that long.
    EXPECT_TRUE(FoundRows(kMax, 0).empty());
    EXPECT_TRUE(FoundRows(0, kMax).empty());
    EXPECT_TRUE(FoundRows(kMax, kMax).empty());
    EXPECT_TRUE(FoundRows(kMax - 5, 1).empty());
}

TEST(DirLineExtremeLengths, MostNegativeLengthActsAsAnyNegativeOne) {
    const std::vector<int32_t> ordinary = FoundRows(-1, -1);
    ASSERT_EQ(ordinary.size(), 2u);
    struct Case {
        int32_t minHor, minVer;
    };
    for (const Case c : {Case{kMin, -1}, Case{-1, kMin}, Case{kMin, kMin}, Case{kMin + 1, -7}}) {
        SCOPED_TRACE(testing::Message() << c.minHor << ", " << c.minVer);
        EXPECT_EQ(FoundRows(c.minHor, c.minVer), ordinary);
    }
}

}  // namespace
