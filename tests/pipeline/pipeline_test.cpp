// The page pipeline against the five exports on drawn pages of every depth, its
// options and its failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "erase/erase_report.h"
#include "fixtures/temp_files.h"
#include "pipeline_helpers.h"
#include "quillet/quillet.h"

namespace {

using pipeline_test::ToPage;
using quillet::PageImage;
using quillet::PageResult;
using quillet::PipelineOptions;
using quillet::Status;

// What the exports give for a page, driven as a host drives them.
struct ExportsResult {
    int32_t detected = 0;
    double skew = 0.0;
    std::vector<uint8_t> cleaned;  // rows of the 1-bit page, stride bytes each
    // The start value differs from both template identifiers used here, so a match call that
    // writes nothing cannot pass for a match.
    int32_t id = -1;
    double score = 0.0;
};

// The exports take no handle, so what one call loads or finds is kept for the next. The order
// therefore matters: templates, detection, erasing, matching, and the release at the end, so that
// the next case starts without these templates.
ExportsResult ThroughExports(const PageImage& page, const std::string& templates) {
    ExportsResult r;
    std::vector<uint8_t*> rows = quillet::RowTable(page);
    EXPECT_EQ(LoadLineTemplate(templates.c_str()), 1);
    r.detected = DetectFrame(rows.data(), page.width, page.height, page.bitsPerPixel, 0, 0, page.width - 1,
                             page.height - 1);
    const int32_t stride = PageImage::StrideFor(page.width, 1);
    // The cast comes before the product, which is then computed in size_t and not in 32 bits. The
    // buffer starts as zeros and stays so when nothing was detected.
    r.cleaned.assign(static_cast<size_t>(stride) * page.height, 0);
    std::vector<uint8_t*> out;
    for (int32_t y = 0; y < page.height; ++y) out.push_back(r.cleaned.data() + static_cast<size_t>(y) * stride);
    // Erasing works on the lines just detected, so it is left out when there are none; matching is
    // still asked for.
    if (r.detected != 0) {
        EXPECT_EQ(EraseLine(out.data(), 0, page.height, &r.skew), 1);
    }
    EXPECT_EQ(LineMatch(&r.id, &r.score), 1);
    FreeLineTemplate();
    return r;
}

void ExpectSameLines(const std::vector<quillet::Line>& got, const CDirLine& want) {
    // The assertion guards the indexing below. It leaves only this helper, so the calling test
    // carries on after a mismatch.
    ASSERT_EQ(static_cast<int32_t>(got.size()), want.lineCount);
    // The bound is lineCount and not the size of the lines container, since lineCount is what says
    // how many entries are valid.
    for (int32_t i = 0; i < want.lineCount; ++i) {
        const FrameLine& w = want.lines[static_cast<size_t>(i)];
        const quillet::Line& g = got[static_cast<size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(g.candidate, w.candidate);
        EXPECT_EQ(g.kind, w.kind);
        EXPECT_EQ(g.x1, w.x1);
        EXPECT_EQ(g.y1, w.y1);
        EXPECT_EQ(g.x2, w.x2);
        EXPECT_EQ(g.y2, w.y2);
        // Angle, width and quality are compared exactly: both sides should come from the same
        // computation on the same pixels, so a tolerance would only hide a difference.
        EXPECT_EQ(g.angle, w.angle);
        EXPECT_EQ(g.width, w.width);
        EXPECT_EQ(g.quality, w.quality);
        EXPECT_EQ(g.offSkew, w.offSkew);
        EXPECT_EQ(g.reliable, w.reliable);
    }
}

struct DepthCase {
    const char* name;
    int32_t bpp;
    // Radians, as handed to Rotate: 0.012 is about 0.7 degrees, or a drift of 12 rows over 1000
    // columns.
    double angle;
};

class PipelineEqualsExports : public ::testing::TestWithParam<DepthCase> {};

// Takes one page three ways: through the exports, through an engine driven directly, and through
// ProcessPage. The exports supply the skew, the cleaned rows and the best match; the engine
// supplies the lines and the erased count.
TEST_P(PipelineEqualsExports, LinesSkewCleanedRowsAndBestTemplate) {
    const DepthCase& c = GetParam();
    fixtures::TempDir dir;
    fixtures::Page drawn = fixtures::DrawForm(fixtures::SmallFormLayout());
    if (c.angle != 0.0) drawn = fixtures::Rotate(drawn, c.angle);
    const CRasterImage img = fixtures::ToRaster(drawn, c.bpp, 20, 235, c.bpp == 1 ? 0 : 8);
    const PageImage page = ToPage(img);
    const std::string tpl = dir.Path("forms.tpl");
    // The first call creates the file (append is false) and the second adds to it. Template 22 is
    // made from the tested page itself but stands second, so a ranking left in file order would
    // put 11 on top and fail.
    ASSERT_TRUE(pipeline_test::AppendTemplate(fixtures::ToRaster(fixtures::DrawForm(pipeline_test::OtherLayout()), 1),
                                              11, tpl, false));
    ASSERT_TRUE(pipeline_test::AppendTemplate(img, 22, tpl, true));

    const ExportsResult want = ThroughExports(page, tpl);
    // Asserted, because with no detection on either side most comparisons below would hold
    // trivially.
    ASSERT_EQ(want.detected, 1);
    // The exports' engine, driven directly, for what the exports do not hand out.
    CLineEngine engine;
    ASSERT_EQ(engine.LoadLineTemplate(tpl.c_str()), 1);
    std::vector<uint8_t*> rows = quillet::RowTable(page);
    ASSERT_EQ(engine.DetectFrame(rows.data(), page.width, page.height, page.bitsPerPixel, 0, 0, page.width - 1,
                                 page.height - 1),
              1);

    PipelineOptions options;
    options.templatesPath = tpl;
    const PageResult got = quillet::ProcessPage(page, options);
    ASSERT_EQ(got.status, Status::kOk) << got.reason;
    EXPECT_TRUE(got.detected);
    ExpectSameLines(got.horizontal, engine.detector->horizontal);
    ExpectSameLines(got.vertical, engine.detector->vertical);
    EXPECT_EQ(got.skew, want.skew);
    ASSERT_EQ(got.cleaned.bitsPerPixel, 1);
    // Besides the comparison that follows, this size check lets the scratch buffer, sized from one
    // result, be cut into rows with the stride of the other.
    ASSERT_EQ(got.cleaned.pixels.size(), want.cleaned.size());
    // Compared inside EXPECT_TRUE, so a failure does not print two whole pages of bytes.
    EXPECT_TRUE(got.cleaned.pixels == want.cleaned);
    double skew = 0.0;
    std::vector<uint8_t> scratch(want.cleaned.size());
    std::vector<uint8_t*> out;
    for (int32_t y = 0; y < page.height; ++y) out.push_back(scratch.data() + static_cast<size_t>(y) * got.cleaned.stride);
    // The engine has to erase too before its erased lines are counted. The pixels in scratch are
    // not looked at, as the cleaned page was already compared with the exports.
    ASSERT_EQ(engine.EraseLine(out.data(), 0, page.height, &skew), 1);
    EXPECT_EQ(got.erased, ErasedLineCount(*engine.detector));
    // A floor on the count, so that two equal counts of zero cannot pass.
    EXPECT_GE(got.erased, 10);
    ASSERT_EQ(got.ranking.size(), 2u);
    EXPECT_EQ(got.Best().id, want.id);
    EXPECT_EQ(got.Best().score, want.score);
    EXPECT_EQ(want.id, 22);
    EXPECT_GE(got.ranking[0].score, got.ranking[1].score);
    EXPECT_EQ(got.ranking[1].id, 11);
    // A single stage may take less than one clock tick and read 0; only the total has to be
    // positive.
    EXPECT_GE(got.times.detectMs, 0.0);
    EXPECT_GT(got.times.TotalMs(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Depths, PipelineEqualsExports,
                         ::testing::Values(DepthCase{"one_bit", 1, 0.0}, DepthCase{"gray", 8, 0.0},
                                           DepthCase{"colour", 24, 0.0}, DepthCase{"gray_turned", 8, 0.012}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each case has a single cause, and the reason must contain a word or value that points to it, so
// a failure for some other cause does not pass.
TEST(PipelineTest, BadOptionsAndPagesComeBackAsStatusWithReason) {
    fixtures::TempDir dir;
    const PageImage page = ToPage(fixtures::ToRaster(fixtures::DrawForm(fixtures::SmallFormLayout()), 1));
    // The bad pages are copies of a good one with one field changed: a row too short for the
    // width, a depth that is not accepted, or half the bytes the dimensions call for.
    PageImage narrowStride = page;
    narrowStride.stride -= 4;
    PageImage sixteenBits = page;
    sixteenBits.bitsPerPixel = 16;
    PageImage shortBuffer = page;
    shortBuffer.pixels.resize(shortBuffer.pixels.size() / 2);
    struct Case {
        const char* name;
        const PageImage* page;
        PipelineOptions options;
        Status status;
        const char* reasonPart;
    };
    // Starts from default options and applies one change, so each table row shows only what
    // differs.
    auto with = [](auto change) {
        PipelineOptions o;
        change(o);
        return o;
    };
    // Pages are held by pointer to avoid copying them into the table; a null pointer stands for a
    // default-constructed page. That page is expected to fail on its bit depth, not on its stride
    // or buffer.
    const Case cases[] = {
        {"unknown preset", &page, with([](PipelineOptions& o) { o.preset = "nope"; }), Status::kBadOptions, "nope"},
        {"gray type 13", &page, with([](PipelineOptions& o) { o.grayType = 13; }), Status::kBadOptions, "13"},
        {"rectangle outside", &page, with([](PipelineOptions& o) { o.rect = quillet::Rect{0, 0, 5000, 10}; }),
         Status::kBadOptions, "not inside"},
        {"missing profile", &page, with([&](PipelineOptions& o) { o.profilePath = dir.Path("none.ini"); }),
         Status::kFileError, "none.ini"},
        {"missing templates", &page, with([&](PipelineOptions& o) { o.templatesPath = dir.Path("none.tpl"); }),
         Status::kFileError, "none.tpl"},
        {"above the pixel limit", &page, with([](PipelineOptions& o) { o.maxPixels = 1000; }), Status::kPageTooLarge,
         "limit"},
        {"stride too small", &narrowStride, {}, Status::kBadPage, "stride"},
        {"16 bits", &sixteenBits, {}, Status::kBadPage, "bits"},
        {"short buffer", &shortBuffer, {}, Status::kBadPage, "buffer"},
        {"empty page", nullptr, {}, Status::kBadPage, "bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The conditional yields a temporary page, which lives until the end of this full
        // expression and so through the whole call.
        const PageResult r = quillet::ProcessPage(c.page != nullptr ? *c.page : PageImage(), c.options);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.reason.find(c.reasonPart), std::string::npos) << r.reason;
        // A failure must not hand back a partly made page.
        EXPECT_TRUE(r.cleaned.Empty());
    }
}

// A page without lines is not an error: it still gives a 1-bit page and a ranking, in which the
// only template scores 0.
TEST(PipelineTest, NothingFoundGivesTheBlackAndWhitePageAndAZeroRanking) {
    fixtures::TempDir dir;
    const std::string tpl = dir.Path("forms.tpl");
    ASSERT_TRUE(pipeline_test::AppendTemplate(fixtures::ToRaster(fixtures::DrawForm(fixtures::SmallFormLayout()), 1),
                                              5, tpl, false));
    CRasterImage blank;
    ASSERT_EQ(blank.Create(300, 200, 8, 300), 1);
    // An even light gray, written over the full stride so that padding bytes are set too.
    for (int32_t y = 0; y < blank.height; ++y) std::memset(blank.rows[y], 240, static_cast<size_t>(blank.stride));
    PipelineOptions options;
    options.templatesPath = tpl;
    // The score of 0 lies below this minimum, yet the status has to be kNothingFound and not
    // kRejected: finding no lines takes precedence over the score check.
    options.minScore = 0.5;
    const PageResult r = quillet::ProcessPage(ToPage(blank), options);
    EXPECT_EQ(r.status, Status::kNothingFound);
    EXPECT_TRUE(r.horizontal.empty());
    EXPECT_TRUE(r.vertical.empty());
    EXPECT_EQ(r.erased, 0);
    ASSERT_EQ(r.cleaned.bitsPerPixel, 1);
    EXPECT_EQ(r.cleaned.width, 300);
    ASSERT_EQ(r.ranking.size(), 1u);
    EXPECT_EQ(r.Best().id, 5);
    EXPECT_EQ(r.Best().score, 0.0);
}

TEST(PipelineTest, MinimumScoreRejectsAPageOfAnotherForm) {
    fixtures::TempDir dir;
    const std::string tpl = dir.Path("forms.tpl");
    ASSERT_TRUE(pipeline_test::AppendTemplate(fixtures::ToRaster(fixtures::DrawForm(pipeline_test::OtherLayout()), 1),
                                              11, tpl, false));
    PipelineOptions options;
    options.templatesPath = tpl;
    // Matching does not depend on erasing. With it off, the status is still kOk and the cleaned
    // page stays empty.
    options.erase = false;
    const PageImage page = ToPage(fixtures::ToRaster(fixtures::DrawForm(fixtures::SmallFormLayout()), 1));
    const PageResult plain = quillet::ProcessPage(page, options);
    ASSERT_EQ(plain.status, Status::kOk) << plain.reason;
    EXPECT_TRUE(plain.cleaned.Empty());
    // A precondition for the second half: if the wrong form scored 0.99 or more, the minimum set
    // below could not reject it.
    ASSERT_LT(plain.Best().score, 0.99);
    // Only the minimum changes between the two runs, so the new status can come from nothing else.
    options.minScore = 0.99;
    const PageResult rejected = quillet::ProcessPage(page, options);
    EXPECT_EQ(rejected.status, Status::kRejected);
    EXPECT_NE(rejected.reason.find("below the minimum"), std::string::npos) << rejected.reason;
}

TEST(PipelineTest, GrayTypeDropsLinesPrintedInAColour) {
    // Red ruling lines and black text: luminance keeps the lines, the red channel drops them.
    const PageImage page = pipeline_test::ColourPage(fixtures::DrawForm(fixtures::SmallFormLayout()), 230, 40, 40);
    PipelineOptions options;
    const PageResult luminance = quillet::ProcessPage(page, options);
    options.grayType = 1;
    const PageResult red = quillet::ProcessPage(page, options);
    // Only the luminance run must be kOk. In the red channel the ruling lines are gone, so that
    // run may rightly find nothing.
    ASSERT_EQ(luminance.status, Status::kOk);
    // With the usual luma weights, the ink (230, 40, 40) comes to about 97, dark on white, while
    // its red channel is 230, close to white. The text is 20 in each channel and stays dark both
    // ways.
    EXPECT_GE(luminance.erased, 10);
    EXPECT_LE(red.erased, 2);
    EXPECT_GT(luminance.times.grayMs, 0.0);
}

// Columns spanned by the ink of the tallest column stretch of a 1-bit page, between rows y0 and y1.
int32_t InkColumnSpread(const PageImage& page, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    // Start values beyond both ends, so the first ink pixel sets both. With no ink the result is
    // negative.
    int32_t first = page.width, last = -1;
    // Bounds are inclusive and must lie inside the page. The leftmost pixel is the top bit of its
    // byte: x = 10 reads byte 1 shifted right by 5. A set bit is ink.
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            if ((page.Row(y)[x >> 3] >> (7 - (x & 7))) & 1) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    // One less than the number of columns: an upright bar 4 columns wide gives 3.
    return last - first;
}

TEST(PipelineTest, DeskewTurnsTheCleanedPageStraightKeepingItsSize) {
    // Lines of both directions to find the skew and a vertical bar too short to be erased.
    fixtures::Page p(1200, 900);
    for (int32_t y : {100, 200, 700, 800}) fixtures::HLine(p, 100, 1100, y, 3);
    fixtures::VLine(p, 900, 100, 800, 3);
    // The bar runs from row 300 to 490, clear of the horizontal lines at 200 and 700, so it stays
    // in the cleaned page as something whose lean can be measured.
    fixtures::VLine(p, 500, 300, 490, 4);
    const double angle = 0.04;
    const PageImage page = ToPage(fixtures::ToRaster(fixtures::Rotate(p, angle), 1));
    PipelineOptions options;
    const PageResult plain = quillet::ProcessPage(page, options);
    options.deskew = true;
    const PageResult straight = quillet::ProcessPage(page, options);
    ASSERT_EQ(plain.status, Status::kOk) << plain.reason;
    ASSERT_EQ(straight.status, Status::kOk) << straight.reason;
    EXPECT_NEAR(plain.skew, angle, 0.004);
    // The reported skew is that of the input page, also when the cleaned page has been turned; it
    // does not drop to 0.
    EXPECT_EQ(straight.skew, plain.skew);
    EXPECT_EQ(straight.cleaned.width, page.width);
    EXPECT_EQ(straight.cleaned.height, page.height);
    // The bar, 4 columns wide, leans by about 190 x 0.04 = 8 columns before and stands upright after.
    EXPECT_GE(InkColumnSpread(plain.cleaned, 440, 560, 280, 510), 10);
    // Upright, the bar spans 3 by this measure, so 4 leaves one column for rounding in the
    // rotation. The leaning bar gives about 8 + 3 = 11, hence the 10 above.
    EXPECT_LE(InkColumnSpread(straight.cleaned, 440, 560, 280, 510), 4);
    // White comes in at the corners.
    EXPECT_EQ(straight.cleaned.Row(0)[0], 0);
}

// The option wins over the file, and the file over the fallback of 300. A stated 72 is disbelieved
// only on a page as large as a scan: 2480 pixels would be 34 inches wide at 72 but 8.3 at 300. At
// 1000 pixels wide, the height of 3508 alone does not change it.
TEST(PipelineTest, ResolutionOfThePage) {
    struct Case {
        const char* name;
        int32_t option, fileDpi, width, height, want;
    } cases[] = {
        {"option wins", 200, 600, 100, 100, 200},
        {"from the file", 0, 150, 100, 100, 150},
        {"unknown", 0, 0, 100, 100, 300},
        {"72 on a scan-sized page", 0, 72, 2480, 3508, 300},
        {"72 on a small page", 0, 72, 1000, 3508, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the dimensions and the stated resolution are set; the answer needs no pixels.
        PageImage page;
        page.width = c.width;
        page.height = c.height;
        page.dpi = c.fileDpi;
        EXPECT_EQ(quillet::EffectiveDpi(c.option, page), c.want);
    }
}

}  // namespace
