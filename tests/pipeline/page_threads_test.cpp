// One page on several threads: every result (lines with every field, skew, erased
// count, the black-and-white and the cleaned page, status) is that of one thread,
// on drawn pages of every depth and on the real samples, for both presets.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/page_drawing.h"
#include "pipeline_helpers.h"
#include "quillet/page_files.hpp"
#include "quillet/pipeline.hpp"

namespace {

using quillet::Line;
using quillet::PageImage;
using quillet::PageResult;
using quillet::PipelineOptions;

constexpr int32_t kThreadCounts[] = {2, 4, 7};

void ExpectSameLines(const std::vector<Line>& got, const std::vector<Line>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        const Line& a = got[i];
        const Line& b = want[i];
        EXPECT_TRUE(a.candidate == b.candidate && a.kind == b.kind && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 &&
                    a.y2 == b.y2 && a.angle == b.angle && a.width == b.width && a.quality == b.quality &&
                    a.offSkew == b.offSkew && a.reliable == b.reliable)
            << what << ": line " << i;
    }
}

void ExpectSameResult(const PageResult& got, const PageResult& want, const std::string& what) {
    EXPECT_EQ(got.status, want.status) << what;
    EXPECT_EQ(got.reason, want.reason) << what;
    EXPECT_EQ(got.detected, want.detected) << what;
    EXPECT_EQ(got.skew, want.skew) << what;
    EXPECT_EQ(got.erased, want.erased) << what;
    EXPECT_EQ(got.dpi, want.dpi) << what;
    ExpectSameLines(got.horizontal, want.horizontal, what + " horizontal");
    ExpectSameLines(got.vertical, want.vertical, what + " vertical");
    EXPECT_TRUE(got.cleaned.pixels == want.cleaned.pixels) << what << ": cleaned page";
    EXPECT_TRUE(got.binarized.pixels == want.binarized.pixels) << what << ": black-and-white page";
}

// Runs `page` on one thread and on each of kThreadCounts, with both presets,
// and compares. Each pipeline runs the page twice, so that a pool kept from one
// page to the next is checked too.
void ExpectSameOnEveryThreadCount(const PageImage& page, const std::string& name, PipelineOptions options = {}) {
    options.keepBinarized = true;
    for (const char* preset : {quillet::kNoPreset, quillet::kDefaultPreset}) {
        options.preset = preset;
        options.threads = 1;
        const PageResult want = quillet::ProcessPage(page, options);
        for (const int32_t threads : kThreadCounts) {
            options.threads = threads;
            quillet::PagePipeline pipeline(options);
            for (int32_t run = 0; run < 2; ++run) {
                const std::string what = name + " preset " + preset + " threads " + std::to_string(threads) +
                                         " run " + std::to_string(run);
                ExpectSameResult(pipeline.Run(page), want, what);
            }
        }
    }
}

PageImage DrawnPage(const fixtures::Page& drawn, int32_t bpp) {
    return pipeline_test::ToPage(fixtures::ToRaster(drawn, bpp, 30, 225, bpp == 1 ? 0 : 12, 3));
}

TEST(PageThreadsTest, DrawnFormsOfEveryDepthGiveTheResultsOfOneThread) {
    // Several strips in both directions (strips are 400 pixels), and one page a
    // single strip high and another a single strip wide.
    const fixtures::Page dense = fixtures::DrawDenseForm(1700, 2300, 5);
    for (const int32_t bpp : {1, 8, 24})
        ExpectSameOnEveryThreadCount(DrawnPage(dense, bpp), "dense form " + std::to_string(bpp) + " bit");
    ExpectSameOnEveryThreadCount(DrawnPage(fixtures::DrawDenseForm(1500, 380, 6), 8), "one strip high");
    ExpectSameOnEveryThreadCount(DrawnPage(fixtures::DrawDenseForm(380, 1500, 7), 8), "one strip wide");
}

TEST(PageThreadsTest, AnA4FormGivesTheResultsOfOneThread) {
    ExpectSameOnEveryThreadCount(DrawnPage(fixtures::DrawForm(fixtures::FormLayout{}), 8), "A4 form");
}

TEST(PageThreadsTest, ARectangleAndDroppedDenseStripsGiveTheResultsOfOneThread) {
    const PageImage page = DrawnPage(fixtures::DrawDenseForm(1700, 2300, 8), 1);
    PipelineOptions options;
    options.rect = quillet::Rect{37, 211, 1601, 2250};
    ExpectSameOnEveryThreadCount(page, "rectangle", options);
    // Noise dense enough for the preset's page guard to drop strips.
    ExpectSameOnEveryThreadCount(DrawnPage(fixtures::DrawNoise(1300, 1700, 300, 4), 1), "noise");
}

TEST(PageThreadsTest, TinyAndBadPagesGiveTheResultsOfOneThread) {
    ExpectSameOnEveryThreadCount(DrawnPage(fixtures::DrawDenseForm(203, 131, 9), 8), "tiny page");
    ExpectSameOnEveryThreadCount(DrawnPage(fixtures::DrawDenseForm(7, 5, 9), 8), "smaller than a block");
    PipelineOptions options;
    options.rect = quillet::Rect{0, 0, 5000, 100};
    ExpectSameOnEveryThreadCount(DrawnPage(fixtures::DrawDenseForm(300, 300, 9), 8), "rectangle outside", options);
    ExpectSameOnEveryThreadCount(PageImage{}, "no pixels");
}

TEST(PageThreadsTest, TheSamplesGiveTheResultsOfOneThread) {
    DIR* dir = opendir(QUILLET_SAMPLES_DIR);
    if (dir == nullptr) GTEST_SKIP() << "no samples folder";
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() > 4 && (name.substr(name.size() - 4) == ".png" || name.substr(name.size() - 4) == ".tif"))
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        quillet::PageFileReader reader;
        std::string reason;
        PageImage page;
        ASSERT_EQ(reader.Open(std::string(QUILLET_SAMPLES_DIR) + "/" + name, reason), quillet::Status::kOk) << reason;
        ASSERT_EQ(reader.ReadPage(0, page, reason), quillet::Status::kOk) << reason;
        ExpectSameOnEveryThreadCount(page, name);
    }
}

TEST(PageThreadsTest, OneThreadOrLessRunsWithoutAPool) {
    // threads 0 and negative mean one thread: the same results, nothing refused.
    const PageImage page = DrawnPage(fixtures::DrawDenseForm(900, 700, 10), 8);
    PipelineOptions options;
    options.preset = quillet::kNoPreset;
    const PageResult want = quillet::ProcessPage(page, options);
    EXPECT_EQ(want.status, quillet::Status::kOk);
    for (const int32_t threads : {0, -3}) {
        options.threads = threads;
        ExpectSameResult(quillet::ProcessPage(page, options), want, "threads " + std::to_string(threads));
    }
}

}  // namespace
