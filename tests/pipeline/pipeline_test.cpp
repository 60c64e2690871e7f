// The page pipeline against the five exports on drawn pages of every depth, its
// options and its failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <unistd.h>

#include "detect/presets.h"
#include "erase/erase_report.h"
#include "fixtures/temp_files.h"
#include "match/line_template.h"
#include "match/template_builder.h"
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

// The detector's lines, with their end points held on the page of `width` x `height` as the pipeline holds them.
void ExpectSameLines(const std::vector<quillet::Line>& got, const LineSet& want, int32_t width, int32_t height) {
    ASSERT_EQ(static_cast<int32_t>(got.size()), want.count);
    for (int32_t i = 0; i < want.count; ++i) {
        const FrameLine& w = want.lines[i];
        const quillet::Line& g = got[static_cast<size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(g.candidate, w.candidate);
        EXPECT_EQ(g.kind, w.kind);
        EXPECT_EQ(g.x1, std::clamp(w.x1, 0, width - 1));
        EXPECT_EQ(g.y1, std::clamp(w.y1, 0, height - 1));
        EXPECT_EQ(g.x2, std::clamp(w.x2, 0, width - 1));
        EXPECT_EQ(g.y2, std::clamp(w.y2, 0, height - 1));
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

TEST_P(PipelineEqualsExports, LinesSkewCleanedRowsAndBestTemplate) {
    const DepthCase& c = GetParam();
    fixtures::TempDir dir;
    fixtures::Page drawn = fixtures::DrawForm(fixtures::SmallFormLayout());
    if (c.angle != 0.0) drawn = fixtures::Rotate(drawn, c.angle);
    const CRasterImage img = fixtures::ToRaster(drawn, c.bpp, 20, 235, c.bpp == 1 ? 0 : 8);
    const PageImage page = ToPage(img);
    const std::string tpl = dir.Path("forms.tpl");
    ASSERT_TRUE(pipeline_test::AppendTemplate(fixtures::ToRaster(fixtures::DrawForm(pipeline_test::OtherLayout()), 1),
                                              11, tpl, false));
    ASSERT_TRUE(pipeline_test::AppendTemplate(img, 22, tpl, true));

    const ExportsResult want = ThroughExports(page, tpl);
    ASSERT_EQ(want.detected, 1);
    // The exports' engine, driven directly, for what the exports do not hand out.
    CLineEngine engine;
    ASSERT_EQ(engine.LoadLineTemplate(tpl.c_str()), 1);
    std::vector<uint8_t*> rows = quillet::RowTable(page);
    ASSERT_EQ(engine.DetectFrame(rows.data(), page.width, page.height, page.bitsPerPixel, 0, 0, page.width - 1,
                                 page.height - 1),
              1);

    PipelineOptions options;
    options.preset = quillet::kNoPreset;  // the detector's own defaults, as the exports use
    options.templatesPath = tpl;
    const PageResult got = quillet::ProcessPage(page, options);
    ASSERT_EQ(got.status, Status::kOk) << got.reason;
    EXPECT_TRUE(got.detected);
    ExpectSameLines(got.horizontal, engine.Horizontal(), page.width, page.height);
    ExpectSameLines(got.vertical, engine.Vertical(), page.width, page.height);
    EXPECT_EQ(got.skew, want.skew);
    ASSERT_EQ(got.cleaned.bitsPerPixel, 1);
    ASSERT_EQ(got.cleaned.pixels.size(), want.cleaned.size());
    EXPECT_TRUE(got.cleaned.pixels == want.cleaned);
    double skew = 0.0;
    std::vector<uint8_t> scratch(want.cleaned.size());
    std::vector<uint8_t*> out;
    for (int32_t y = 0; y < page.height; ++y) out.push_back(scratch.data() + static_cast<size_t>(y) * got.cleaned.stride);
    ASSERT_EQ(engine.EraseLine(out.data(), 0, page.height, &skew), 1);
    EXPECT_EQ(got.erased, engine.ErasedLines());
    EXPECT_GE(got.erased, 10);
    ASSERT_EQ(got.ranking.size(), 2u);
    EXPECT_EQ(got.Best().id, want.id);
    EXPECT_EQ(got.Best().score, want.score);
    EXPECT_EQ(want.id, 22);
    EXPECT_GE(got.ranking[0].score, got.ranking[1].score);
    EXPECT_EQ(got.ranking[1].id, 11);
    EXPECT_GE(got.times.detectMs, 0.0);
    EXPECT_GT(got.times.TotalMs(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Depths, PipelineEqualsExports,
                         ::testing::Values(DepthCase{"one_bit", 1, 0.0}, DepthCase{"gray", 8, 0.0},
                                           DepthCase{"colour", 24, 0.0}, DepthCase{"gray_turned", 8, 0.012}),
                         [](const auto& info) { return std::string(info.param.name); });

std::string WriteText(fixtures::TempDir& dir, const std::string& name, const std::string& text) {
    const std::string path = dir.Path(name);
    std::ofstream(path) << text;
    return path;
}

TEST(PipelineTest, LineEndsAreHeldOnThePage) {
    // A page with a rule 2 px from its left edge, turned: the rule leans off the page at
    // the top, as a scan's dark edge does, and its fit there lies left of column 0.
    fixtures::Page drawn(1200, 1600);
    for (int32_t y : {200, 600, 1000, 1400}) fixtures::HLine(drawn, 100, 1100, y, 3);
    fixtures::VLine(drawn, 600, 200, 1400, 3);
    fixtures::VLine(drawn, 2, 100, 1500, 3);
    const PageImage page = ToPage(fixtures::ToRaster(fixtures::Rotate(drawn, 0.01), 1));
    CLineEngine engine;
    ASSERT_EQ(engine.LoadLineTemplate("/dev/null"), 1);  // no templates
    std::vector<uint8_t*> rows = quillet::RowTable(page);
    ASSERT_EQ(engine.DetectFrame(rows.data(), page.width, page.height, 1, 0, 0, page.width - 1, page.height - 1), 1);
    const LineSet found = engine.Vertical();
    bool offPage = false;  // the detector's own record of the border starts left of the page
    for (int32_t i = 0; i < found.count; ++i) offPage |= found.lines[i].x1 < 0;
    ASSERT_TRUE(offPage);

    PipelineOptions options;
    options.preset = quillet::kNoPreset;
    const PageResult r = quillet::ProcessPage(page, options);
    ASSERT_EQ(r.status, Status::kOk) << r.reason;
    ExpectSameLines(r.vertical, found, page.width, page.height);
    for (const std::vector<quillet::Line>* lines : {&r.horizontal, &r.vertical})
        for (const quillet::Line& l : *lines) {
            EXPECT_TRUE(l.x1 >= 0 && l.x2 >= 0 && l.x1 < page.width && l.x2 < page.width) << l.x1 << " " << l.x2;
            EXPECT_TRUE(l.y1 >= 0 && l.y2 >= 0 && l.y1 < page.height && l.y2 < page.height) << l.y1 << " " << l.y2;
        }
}

TEST(PipelineTest, BadOptionsAndPagesComeBackAsStatusWithReason) {
    fixtures::TempDir dir;
    const PageImage page = ToPage(fixtures::ToRaster(fixtures::DrawForm(fixtures::SmallFormLayout()), 1));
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
    auto with = [](auto change) {
        PipelineOptions o;
        change(o);
        return o;
    };
    const Case cases[] = {
        {"unknown preset", &page, with([](PipelineOptions& o) { o.preset = "nope"; }), Status::kBadOptions, "nope"},
        {"gray type 13", &page, with([](PipelineOptions& o) { o.grayType = 13; }), Status::kBadOptions, "13"},
        {"rectangle outside", &page, with([](PipelineOptions& o) { o.rect = quillet::Rect{0, 0, 5000, 10}; }),
         Status::kBadOptions, "not inside"},
        {"unknown profile key", &page, with([](PipelineOptions& o) { o.profileKeys = {{"MaxGapp", "20"}}; }),
         Status::kBadOptions, "MaxGapp"},
        {"resolution as a profile key", &page, with([](PipelineOptions& o) { o.profileKeys = {{"PageDpi", "600"}}; }),
         Status::kBadOptions, "PageDpi"},
        {"missing profile", &page, with([&](PipelineOptions& o) { o.profilePath = dir.Path("none.ini"); }),
         Status::kFileError, "none.ini"},
        {"malformed profile", &page,
         with([&](PipelineOptions& o) { o.profilePath = WriteText(dir, "typo.ini", "[Parameters]\nMaxGpa=20\n"); }),
         Status::kBadOptions, "typo.ini' line 2: no profile key called 'MaxGpa'"},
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
        const PageResult r = quillet::ProcessPage(c.page != nullptr ? *c.page : PageImage(), c.options);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.reason.find(c.reasonPart), std::string::npos) << r.reason;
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

// Detection that fails (a rectangle of one row holds no strip) leaves the page as
// binarized for the cleaned output, and for the kept black-and-white page, at every
// depth and with a gray conversion of the caller's own.
TEST(PipelineTest, APageWithoutAFrameGoesOutAsBinarized) {
    const fixtures::Page drawn = fixtures::DrawForm(fixtures::SmallFormLayout());
    const struct {
        const char* name;
        PageImage page;
        int32_t grayType;
    } cases[] = {
        {"gray", ToPage(fixtures::ToRaster(drawn, 8, 30, 225, 12, 3)), 0},
        {"one_bit", ToPage(fixtures::ToRaster(drawn, 1)), 0},
        {"colour_red", pipeline_test::ColourPage(drawn, 230, 40, 40), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineOptions options;
        options.preset = quillet::kNoPreset;
        options.grayType = c.grayType;
        options.keepBinarized = true;
        options.rect = quillet::Rect{0, 100, c.page.width - 1, 100};
        const PageResult r = quillet::ProcessPage(c.page, options);
        EXPECT_EQ(r.status, Status::kNothingFound);
        EXPECT_FALSE(r.detected);
        CRasterImage bw;
        ASSERT_EQ(CLineEngine::LoadPageRows(quillet::RowTable(c.page).data(), c.page.width, c.page.height,
                                            c.page.bitsPerPixel, bw, c.grayType),
                  ResultCode::kOk);
        PageImage want;
        ASSERT_TRUE(quillet::CopyFromRaster(bw, want, c.page.dpi));
        ASSERT_EQ(r.cleaned.bitsPerPixel, 1);
        EXPECT_TRUE(r.cleaned.pixels == want.pixels);
        EXPECT_TRUE(r.binarized.pixels == want.pixels);
    }
}

TEST(PipelineTest, TheTemplateFileIsReadOnceUntilReloadTemplates) {
    fixtures::TempDir dir;
    const std::string tpl = dir.Path("forms.tpl");
    const CRasterImage form = fixtures::ToRaster(fixtures::DrawForm(fixtures::SmallFormLayout()), 1);
    PipelineOptions options;
    options.preset = quillet::kNoPreset;
    options.templatesPath = tpl;
    quillet::PagePipeline pipeline(options);
    const PageImage page = ToPage(form);
    // A file missing at the first page fails it and is looked for again at the next.
    EXPECT_EQ(pipeline.Run(page).status, Status::kFileError);
    ASSERT_TRUE(pipeline_test::AppendTemplate(form, 5, tpl, false));
    const PageResult first = pipeline.Run(page);
    ASSERT_EQ(first.status, Status::kOk) << first.reason;
    EXPECT_EQ(first.Best().id, 5);
    EXPECT_GE(first.erased, 10);
    // The file changed on disk: the kept store still answers, and every page gets a
    // detector of its own, which erases the page as the first one did.
    ASSERT_TRUE(pipeline_test::AppendTemplate(form, 9, tpl, false));
    const PageResult second = pipeline.Run(page);
    ASSERT_EQ(second.status, Status::kOk) << second.reason;
    EXPECT_EQ(second.Best().id, 5);
    EXPECT_EQ(second.erased, first.erased);
    EXPECT_TRUE(second.cleaned.pixels == first.cleaned.pixels);
    pipeline.ReloadTemplates();
    const PageResult third = pipeline.Run(page);
    ASSERT_EQ(third.status, Status::kOk) << third.reason;
    EXPECT_EQ(third.Best().id, 9);
    EXPECT_EQ(third.Best().score, first.Best().score);
    EXPECT_TRUE(third.cleaned.pixels == first.cleaned.pixels);
}

TEST(PipelineTest, MinimumScoreRejectsAPageOfAnotherForm) {
    fixtures::TempDir dir;
    const std::string tpl = dir.Path("forms.tpl");
    // The same table narrower, with two columns less: it fits the page in part.
    fixtures::FormLayout fewer = fixtures::SmallFormLayout();
    fewer.cols -= 2;
    fewer.right -= 300;
    ASSERT_TRUE(pipeline_test::AppendTemplate(fixtures::ToRaster(fixtures::DrawForm(fewer), 1), 11, tpl, false));
    PipelineOptions options;
    options.templatesPath = tpl;
    options.erase = false;
    const PageImage page = ToPage(fixtures::ToRaster(fixtures::DrawForm(fixtures::SmallFormLayout()), 1));
    const PageResult plain = quillet::ProcessPage(page, options);
    ASSERT_EQ(plain.status, Status::kOk) << plain.reason;
    EXPECT_TRUE(plain.cleaned.Empty());
    ASSERT_GT(plain.Best().score, 0.0);
    ASSERT_LT(plain.Best().score, 0.99);
    options.minScore = 0.99;
    const PageResult rejected = quillet::ProcessPage(page, options);
    EXPECT_EQ(rejected.status, Status::kNoMatch);
    EXPECT_NE(rejected.reason.find("below the minimum"), std::string::npos) << rejected.reason;
}

TEST(PipelineTest, GrayTypeDropsLinesPrintedInAColour) {
    // Red ruling lines and black text: luminance keeps the lines, the red channel drops them.
    const PageImage page = pipeline_test::ColourPage(fixtures::DrawForm(fixtures::SmallFormLayout()), 230, 40, 40);
    PipelineOptions options;
    const PageResult luminance = quillet::ProcessPage(page, options);
    options.grayType = 1;
    const PageResult red = quillet::ProcessPage(page, options);
    ASSERT_EQ(luminance.status, Status::kOk);
    EXPECT_GE(luminance.erased, 10);
    EXPECT_LE(red.erased, 2);
    // Gray conversion runs inside binarization, row by row, for every conversion.
    EXPECT_EQ(red.times.grayMs, 0.0);
    EXPECT_GT(red.times.binarizeMs, 0.0);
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

// True when two results found the same lines and skew and cleaned the same pixels.
void ExpectSameDetection(const PageResult& a, const PageResult& b) {
    auto fields = [](const quillet::Line& l) {
        return std::make_tuple(l.candidate, l.kind, l.x1, l.y1, l.x2, l.y2, l.angle, l.width, l.quality, l.offSkew,
                               l.reliable);
    };
    auto same = [&](const std::vector<quillet::Line>& x, const std::vector<quillet::Line>& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                          [&](const quillet::Line& p, const quillet::Line& q) { return fields(p) == fields(q); });
    };
    EXPECT_EQ(a.status, b.status);
    EXPECT_TRUE(same(a.horizontal, b.horizontal)) << a.horizontal.size() << " vs " << b.horizontal.size();
    EXPECT_TRUE(same(a.vertical, b.vertical)) << a.vertical.size() << " vs " << b.vertical.size();
    EXPECT_EQ(a.skew, b.skew);
    EXPECT_EQ(a.erased, b.erased);
    EXPECT_TRUE(a.cleaned.pixels == b.cleaned.pixels);
}

bool SameLineCounts(const PageResult& a, const PageResult& b) {
    return a.horizontal.size() == b.horizontal.size() && a.vertical.size() == b.vertical.size() &&
           a.cleaned.pixels == b.cleaned.pixels;
}

// A box with a dashed rule across it, 40 pixels on and 18 off: the default bridges
// gaps up to 15 pixels and the "ocr" preset up to 20.
PageImage BoxWithDashedRule() {
    fixtures::Page p(1400, 800);
    for (int32_t y : {100, 700}) fixtures::HLine(p, 100, 1300, y, 3);
    for (int32_t x : {100, 1300}) fixtures::VLine(p, x, 100, 700, 3);
    fixtures::DashedHLine(p, 100, 1300, 400, 2, 40, 18);
    return ToPage(fixtures::ToRaster(p, 8));
}

std::string WriteProfile(fixtures::TempDir& dir, const std::string& name, const ProfileOverrides& keys) {
    const std::string path = dir.Path(name);
    std::ofstream out(path);
    out << "[Parameters]\n";
    for (const auto& [key, value] : keys) out << key << "=" << value << "\n";
    return path;
}

// Options of the detector's own defaults: no preset, as the exports.
PipelineOptions DetectorDefaults() {
    PipelineOptions o;
    o.preset = quillet::kNoPreset;
    return o;
}

TEST(PipelineTest, AProfileFileChangedBetweenPagesActsFromTheNextPage) {
    fixtures::TempDir dir;
    const PageImage page = BoxWithDashedRule();
    PipelineOptions options = DetectorDefaults();
    options.profilePath = WriteProfile(dir, "changing.ini", {{"MinHorLineLength", "5000"}});
    quillet::PagePipeline pipeline(options);
    const PageResult none = pipeline.Run(page);
    EXPECT_TRUE(none.horizontal.empty());
    (void)WriteProfile(dir, "changing.ini", {{"MaxGap", "20"}});
    const PageResult found = pipeline.Run(page);
    ASSERT_EQ(found.status, Status::kOk) << found.reason;
    ExpectSameDetection(found, quillet::ProcessPage(page, options));
    EXPECT_FALSE(found.horizontal.empty());
    // A line the strict check refuses fails the page that reads it, naming the line.
    std::ofstream(options.profilePath) << "[Parameters]\nMaxGap 20\n";
    const PageResult refused = pipeline.Run(page);
    EXPECT_EQ(refused.status, Status::kBadOptions);
    EXPECT_NE(refused.reason.find("line 2"), std::string::npos) << refused.reason;
}

TEST(PipelineTest, AProfileKeyActsAsTheSameKeyInTheProfileFile) {
    fixtures::TempDir dir;
    const PageImage page = BoxWithDashedRule();
    const PageResult plain = quillet::ProcessPage(page, DetectorDefaults());
    ASSERT_EQ(plain.status, Status::kOk) << plain.reason;
    const std::pair<std::string, std::string> keys[] = {
        {"MinHorLineLength", "5000"},  // no horizontal line is that long
        {"maxlinewidth", "2"},         // names in any case, as in the file
        {"MaxGap", "20"},              // the dashed rule is found
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(key.first);
        PipelineOptions fromFile = DetectorDefaults();
        fromFile.profilePath = WriteProfile(dir, "one.ini", {key});
        PipelineOptions asKey = DetectorDefaults();
        asKey.profileKeys = {key};
        const PageResult want = quillet::ProcessPage(page, fromFile);
        const PageResult got = quillet::ProcessPage(page, asKey);
        EXPECT_FALSE(SameLineCounts(want, plain));
        ExpectSameDetection(got, want);
    }
}

TEST(PipelineTest, AProfileKeyBeatsThePresetAndTheProfileFile) {
    fixtures::TempDir dir;
    const PageImage page = BoxWithDashedRule();
    // The preset's keys with one of them changed, written as a profile file.
    const std::pair<std::string, std::string> changed = {"MaxGap", "15"};
    ProfileOverrides edited = *FindPreset("ocr");
    for (auto& key : edited)
        if (key.first == changed.first) key.second = changed.second;
    PipelineOptions fromFile = DetectorDefaults();
    fromFile.profilePath = WriteProfile(dir, "edited.ini", edited);
    PipelineOptions preset;
    preset.preset = "ocr";
    PipelineOptions presetAndKey = preset;
    presetAndKey.profileKeys = {{"MaxGap", "30"}, changed};  // the later pair wins
    const PageResult want = quillet::ProcessPage(page, fromFile);
    const PageResult presetAlone = quillet::ProcessPage(page, preset);
    ASSERT_EQ(want.status, Status::kOk) << want.reason;
    EXPECT_EQ(presetAlone.horizontal.size(), 3u);  // the dashed rule
    EXPECT_EQ(want.horizontal.size(), 2u);
    ExpectSameDetection(quillet::ProcessPage(page, presetAndKey), want);

    // Over the file: the file's key is overridden back to its default.
    PipelineOptions fileAndKey = DetectorDefaults();
    fileAndKey.profilePath = WriteProfile(dir, "long.ini", {{"MinHorLineLength", "5000"}});
    fileAndKey.profileKeys = {{"MinHorLineLength", "0"}};
    ExpectSameDetection(quillet::ProcessPage(page, fileAndKey), quillet::ProcessPage(page, DetectorDefaults()));
}

// The working directory whose form.ini would change every result, restored after.
class InDirectoryWithFormIni : public ::testing::Test {
protected:
    void SetUp() override {
        char* was = getcwd(nullptr, 0);
        ASSERT_NE(was, nullptr);
        previous = was;
        std::free(was);
        WriteText(dir, "form.ini", "[Parameters]\nMinHorLineLength=5000\nMinVerLineLength=5000\n");
        ASSERT_EQ(chdir(dir.Path("").c_str()), 0);
    }
    void TearDown() override { EXPECT_EQ(chdir(previous.c_str()), 0); }
    fixtures::TempDir dir;
    std::string previous;
};

TEST_F(InDirectoryWithFormIni, ThePipelineReadsAProfileOnlyWhenGivenOne) {
    PageImage page = BoxWithDashedRule();
    page.dpi = 0;
    PipelineOptions none;
    none.preset = quillet::kNoPreset;
    const PageResult plain = quillet::ProcessPage(page, none);
    ASSERT_EQ(plain.status, Status::kOk) << plain.reason;
    EXPECT_EQ(plain.horizontal.size(), 2u);  // ./form.ini would leave none
    EXPECT_EQ(plain.preset, "none");
    EXPECT_EQ(plain.profilePath, "");
    EXPECT_EQ(plain.dpiSource, quillet::DpiSource::kAssumed);

    PipelineOptions given = none;
    given.profilePath = dir.Path("form.ini");
    given.dpi = 300;
    const PageResult fromFile = quillet::ProcessPage(page, given);
    EXPECT_EQ(fromFile.status, Status::kNothingFound);
    EXPECT_EQ(fromFile.profilePath, given.profilePath);
    EXPECT_EQ(fromFile.dpiSource, quillet::DpiSource::kOption);
}

TEST(PipelineTest, ThePresetIsOcrUnlessToldOtherwise) {
    const PageImage page = BoxWithDashedRule();
    const PageResult byDefault = quillet::ProcessPage(page, PipelineOptions{});
    EXPECT_EQ(byDefault.preset, "ocr");
    EXPECT_EQ(byDefault.horizontal.size(), 3u);  // the preset bridges the dashed rule's gaps
    for (const char* none : {"none", ""}) {
        SCOPED_TRACE(none);
        PipelineOptions o;
        o.preset = none;
        const PageResult r = quillet::ProcessPage(page, o);
        EXPECT_EQ(r.preset, "none");
        EXPECT_EQ(r.horizontal.size(), 2u);
    }
}

FrameLine ToFrameLine(const quillet::Line& l) {
    return FrameLine{l.candidate, l.kind, l.x1, l.y1, l.x2, l.y2, l.angle, l.width, l.quality, l.offSkew, l.reliable};
}

// A form whose columns begin 40 px below the top rule and end 40 px above the
// bottom one, drawn (dx, dy) from its place: neither it nor its template has the
// reference corner.
PageImage FormWithoutCorner(int32_t dx, int32_t dy) {
    fixtures::Page p(2000, 1400);
    for (int32_t y : {200, 500, 800, 1100}) fixtures::HLine(p, 150 + dx, 1800 + dx, y + dy, 3);
    for (int32_t x : {150, 700, 1250, 1800}) fixtures::VLine(p, x + dx, 240 + dy, 1060 + dy, 3);
    return ToPage(fixtures::ToRaster(p, 8));
}

TEST(PipelineTest, AFormWithoutACornerMatchesItsTemplateAndIsRegisteredWithThePreset) {
    fixtures::TempDir dir;
    const std::string tpl = dir.Path("forms.tpl");
    ASSERT_TRUE(pipeline_test::AppendTemplate(fixtures::ToRaster(fixtures::DrawForm(pipeline_test::OtherLayout()), 1),
                                              11, tpl, false));
    // The template of the page in place, from the lines the pipeline finds on it, as `quillet template` makes it.
    const PageResult own = quillet::ProcessPage(FormWithoutCorner(0, 0), PipelineOptions{});
    std::vector<FrameLine> h, v;
    for (const quillet::Line& l : own.horizontal) h.push_back(ToFrameLine(l));
    for (const quillet::Line& l : own.vertical) v.push_back(ToFrameLine(l));
    auto record = std::make_unique<LineTemplate>();
    ASSERT_EQ(BuildTemplateRecord(22, h.data(), static_cast<int32_t>(h.size()), v.data(), static_cast<int32_t>(v.size()),
                                  own.width, own.height, own.skew, *record, nullptr, nullptr),
              kBuildDone);
    ASSERT_EQ(WriteTemplateRecord(tpl, *record, true), kTemplateWriteDone);

    PipelineOptions options;  // the preset
    options.templatesPath = tpl;
    const PageResult r = quillet::ProcessPage(FormWithoutCorner(45, -70), options);
    ASSERT_EQ(r.status, Status::kOk) << r.reason;
    EXPECT_EQ(r.Best().id, 22);
    EXPECT_GE(r.Best().score, 0.99);
    ASSERT_TRUE(r.registration.found);
    EXPECT_LE(r.registration.residual, 1.0);
    // The transform carries the page's line ends onto the template's (the template
    // lies in its own page's frame, turned straight by that page's skew).
    const double c = std::cos(r.registration.rotation), s = std::sin(r.registration.rotation);
    for (size_t i = 0; i < r.horizontal.size(); ++i) {
        const quillet::Line& l = r.horizontal[i];
        EXPECT_NEAR(c * l.x1 - s * l.y1 + r.registration.shiftX, record->horizontalLines[i].x1, 3.0);
        EXPECT_NEAR(s * l.x1 + c * l.y1 + r.registration.shiftY, record->horizontalLines[i].y1, 1.5);
    }
    EXPECT_EQ(r.registration.pairedLines, 8);

    options.preset = quillet::kNoPreset;  // aligned on the corner, which it lacks
    const PageResult plain = quillet::ProcessPage(FormWithoutCorner(45, -70), options);
    EXPECT_EQ(plain.Best().score, 0.0);
    EXPECT_FALSE(plain.registration.found);
}

TEST(PipelineTest, APageNoTemplateFitsIsNoMatchAndStillErased) {
    fixtures::TempDir dir;
    const std::string other = dir.Path("other.tpl");
    ASSERT_TRUE(pipeline_test::AppendTemplate(fixtures::ToRaster(fixtures::DrawForm(pipeline_test::OtherLayout()), 1),
                                              11, other, false));
    const std::string empty = dir.Path("empty.tpl");
    std::ofstream(empty).close();
    struct Case {
        const char* name;
        std::string templates;
        const char* preset;
        const char* reason;
    } cases[] = {
        // Aligned on the corner, which the form lacks: every template scores 0.0.
        {"every score 0.0", other, quillet::kNoPreset, "every template scores 0.0"},
        {"no templates", empty, quillet::kDefaultPreset, "holds none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineOptions options;
        options.templatesPath = c.templates;
        options.preset = c.preset;
        const PageResult r = quillet::ProcessPage(FormWithoutCorner(0, 0), options);
        EXPECT_EQ(r.status, Status::kNoMatch);
        EXPECT_STREQ(quillet::StatusName(r.status), "no_match");
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
        EXPECT_FALSE(r.cleaned.Empty());
        EXPECT_GT(r.erased, 0);
    }
}

TEST(PipelineTest, ProfileKeyNamesAreTheDefaultKeysThenThePresetsKeys) {
    const std::vector<std::string> names = quillet::ProfileKeyNames();
    ASSERT_GE(names.size(), 8u);
    EXPECT_EQ(names.front(), "ValleyGrayDepth");
    EXPECT_EQ(names[7], "MaxGap");
    for (const std::string& preset : ::PresetNames())
        for (const auto& key : *FindPreset(preset)) {
            SCOPED_TRACE(key.first);
            EXPECT_EQ(std::count(names.begin(), names.end(), key.first), 1);
        }
    EXPECT_TRUE(quillet::IsProfileKey("maxgap"));
    EXPECT_FALSE(quillet::IsProfileKey("PageDpi"));
    EXPECT_FALSE(quillet::IsProfileKey(""));
}

TEST(PipelineTest, ResolutionOfThePage) {
    struct Case {
        const char* name;
        int32_t option, fileDpi, width, height, want;
        quillet::DpiSource source;
    } cases[] = {
        {"option wins", 200, 600, 100, 100, 200, quillet::DpiSource::kOption},
        {"from the file", 0, 150, 100, 100, 150, quillet::DpiSource::kFile},
        {"unknown", 0, 0, 100, 100, 300, quillet::DpiSource::kAssumed},
        {"72 on a scan-sized page", 0, 72, 2480, 3508, 300, quillet::DpiSource::kAssumed},
        {"72 on a small page", 0, 72, 1000, 3508, 72, quillet::DpiSource::kFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageImage page;
        page.width = c.width;
        page.height = c.height;
        page.dpi = c.fileDpi;
        EXPECT_EQ(quillet::EffectiveDpi(c.option, page), c.want);
        EXPECT_EQ(quillet::EffectiveDpiSource(c.option, page), c.source);
    }
}

}  // namespace

namespace {

// A form of rules, short columns and a box, drawn at `dpi` (its sizes are for 300
// dpi); `lowerRows` moves its inner rows down (a form drawn on the same pattern).
PageImage FormAtResolution(int32_t dpi, int32_t lowerRows = 0) {
    const auto at = [dpi](int32_t v) { return v * dpi / 300; };
    fixtures::Page p(at(2400), at(3000));
    for (int32_t y : {300, 650, 1000, 1350, 2200}) {
        const int32_t moved = y == 300 || y == 2200 ? y : y + lowerRows;
        fixtures::HLine(p, at(200), at(2200), at(moved), 3);
    }
    fixtures::HLine(p, at(200), at(1300), at(2700), 3);
    for (int32_t x : {200, 800, 1500, 2200}) fixtures::VLine(p, at(x), at(690), at(1310), 3);
    fixtures::VLine(p, at(1100), at(1390), at(2160), 3);
    PageImage page = ToPage(fixtures::ToRaster(p, 8));
    page.dpi = dpi;
    return page;
}

}  // namespace

TEST(PipelineTest, APageAt200DpiMatchesATemplateFrom300DpiWhenItsResolutionIsGiven) {
    fixtures::TempDir dir;
    const std::string tpl = dir.Path("forms.tpl");
    ASSERT_TRUE(pipeline_test::AppendTemplate(fixtures::ToRaster(fixtures::DrawForm(pipeline_test::OtherLayout()), 1),
                                              11, tpl, false));
    const PageResult own = quillet::ProcessPage(FormAtResolution(300), PipelineOptions{});
    std::vector<FrameLine> h, v;
    for (const quillet::Line& l : own.horizontal) h.push_back(ToFrameLine(l));
    for (const quillet::Line& l : own.vertical) v.push_back(ToFrameLine(l));
    auto record = std::make_unique<LineTemplate>();
    ASSERT_EQ(BuildTemplateRecord(22, h.data(), static_cast<int32_t>(h.size()), v.data(), static_cast<int32_t>(v.size()),
                                  own.width, own.height, own.skew, *record, nullptr, nullptr),
              kBuildDone);
    ASSERT_EQ(WriteTemplateRecord(tpl, *record, true), kTemplateWriteDone);

    PipelineOptions options;
    options.templatesPath = tpl;
    options.templateDpi = 300;
    const PageImage page = FormAtResolution(200);
    const PageResult r = quillet::ProcessPage(page, options);
    ASSERT_EQ(r.status, Status::kOk) << r.reason;
    EXPECT_EQ(r.dpi, 200);
    EXPECT_EQ(r.Best().id, 22);
    EXPECT_GE(r.Best().score, 0.95);
    ASSERT_TRUE(r.registration.found);
    EXPECT_NEAR(r.registration.scale, 1.5, 0.01);
    // The page's far corner of the form lands on the template's.
    const double px = 2200 * 200 / 300.0, py = 2200 * 200 / 300.0;
    const double c = std::cos(r.registration.rotation), s = std::sin(r.registration.rotation);
    EXPECT_NEAR(r.registration.scale * (c * px - s * py) + r.registration.shiftX, 2200.0, 4.0);
    EXPECT_NEAR(r.registration.scale * (s * px + c * py) + r.registration.shiftY, 2200.0, 4.0);

    // Without the template's resolution the page is taken at its own size and fits badly.
    options.templateDpi = 0;
    const PageResult unscaled = quillet::ProcessPage(page, options);
    EXPECT_LT(unscaled.Best().score, 0.6);
    // Nor does an assumed page resolution count: the page gives none.
    PageImage unknown = page;
    unknown.dpi = 0;
    options.templateDpi = 300;
    EXPECT_LT(quillet::ProcessPage(unknown, options).Best().score, 0.6);
}

// The score pairs the rows of a form drawn on the same pattern with its rows 40 px
// lower; registered, its lines do not lie on the template's, and MatchAgreement
// (in the preset) tells it from the form itself.
TEST(PipelineTest, AFormDrawnOnTheSamePatternIsNoMatchByLineAgreement) {
    fixtures::TempDir dir;
    const std::string tpl = dir.Path("forms.tpl");
    const PageResult own = quillet::ProcessPage(FormAtResolution(300), PipelineOptions{});
    std::vector<FrameLine> h, v;
    for (const quillet::Line& l : own.horizontal) h.push_back(ToFrameLine(l));
    for (const quillet::Line& l : own.vertical) v.push_back(ToFrameLine(l));
    auto record = std::make_unique<LineTemplate>();
    ASSERT_EQ(BuildTemplateRecord(22, h.data(), static_cast<int32_t>(h.size()), v.data(), static_cast<int32_t>(v.size()),
                                  own.width, own.height, own.skew, *record, nullptr, nullptr),
              kBuildDone);
    ASSERT_EQ(WriteTemplateRecord(tpl, *record, false), kTemplateWriteDone);
    PipelineOptions options;
    options.templatesPath = tpl;
    options.erase = false;

    const PageResult same = quillet::ProcessPage(FormAtResolution(300), options);
    ASSERT_EQ(same.status, Status::kOk) << same.reason;
    EXPECT_GE(same.registration.agreement, 0.95);

    const PageImage other = FormAtResolution(300, 40);
    const PageResult rejected = quillet::ProcessPage(other, options);
    EXPECT_EQ(rejected.status, Status::kNoMatch);
    EXPECT_NE(rejected.reason.find("agree"), std::string::npos) << rejected.reason;
    EXPECT_GE(rejected.Best().score, 0.8);
    EXPECT_LT(rejected.registration.agreement, 0.45);
    // Without the key the score alone decides.
    options.profileKeys = {{"MatchAgreement", "0"}};
    EXPECT_EQ(quillet::ProcessPage(other, options).status, Status::kOk);
}
