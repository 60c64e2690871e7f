// Erasure end to end through the detector on drawn forms: ruled tables with rules
// 1 to 6 pixels wide, text in the cells, strokes touching and crossing rules, a
// small skew, and 8- and 24-bit pages binarized first. The ruling-line pixels
// cleared and the other ink kept are counted against the drawing's labels.
// With QUILLET_ERASE_DUMP set to a folder, the pages before and after go there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "detect/frame_detector.h"
#include "fixtures/page_drawing.h"
#include "image/image_codec.h"
#include "page_quality.h"

namespace {

using fixtures::BlackAt;
using fixtures::kTextInk;
using fixtures::Page;

// A form of a quarter of an A4 page at 300 dpi, so the sanitizer build stays quick.
fixtures::FormLayout QuarterForm() {
    fixtures::FormLayout f;
    f.width = 1240;
    f.height = 1754;
    f.left = 100;
    f.top = 150;
    f.right = 1140;
    f.bottom = 1500;
    f.rows = 8;
    f.cols = 4;
    return f;
}

void Dump(const CRasterImage& img, const std::string& name) {
    const char* dir = std::getenv("QUILLET_ERASE_DUMP");
    if (dir == nullptr || *dir == '\0') return;
    CImageCodec codec;
    (void)codec.Save(img, std::string(dir) + "/" + name + ".png", 0);
}

// A drawn page made 1-bit as the engine does it: 24 bits to gray with type 0,
// gray to black and white with the frame binarizer.
CRasterImage Binary(const Page& p, int32_t bitCount) {
    CRasterImage img = fixtures::ToRaster(p, bitCount, 30, 230, bitCount == 1 ? 0 : 12);
    if (img.bitCount == 24) (void)img.ConvertToGray(nullptr, 0);
    if (img.bitCount == 8) (void)img.Binarize(nullptr, 6);
    return img;
}

struct EraseRun {
    quality::Report report;
    int32_t found = 0;
    int32_t erased = 0;
};

// Detects the frame of a 1-bit page, erases it in place and counts the result
// against the drawing.
EraseRun DetectAndErase(const Page& p, CRasterImage& img, const std::string& name) {
    EraseRun run;
    CFrameDetector d;
    EXPECT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), kDetectDone);
    (void)d.EstimatePageSkew();
    run.found = d.horizontal.lineCount + d.vertical.lineCount;
    const CRasterImage before = img;  // with the gaps detection bridged
    Dump(img, name + "_before");
    EXPECT_EQ(d.EraseLines(), 0);
    EXPECT_EQ(d.linesErased, 1);
    run.erased = d.erasedLines;
    Dump(img, name + "_after");
    run.report = quality::Measure(p, before, img);
    std::printf("[%s] %d lines found, %d erased; %s\n", name.c_str(), run.found, run.erased,
                run.report.Describe().c_str());
    return run;
}

// What every drawn form must show: clean rules vanish, ink away from the rules
// is all kept, erasure never blackens a pixel.
void ExpectCleanForm(const quality::Report& r) {
    EXPECT_GE(r.lineClean.Percent(), 95.0);
    EXPECT_GE(r.line.Percent(), 95.0);
    EXPECT_EQ(r.textAway.hit, r.textAway.total);
    EXPECT_GE(r.text.Percent(), 99.0);
    EXPECT_EQ(r.newBlack, 0);
}

TEST(ErasePages, DrawnFormAtEveryDepth) {
    const Page p = fixtures::DrawForm(QuarterForm());
    for (int32_t bits : {1, 8, 24}) {
        SCOPED_TRACE(bits);
        CRasterImage img = Binary(p, bits);
        ASSERT_EQ(img.bitCount, 1);
        const EraseRun run = DetectAndErase(p, img, "form" + std::to_string(bits));
        ExpectCleanForm(run.report);
        // 9 table rules, the dashed and the slanted line, 5 columns.
        EXPECT_EQ(run.erased, 16);
    }
}

TEST(ErasePages, A4Forms) {
    // The sample page's form and the dense form of the benchmarks, full size.
    const Page pages[] = {fixtures::DrawForm(fixtures::FormLayout{}), fixtures::DrawDenseForm(2480, 3508, 11)};
    const char* names[] = {"a4_form", "a4_dense"};
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        CRasterImage img = Binary(pages[i], 8);
        const EraseRun run = DetectAndErase(pages[i], img, names[i]);
        ExpectCleanForm(run.report);
    }
}

TEST(ErasePages, SkewedForm) {
    for (double angle : {0.008, -0.012}) {
        SCOPED_TRACE(angle);
        const Page p = fixtures::Rotate(fixtures::DrawForm(QuarterForm()), angle);
        CRasterImage img = Binary(p, 1);
        const EraseRun run = DetectAndErase(p, img, angle > 0 ? "skewed_ccw" : "skewed_cw");
        ExpectCleanForm(run.report);
    }
}

TEST(ErasePages, FormWithoutTextVanishesButForInnerCrossings) {
    fixtures::FormLayout f = QuarterForm();
    f.text = false;
    f.crossings = false;
    const Page p = fixtures::DrawForm(f);
    CRasterImage img = Binary(p, 1);
    const EraseRun run = DetectAndErase(p, img, "bare");
    ExpectCleanForm(run.report);
    // At an inner crossing every run of either rule is as long as the other rule,
    // so the square where two rules meet stays; corners and ends go with the caps.
    EXPECT_LT(run.report.lineCrossing.Percent(), 50.0);
    EXPECT_GE(run.report.lineClean.Percent(), 99.5);
}

// Black pixels in the rectangle x0..x1, y0..y1.
int32_t BlackIn(const CRasterImage& img, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t n = 0;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) n += BlackAt(img, x, y);
    return n;
}

TEST(ErasePages, CrossingStrokesKeepTheirPixelsInsideTheRule) {
    // A rule 3 pixels wide on rows 400..402 crossed by a stroke 4 pixels wide
    // (x 600..603, rows 360..440) and touched by a short blob above it.
    Page p(1200, 800);
    fixtures::HLine(p, 100, 1100, 400, 3);
    fixtures::VLine(p, 600, 360, 440, 4, kTextInk);
    p.FillRect(800, 395, 803, 399, kTextInk);
    CRasterImage img = Binary(p, 1);
    CFrameDetector d;
    ASSERT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), kDetectDone);
    ASSERT_EQ(d.horizontal.lineCount, 1);
    (void)d.EraseLines();
    // The stroke crosses unbroken: its runs through the rule are 81 long.
    EXPECT_EQ(BlackIn(img, 600, 360, 603, 440), 4 * 81);
    // The blob makes runs of 8 (5 + 3) on its columns: the band is thin, so the
    // line is erased leniently (limit 4 + 4) and those runs go with the rule.
    EXPECT_EQ(BlackIn(img, 800, 395, 803, 402), 0);
    // Nothing else is left of the rule.
    EXPECT_EQ(BlackIn(img, 0, 0, 1199, 799), 4 * 81);
}

TEST(ErasePages, RunLongerThanTheLimitStays) {
    // The same rule touched by a blob that makes runs of 9: longer than the lenient
    // limit 8, so those columns keep the blob and the rule's pixels under it.
    Page p(1200, 800);
    fixtures::HLine(p, 100, 1100, 400, 3);
    p.FillRect(800, 394, 803, 399, kTextInk);
    CRasterImage img = Binary(p, 1);
    CFrameDetector d;
    ASSERT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), kDetectDone);
    (void)d.EraseLines();
    EXPECT_EQ(BlackIn(img, 800, 394, 803, 402), 4 * 9);
    EXPECT_EQ(BlackIn(img, 0, 0, 1199, 799), 4 * 9);
}

TEST(ErasePages, DetectorErasesOnce) {
    const Page p = fixtures::DrawForm(QuarterForm());
    const CRasterImage original = Binary(p, 1);
    CRasterImage img = original;
    CFrameDetector d;
    ASSERT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), kDetectDone);
    const CRasterImage detected = img;
    EXPECT_EQ(d.EraseLines(), 0);
    EXPECT_LT(BlackIn(img, 0, 0, img.width - 1, img.height - 1),
              BlackIn(detected, 0, 0, img.width - 1, img.height - 1));
    // A new detection on the same detector: the page keeps its lines.
    ASSERT_EQ(img.CopyFrom(original), 1);
    ASSERT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), kDetectDone);
    const int32_t before = BlackIn(img, 0, 0, img.width - 1, img.height - 1);
    EXPECT_EQ(d.EraseLines(), 0);
    EXPECT_EQ(d.erasedLines, 0);
    EXPECT_EQ(d.EraseDetectedLines(), -1);
    EXPECT_EQ(BlackIn(img, 0, 0, img.width - 1, img.height - 1), before);
}

TEST(ErasePages, EraseAfterAnIncompleteDetectionRunsTheExtractorsFirst) {
    // A detector left as a failed Detect leaves it: parameters handed over, page
    // and rectangle stored, no completed detection. The extractors run again, then
    // the lines are erased.
    const Page p = fixtures::DrawForm(QuarterForm());
    CRasterImage img = Binary(p, 1);
    CFrameDetector d;
    d.PrepareExtractors();
    d.image = &img;
    d.area[2] = img.width - 1;
    d.area[3] = img.height - 1;
    const CRasterImage before = img;
    EXPECT_EQ(d.EraseLines(), 0);
    EXPECT_EQ(d.detected, 1);
    EXPECT_GT(d.horizontal.lineCount, 0);
    EXPECT_EQ(d.skewValid, 1);  // planning estimated the skew for the offSkew marks
    const quality::Report r = quality::Measure(p, before, img);
    EXPECT_GE(r.lineClean.Percent(), 95.0);
}

}  // namespace
