// The batch runner: every page of every file, reports in input order, failures
// that leave the rest going, and the same outputs from many workers as from one.
#include <gtest/gtest.h>

#include <filesystem>

#include "batch_fixture.h"
#include "quillet/batch.hpp"

namespace {

namespace fs = std::filesystem;
using quillet::BatchFile;
using quillet::PageReport;
using quillet::Status;

std::vector<BatchFile> ErasedInto(const std::vector<std::string>& inputs, const std::string& outDir) {
    std::vector<BatchFile> files;
    for (const std::string& in : inputs)
        files.push_back({in, (fs::path(outDir) / fs::path(in).filename()).replace_extension("tif").string(), ""});
    return files;
}

std::vector<PageReport> RunAll(const std::vector<BatchFile>& files, int32_t jobs, bool skipExisting = false) {
    quillet::BatchOptions options;
    options.jobs = jobs;
    options.skipExisting = skipExisting;
    std::vector<PageReport> reports;
    int64_t lastDone = -1;
    const quillet::BatchSummary summary = quillet::RunBatch(
        files, options, [&](const PageReport& r) { reports.push_back(r); },
        [&](int64_t done, int64_t total, double) {
            EXPECT_GE(done, lastDone);
            EXPECT_LE(done, total);
            lastDone = done;
        });
    EXPECT_EQ(summary.pages, static_cast<int64_t>(reports.size()));
    return reports;
}

TEST(BatchTest, ManyWorkersGiveTheSameReportsAndBytesAsOne) {
    pipeline_test::BatchFolder folder;
    ASSERT_EQ(folder.inputs.size(), 6u);
    const std::string one = folder.dir.Path("one"), four = folder.dir.Path("four");
    fs::create_directories(one);
    fs::create_directories(four);
    const std::vector<PageReport> a = RunAll(ErasedInto(folder.inputs, one), 1);
    const std::vector<PageReport> b = RunAll(ErasedInto(folder.inputs, four), 4);
    // Three single pages, two pages of the TIFF, one report for the junk file and
    // two for the cut TIFF, whose second page is cut off.
    ASSERT_EQ(a.size(), 8u);
    ASSERT_EQ(b.size(), a.size());
    const int32_t pages[] = {1, 1, 1, 1, 2, 0, 1, 2};
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].file, b[i].file);
        EXPECT_EQ(a[i].page, pages[i]);
        EXPECT_EQ(b[i].page, pages[i]);
        EXPECT_EQ(a[i].result.status, b[i].result.status);
        EXPECT_EQ(a[i].result.erased, b[i].result.erased);
        EXPECT_EQ(a[i].result.skew, b[i].result.skew);
        EXPECT_TRUE(a[i].result.cleaned.Empty());  // reports carry no pixels
    }
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(a[i].result.status, Status::kOk) << a[i].result.reason;
    EXPECT_EQ(a[4].pageCount, 2);
    EXPECT_EQ(a[5].result.status, Status::kFileError);
    EXPECT_NE(a[5].result.reason.find("e-junk.png"), std::string::npos);
    // The cut TIFF's first page is whole, but its output would lack a page: processed, not written.
    EXPECT_EQ(a[6].result.status, Status::kOk);
    EXPECT_TRUE(a[6].processed);
    EXPECT_TRUE(a[6].withheld);
    EXPECT_FALSE(a[6].written);
    EXPECT_NE(a[6].result.reason.find("page 2 of 2 cannot be read"), std::string::npos) << a[6].result.reason;
    EXPECT_EQ(a[7].result.status, Status::kFileError);
    EXPECT_NE(a[7].result.reason.find("cannot read page 2"), std::string::npos) << a[7].result.reason;
    for (const std::string name : {"a-gray.tif", "b-bw.tif", "c-colour.tif", "d-two.tif"}) {
        SCOPED_TRACE(name);
        const std::string bytes = pipeline_test::ReadAll(one + "/" + name);
        EXPECT_FALSE(bytes.empty());
        EXPECT_EQ(bytes, pipeline_test::ReadAll(four + "/" + name));
    }
    // Broken inputs leave no output, and no temporary file is left anywhere.
    EXPECT_FALSE(fs::exists(one + "/e-junk.tif"));
    EXPECT_FALSE(fs::exists(one + "/f-cut.tif"));
    EXPECT_EQ(std::distance(fs::directory_iterator(four), fs::directory_iterator()), 4);
    // The two-page input gives a two-page output.
    quillet::PageFileReader reader;
    std::string reason;
    ASSERT_EQ(reader.Open(one + "/d-two.tif", reason), Status::kOk) << reason;
    EXPECT_EQ(reader.PageCount(), 2);
    quillet::PageImage second;
    ASSERT_EQ(reader.ReadPage(1, second, reason), Status::kOk);
    EXPECT_EQ(second.bitsPerPixel, 1);
    EXPECT_EQ(second.dpi, 300);
}

TEST(BatchTest, ASecondRunSkipsWhatIsThere) {
    pipeline_test::BatchFolder folder;
    const std::string out = folder.dir.Path("out");
    fs::create_directories(out);
    const std::vector<BatchFile> files = ErasedInto(folder.inputs, out);
    (void)RunAll(files, 2);
    const auto stamp = fs::last_write_time(out + "/d-two.tif");
    fs::remove(out + "/a-gray.tif");
    const std::vector<PageReport> again = RunAll(files, 2, true);
    ASSERT_EQ(again.size(), 8u);
    EXPECT_FALSE(again[0].skipped);  // its output was removed
    EXPECT_EQ(again[0].result.status, Status::kOk);
    for (size_t i = 1; i < 5; ++i) EXPECT_TRUE(again[i].skipped) << i;
    EXPECT_EQ(fs::last_write_time(out + "/d-two.tif"), stamp);
    EXPECT_TRUE(fs::exists(out + "/a-gray.tif"));
}

TEST(BatchTest, OneFilePerPageForFormatsThatHoldOnePage) {
    pipeline_test::BatchFolder folder;
    const std::string out = folder.dir.Path("clean.png");
    std::vector<PageReport> reports;
    quillet::PipelineOptions options;
    options.keepBinarized = true;
    quillet::PagePipeline pipeline(options);
    quillet::ProcessFile({folder.dir.Path("d-two.tif"), out, folder.dir.Path("lines.tif")}, pipeline, false,
                         [&](const PageReport& r) { reports.push_back(r); });
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].output, folder.dir.Path("clean-p1.png"));
    EXPECT_EQ(reports[1].output, folder.dir.Path("clean-p2.png"));
    EXPECT_EQ(reports[1].overlay, folder.dir.Path("lines.tif"));
    EXPECT_TRUE(fs::exists(folder.dir.Path("clean-p1.png")));
    EXPECT_TRUE(fs::exists(folder.dir.Path("clean-p2.png")));
    EXPECT_FALSE(fs::exists(out));
    // The overlays of both pages went into one TIFF, in colour.
    quillet::PageFileReader reader;
    std::string reason;
    ASSERT_EQ(reader.Open(folder.dir.Path("lines.tif"), reason), Status::kOk) << reason;
    EXPECT_EQ(reader.PageCount(), 2);
    quillet::PageImage page;
    ASSERT_EQ(reader.ReadPage(0, page, reason), Status::kOk);
    EXPECT_EQ(page.bitsPerPixel, 24);
}

TEST(BatchTest, AnOutputThatCannotBeWrittenIsReportedAndTheRestGoesOn) {
    pipeline_test::BatchFolder folder;
    const std::string out = folder.dir.Path("out");
    fs::create_directories(out);
    std::vector<BatchFile> files = ErasedInto({folder.inputs[0], folder.inputs[1]}, out);
    // The first output's directory is a file.
    folder.dir.Write("blocker", "");
    files[0].output = folder.dir.Path("blocker/a.tif");
    const std::vector<PageReport> reports = RunAll(files, 2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].result.status, Status::kFileError);
    EXPECT_NE(reports[0].result.reason.find("cannot write"), std::string::npos) << reports[0].result.reason;
    EXPECT_EQ(reports[1].result.status, Status::kOk);
    EXPECT_TRUE(fs::exists(files[1].output));
}

TEST(BatchTest, PageFileNames) {
    EXPECT_EQ(quillet::PageFilePath("out.png", 2), "out-p2.png");
    EXPECT_EQ(quillet::PageFilePath("dir.v1/out", 3), "dir.v1/out-p3");
    EXPECT_TRUE(quillet::HoldsManyPages("A.TIFF"));
    EXPECT_FALSE(quillet::HoldsManyPages("a.png"));
}

}  // namespace
