// The page's own resolution: the estimate from letters and paper size, and the
// pipeline taking it (EstimateDpi) for pages that state none or an implausible one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/temp_files.h"
#include "pipeline/dpi_estimate.h"
#include "pipeline_helpers.h"
#include "quillet/page_files.hpp"

namespace {

using pipeline_test::ToPage;
using quillet::DpiSource;
using quillet::PageImage;
using quillet::PageResult;
using quillet::PipelineOptions;

// A 300-dpi drawing at `dpi`, nearest neighbour: the same sheet scanned coarser or finer.
fixtures::Page Resampled(const fixtures::Page& p, int32_t dpi) {
    const int32_t w = static_cast<int32_t>(static_cast<int64_t>(p.width) * dpi / 300);
    const int32_t h = static_cast<int32_t>(static_cast<int64_t>(p.height) * dpi / 300);
    fixtures::Page out(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) out.label[static_cast<size_t>(y) * w + x] = p.At(x * 300 / dpi, y * 300 / dpi);
    return out;
}

// A ruled page cut from no usual paper, with rows of letters and a frame of
// 2-pixel rules at `dpi`. The fixtures' glyphs are strokes whose components are
// about 0.7 of the row's height: rows 3.4 mm tall give the usual print's 2.4 mm.
fixtures::Page TextPage(int32_t dpi, double wideInches, double tallInches) {
    const int32_t w = static_cast<int32_t>(wideInches * dpi), h = static_cast<int32_t>(tallInches * dpi);
    fixtures::Page p(w, h);
    const int32_t letter = dpi * 34 / 254;
    const int32_t margin = dpi / 2;
    fixtures::HLine(p, margin, w - margin, margin, 2);
    fixtures::HLine(p, margin, w - margin, h - margin, 2);
    fixtures::VLine(p, margin, margin, h - margin, 2);
    fixtures::VLine(p, w - margin, margin, h - margin, 2);
    uint32_t seed = 3;
    for (int32_t y = margin + letter; y + 2 * letter < h - margin; y += 3 * letter) {
        (void)fixtures::TextRow(p, margin + letter, y, (w - 2 * margin - 2 * letter) / letter, letter, seed++);
        fixtures::HLine(p, margin, w - margin, y + letter + letter / 3, 2);
    }
    return p;
}

PageImage BlackAndWhite(const fixtures::Page& p, int32_t dpi) { return ToPage(fixtures::ToRaster(p, 1), dpi); }

TEST(DpiEstimate, PlausibleResolutions) {
    struct Case {
        const char* name;
        int32_t dpi, width, height;
        bool want;
    } cases[] = {
        {"none", 0, 2480, 3508, false},
        {"A4 at its own 300", 300, 2480, 3508, true},
        {"A4 at 300 stated as 96", 96, 2480, 3508, false},
        {"17 inches tall at 96", 96, 1000, 17 * 96, true},
        {"a pixel beyond", 96, 1000, 17 * 96 + 1, false},
        {"17 inches wide at 72", 72, 17 * 72 + 1, 100, false},
        {"a small page at 72", 72, 600, 800, true},
        {"negative", -300, 100, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quillet::IsPlausibleDpi(c.dpi, c.width, c.height), c.want);
    }
}

TEST(DpiEstimate, SnapsToTheCommonResolutionsWhenClose) {
    struct Case {
        double dpi;
        int32_t want;
    } cases[] = {{0.0, 0}, {-5.0, 0}, {90.0, 100}, {133.0, 150}, {168.0, 150}, {175.0, 180}, {215.0, 200},
                 {225.0, 240}, {268.0, 240}, {336.0, 300}, {350.0, 350}, {352.0, 400}, {650.0, 600}, {700.0, 700},
                 {20.0, 50}, {5000.0, 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(quillet::SnapDpi(c.dpi), c.want);
    }
}

TEST(DpiEstimate, WholeSheetsOfUsualPapers) {
    struct Case {
        const char* name;
        int32_t width, height, textDpi, want;
    } cases[] = {
        {"A4 at 300", 2480, 3508, 300, 300},
        {"A4 at 300 turned", 3508, 2480, 0, 300},
        {"A4 at 200 with letters far below", 1654, 2339, 130, 200},
        {"letter at 300 a little wide", 2560, 3300, 0, 300},
        {"letter at 200", 1700, 2200, 200, 200},
        {"A5 at 150, landscape", 1240, 877, 150, 150},
        {"A4 at 150 (A6 at 300) with letters at 150", 1240, 1754, 150, 150},
        {"A6 at 300 (A4 at 150) with letters at 300", 1240, 1754, 300, 300},
        {"A4 at 150 (A6 at 300) without letters", 1240, 1754, 0, 150},
        {"letters far from the paper's resolution", 2480, 3508, 150, 0},
        {"cut from a sheet", 1172, 1600, 150, 0},
        {"empty", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quillet::DpiFromPaperSize(c.width, c.height, c.textDpi), c.want);
    }
}

TEST(DpiEstimate, LettersTellTheResolutionOfAPageCutFromNoPaper) {
    for (int32_t dpi : {150, 200, 300, 400}) {
        SCOPED_TRACE(dpi);
        const PageImage bw = BlackAndWhite(TextPage(dpi, 6.0, 4.6), 0);
        const quillet::TextMeasure m = quillet::MeasureText(bw);
        EXPECT_GT(m.components, 100);
        EXPECT_EQ(quillet::DpiFromText(m), dpi);
        EXPECT_EQ(quillet::EstimateDpi(bw), dpi);
    }
}

TEST(DpiEstimate, ComponentsJoinAtCornersAndAcrossBytesAndKeepTheirHeights) {
    fixtures::Page p(203, 320);  // a width that ends inside a byte
    for (int32_t i = 0; i < 20; ++i) p.FillRect(5 + 10 * i, 10, 10 + 10 * i, 29, fixtures::kTextInk);  // 20 x h 20
    for (int32_t i = 0; i < 5; ++i) {
        // Two squares meeting at a corner: one component 20 tall.
        p.FillRect(10 + 40 * i, 100, 19 + 40 * i, 109, fixtures::kTextInk);
        p.FillRect(20 + 40 * i, 110, 29 + 40 * i, 119, fixtures::kTextInk);
    }
    p.FillRect(190, 200, 202, 229, fixtures::kTextInk);  // on the right edge: h 30
    // Two stems joined only at their foot, labelled apart until then: h 40.
    p.FillRect(20, 250, 22, 289, fixtures::kTextInk);
    p.FillRect(30, 250, 32, 289, fixtures::kTextInk);
    p.FillRect(20, 287, 32, 289, fixtures::kTextInk);
    p.FillRect(100, 250, 101, 251, fixtures::kTextInk);  // a speck
    fixtures::HLine(p, 40, 190, 300, 3);                 // a rule
    const quillet::TextMeasure m = quillet::MeasureText(BlackAndWhite(p, 0));
    EXPECT_EQ(m.components, 27);
    EXPECT_EQ(m.heightMedian, 20.0);
    EXPECT_EQ(m.heightHigh, 20.0);
}

TEST(DpiEstimate, APageOfSpecksStopsThePassAndTheRowsAboveAreMeasured) {
    // Letters at 300 dpi, then rows of single-pixel specks (one label each, more
    // than the pass makes before it stops), then blobs that are no letters of
    // 300 dpi: 60 pixels tall and more of them than letters.
    const PageImage letters = BlackAndWhite(TextPage(300, 10.0, 1.5), 0);
    fixtures::Page blobs(letters.width, 400);
    for (int32_t y = 20; y + 60 < blobs.height; y += 90)
        for (int32_t x = 10; x + 20 < blobs.width; x += 30) blobs.FillRect(x, y, x + 19, y + 59, fixtures::kTextInk);
    const PageImage bottom = BlackAndWhite(blobs, 0);
    PageImage page;
    ASSERT_TRUE(page.Allocate(letters.width, 3800, 1, 0));
    const int32_t specksEnd = page.height - bottom.height;
    for (int32_t y = 0; y < page.height; ++y) {
        uint8_t* row = page.Row(y);
        if (y < letters.height) {
            std::copy(letters.Row(y), letters.Row(y) + letters.stride, row);
        } else if (y < specksEnd) {
            if (y % 2 == 0) std::fill(row, row + page.stride, uint8_t{0xaa});
        } else {
            std::copy(bottom.Row(y - specksEnd), bottom.Row(y - specksEnd) + bottom.stride, row);
        }
    }
    EXPECT_EQ(quillet::EstimateDpi(page), 300);
    EXPECT_EQ(quillet::EstimateDpi(bottom), 600);  // what the blobs alone would say
}

TEST(DpiEstimate, PagesThatTellNothing) {
    PageImage blank;
    ASSERT_TRUE(blank.Allocate(1000, 700, 1, 0));
    EXPECT_EQ(quillet::MeasureText(blank).components, 0);
    EXPECT_EQ(quillet::EstimateDpi(blank), 0);
    // Rules alone, and a few letters, are no text to measure.
    fixtures::Page few(1000, 700);
    fixtures::HLine(few, 50, 950, 100, 3);
    fixtures::VLine(few, 50, 100, 650, 3);
    (void)fixtures::TextRow(few, 100, 200, 5, 25, 1);
    EXPECT_EQ(quillet::EstimateDpi(BlackAndWhite(few, 0)), 0);
    // A gray page is not measured.
    PageImage gray;
    ASSERT_TRUE(gray.Allocate(1000, 700, 8, 0));
    EXPECT_EQ(quillet::MeasureText(gray).components, 0);
}

// The page through the pipeline with the ocr preset and `keys`.
PageResult RunOcr(const PageImage& page, std::vector<std::pair<std::string, std::string>> keys = {}) {
    PipelineOptions o;
    o.profileKeys = std::move(keys);
    return quillet::ProcessPage(page, o);
}

void ExpectSameLines(const PageResult& got, const PageResult& want) {
    ASSERT_EQ(got.horizontal.size(), want.horizontal.size());
    ASSERT_EQ(got.vertical.size(), want.vertical.size());
    auto same = [](const quillet::Line& a, const quillet::Line& b) {
        return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.width == b.width &&
               a.quality == b.quality;
    };
    for (size_t i = 0; i < got.horizontal.size(); ++i) EXPECT_TRUE(same(got.horizontal[i], want.horizontal[i])) << i;
    for (size_t i = 0; i < got.vertical.size(); ++i) EXPECT_TRUE(same(got.vertical[i], want.vertical[i])) << i;
    EXPECT_EQ(got.erased, want.erased);
    EXPECT_EQ(got.cleaned.pixels, want.cleaned.pixels);
}

TEST(DpiEstimate, APageWithoutAPlausibleResolutionGivesTheLinesOfItsTrueOne) {
    const fixtures::Page form = fixtures::DrawForm(fixtures::FormLayout{});
    struct Case {
        const char* name;
        int32_t dpi;
        bool wholeSheet;
    } cases[] = {{"A4 at 150", 150, true}, {"A4 at 200", 200, true}, {"A4 at 300", 300, true},
                 {"cut page at 200", 200, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fixtures::Page drawn = c.wholeSheet ? Resampled(form, c.dpi) : TextPage(c.dpi, 7.3, 9.1);
        const PageImage truth = ToPage(fixtures::ToRaster(drawn, 8, 20, 235, 6, 3), c.dpi);
        const PageResult want = RunOcr(truth);
        ASSERT_EQ(want.dpiSource, DpiSource::kFile);
        ASSERT_FALSE(want.horizontal.empty());
        for (int32_t stated : {96, 72, 0}) {
            SCOPED_TRACE(stated);
            PageImage page = truth;
            page.dpi = stated;
            const PageResult got = RunOcr(page);
            EXPECT_EQ(got.dpi, c.dpi);
            EXPECT_EQ(got.dpiSource, DpiSource::kEstimate);
            EXPECT_STREQ(quillet::DpiSourceName(got.dpiSource), "estimate");
            EXPECT_EQ(got.cleaned.dpi, c.dpi);  // the estimate replaced the page's own
            ExpectSameLines(got, want);
        }
    }
}

TEST(DpiEstimate, TheKeyTheOptionAndPlausibleResolutionsDecide) {
    const fixtures::Page drawn = Resampled(fixtures::DrawForm(fixtures::FormLayout{}), 200);
    PageImage page = ToPage(fixtures::ToRaster(drawn, 1), 96);
    fixtures::TempDir dir;
    const std::string on = dir.Write("on.ini", "[Parameters]\nEstimateDpi=1\n");
    const std::string off = dir.Write("off.ini", "[Parameters]\nestimatedpi = 0\n");
    struct Case {
        const char* name;
        const char* preset;
        std::string profile;
        std::vector<std::pair<std::string, std::string>> keys;
        int32_t optionDpi, stated;
        int32_t wantDpi;
        DpiSource wantSource;
    } cases[] = {
        {"preset", "ocr", "", {}, 0, 96, 200, DpiSource::kEstimate},
        {"no preset", "none", "", {}, 0, 96, 96, DpiSource::kFile},
        {"no preset, none stated", "none", "", {}, 0, 0, 300, DpiSource::kAssumed},
        {"no preset, the caller's key", "none", "", {{"EstimateDpi", "1"}}, 0, 96, 200, DpiSource::kEstimate},
        {"no preset, the profile's key", "none", on, {}, 0, 0, 200, DpiSource::kEstimate},
        {"the profile turns it off", "ocr", off, {}, 0, 96, 96, DpiSource::kFile},
        {"the caller's key over the profile's", "ocr", off, {{"EstimateDpi", "1"}}, 0, 96, 200, DpiSource::kEstimate},
        {"the option wins", "ocr", "", {}, 150, 96, 150, DpiSource::kOption},
        {"a plausible resolution stays", "ocr", "", {}, 0, 150, 150, DpiSource::kFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineOptions o;
        o.preset = c.preset;
        o.profilePath = c.profile;
        o.profileKeys = c.keys;
        o.dpi = c.optionDpi;
        page.dpi = c.stated;
        const PageResult r = quillet::ProcessPage(page, o);
        ASSERT_EQ(r.status, quillet::Status::kOk) << r.reason;
        EXPECT_EQ(r.dpi, c.wantDpi);
        EXPECT_EQ(r.dpiSource, c.wantSource);
    }
}

TEST(DpiEstimate, AnImplausibleResolutionThePageCannotReplaceCountsAsNone) {
    // Rules on a page cut from no paper, without letters: nothing to measure.
    fixtures::Page p(1100, 1400);
    fixtures::HLine(p, 50, 1050, 100, 3);
    fixtures::HLine(p, 50, 1050, 1300, 3);
    fixtures::VLine(p, 50, 100, 1300, 3);
    const PageImage page = BlackAndWhite(p, 72);
    const PageResult r = RunOcr(page);
    EXPECT_EQ(r.dpi, 300);
    EXPECT_EQ(r.dpiSource, DpiSource::kAssumed);
}

TEST(DpiEstimateSamples, AHandprintFormStatedAt96GivesTheLinesOfIts300) {
    const std::string path = std::string(QUILLET_SAMPLES_DIR) + "/handprint-form-300dpi.png";
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) GTEST_SKIP() << "no samples folder";
    quillet::PageFileReader reader;
    std::string reason;
    PageImage page;
    ASSERT_EQ(reader.Open(path, reason), quillet::Status::kOk) << reason;
    ASSERT_EQ(reader.ReadPage(0, page, reason), quillet::Status::kOk) << reason;
    page.dpi = 300;
    const PageResult want = RunOcr(page);
    ASSERT_GT(want.horizontal.size() + want.vertical.size(), 20u);
    page.dpi = 96;
    // Without the estimate, lengths for 96 dpi find nothing of the form.
    const PageResult taken = RunOcr(page, {{"EstimateDpi", "0"}});
    EXPECT_EQ(taken.dpi, 96);
    EXPECT_LT(taken.horizontal.size() + taken.vertical.size(), want.horizontal.size() + want.vertical.size());
    const PageResult got = RunOcr(page);
    EXPECT_EQ(got.dpi, 300);
    EXPECT_EQ(got.dpiSource, DpiSource::kEstimate);
    ExpectSameLines(got, want);
}

}  // namespace
