// The gray path: profile readers for 8 and 24 bits, and the valley finder with
// its depth, its shoulder-based core and its width rules.
#include <vector>

#include <gtest/gtest.h>

#include "dirline/gray_profile.h"
#include "fixtures/page_drawing.h"

namespace {

struct Valley {
    int32_t start, end, lo, hi, peak, valley;
    bool operator==(const Valley& o) const {
        return start == o.start && end == o.end && lo == o.lo && hi == o.hi && peak == o.peak && valley == o.valley;
    }
};

std::ostream& operator<<(std::ostream& os, const Valley& v) {
    return os << "{" << v.start << ".." << v.end << " core " << v.lo << ".." << v.hi << " peak " << v.peak
              << " valley " << v.valley << "}";
}

std::vector<Valley> Valleys(const std::vector<int32_t>& p, int32_t first, int32_t depth, int32_t maxWidth) {
    std::vector<ScanRun> out(p.size() + 4);
    std::vector<int32_t> work(p.size() + 4);
    const int32_t n = FindValleys(p.data(), first, first + static_cast<int32_t>(p.size()) - 1, out.data(), work.data(),
                                  depth, maxWidth);
    std::vector<Valley> v;
    for (int32_t i = 0; i < n; ++i) {
        const ScanRun& r = out[static_cast<size_t>(i)];
        v.push_back({r.start, r.end, r.lo, r.hi, r.peak, r.valley});
    }
    return v;
}

}  // namespace

TEST(GrayProfile, Valleys) {
    struct Case {
        const char* name;
        std::vector<int32_t> profile;
        int32_t first;
        int32_t depth;
        int32_t maxWidth;
        std::vector<Valley> want;
    };
    const Case cases[] = {
        {"one dark pair", {200, 200, 120, 120, 200, 200}, 0, 30, 15, {{1, 5, 2, 3, 200, 120}}},
        {"the same at coordinate 100", {200, 200, 120, 120, 200, 200}, 100, 30, 15, {{101, 105, 102, 103, 200, 120}}},
        {"a dip of only 20 levels", {200, 200, 180, 180, 200, 200}, 0, 30, 15, {}},
        {"a dip of exactly the depth", {200, 200, 170, 200, 200}, 0, 30, 15, {}},
        // The first valley is complete when the profile falls again after climbing back
        // above a third of the way; the run ends where the second fall begins.
        {"two valleys",
         {220, 220, 100, 100, 220, 220, 90, 220, 220},
         0,
         30,
         15,
         {{1, 5, 2, 3, 220, 100}, {5, 8, 6, 6, 220, 90}}},
        // A valley running into the end of the scan line: the core walk starts one
        // entry before the last.
        {"open at the end", {210, 210, 60, 60, 100}, 0, 30, 15, {{1, 4, 2, 3, 210, 60}}},
        // Still falling at the end: no turn upward, so nothing was recorded.
        {"falling into the end", {210, 210, 60, 60, 60}, 0, 30, 15, {}},
        // Levels are stored as one byte.
        {"levels above 255", {300, 300, 100, 300}, 0, 30, 15, {{1, 3, 2, 2, 300 & 0xFF, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Valleys(c.profile, c.first, c.depth, c.maxWidth), c.want);
    }
}

TEST(GrayProfile, LongShallowDescentRestarts) {
    // A slow slide of 1 level per pixel over 40 pixels, then a sharp dip: the
    // descent restarts once it is longer than maxWidth without being deep, so the
    // valley's start lies near the dip and not at the top of the slide.
    std::vector<int32_t> p;
    for (int32_t i = 0; i < 40; ++i) p.push_back(240 - i / 2);
    const int32_t shoulder = p.back();
    p.insert(p.end(), {100, 100, 100, shoulder, shoulder, shoulder});
    const std::vector<Valley> v = Valleys(p, 0, 30, 15);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_GT(v[0].start, 20);
    EXPECT_EQ(v[0].lo, 40);
    EXPECT_EQ(v[0].hi, 42);
    EXPECT_EQ(v[0].valley, 100);
}

TEST(GrayProfile, EmptyRange) {
    int32_t p[2] = {1, 2};
    ScanRun out[2];
    int32_t work[2];
    EXPECT_EQ(FindValleys(p, 5, 4, out, work, 30, 15), 0);
}

TEST(GrayProfile, ProfileReaders) {
    fixtures::Page page(12, 10);
    page.Set(3, 4, fixtures::kLineInk);
    page.Set(7, 2, fixtures::kLineInk);
    for (int32_t depth : {8, 24}) {
        SCOPED_TRACE(depth);
        CRasterImage img = fixtures::ToRaster(page, depth, 20, 235);
        if (depth == 24) img.rows[4][3 * 5 + 1] = 7;  // only the first byte of a pixel counts
        int32_t prof[16] = {};
        ASSERT_EQ(ReadColumnProfile(img.bits, img.stride, 3, 2, 6, prof, depth), 0);
        EXPECT_EQ(std::vector<int32_t>(prof, prof + 5), (std::vector<int32_t>{235, 235, 20, 235, 235}));
        ASSERT_EQ(ReadRowProfile(img.bits, img.stride, 4, 2, 6, prof, depth), 0);
        EXPECT_EQ(std::vector<int32_t>(prof, prof + 5), (std::vector<int32_t>{235, 20, 235, 235, 235}));
        prof[0] = -9;
        ASSERT_EQ(ReadRowProfile(img.bits, img.stride, 4, 6, 5, prof, depth), 0);
        EXPECT_EQ(prof[0], -9);  // an empty range stores nothing
    }
    CRasterImage one = fixtures::ToRaster(page, 1);
    int32_t prof[16];
    EXPECT_EQ(ReadColumnProfile(one.bits, one.stride, 3, 0, 5, prof, 1), -1);
    EXPECT_EQ(ReadRowProfile(one.bits, one.stride, 3, 0, 5, prof, 1), -1);
}
