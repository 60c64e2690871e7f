// The batch runner: every page of every file, reports in input order, failures
// that leave the rest going, and the same outputs from many workers as from one.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>

#include "batch_fixture.h"
#include "pipeline/file_runner.h"
#include "quillet/batch.hpp"

namespace {

namespace fs = std::filesystem;
using quillet::BatchFile;
using quillet::PageReport;
using quillet::Status;

// Runs batches over a small folder of good and broken inputs, then checks the reports, the written
// bytes and what is left on disk. ErasedInto turns input paths into jobs with one TIFF output
// each, and RunAll runs them and gathers the reports as the callback delivers them. The tests
// compare reports by index, so they depend on reports coming in input order whatever the number of
// workers. Output folders are created before a run. ProcessFile and the naming helpers are also
// tested directly, without the batch runner.
std::vector<BatchFile> ErasedInto(const std::vector<std::string>& inputs, const std::string& outDir) {
    std::vector<BatchFile> files;
    for (const std::string& in : inputs)
        files.push_back({in, (fs::path(outDir) / fs::path(in).filename()).replace_extension("tif").string(), ""});
    return files;
}

std::vector<PageReport> RunAll(const std::vector<BatchFile>& files, int32_t jobs, bool skipExisting = false,
                               quillet::BatchOptions options = {}) {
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

TEST(BatchTest, WorkersOfSeveralThreadsEachGiveTheReportsAndBytesOfOne) {
    pipeline_test::BatchFolder folder;
    const std::string one = folder.dir.Path("one"), threaded = folder.dir.Path("threaded");
    fs::create_directories(one);
    fs::create_directories(threaded);
    const std::vector<PageReport> a = RunAll(ErasedInto(folder.inputs, one), 1);
    quillet::BatchOptions options;
    options.pipeline.threads = 3;
    const std::vector<PageReport> b = RunAll(ErasedInto(folder.inputs, threaded), 3, false, options);
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].file, b[i].file);
        EXPECT_EQ(a[i].result.status, b[i].result.status);
        EXPECT_EQ(a[i].result.erased, b[i].result.erased);
        EXPECT_EQ(a[i].result.skew, b[i].result.skew);
    }
    for (const std::string name : {"a-gray.tif", "b-bw.tif", "c-colour.tif", "d-two.tif"})
        EXPECT_EQ(pipeline_test::ReadAll(one + "/" + name), pipeline_test::ReadAll(threaded + "/" + name)) << name;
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
    // Taken between the two runs, so that a rewrite by the second one would show as a changed
    // time.
    const auto stamp = fs::last_write_time(out + "/d-two.tif");
    fs::remove(out + "/a-gray.tif");
    const std::vector<PageReport> again = RunAll(files, 2, true);
    // Skipping a file does not drop its reports: the count stays at eight, with two for the
    // skipped two-page TIFF.
    ASSERT_EQ(again.size(), 8u);
    EXPECT_FALSE(again[0].skipped);  // its output was removed
    EXPECT_EQ(again[0].result.status, Status::kOk);
    // Only the good files are checked here. The broken ones left no output in the first run, so
    // there is nothing to skip them for.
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
    // The plain name is not written as well: with two pages, only the numbered names exist.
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
    // A path that runs through a regular file fails whatever the user's permissions are, so the
    // test also works for an administrator.
    files[0].output = folder.dir.Path("blocker/a.tif");
    const std::vector<PageReport> reports = RunAll(files, 2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].result.status, Status::kFileError);
    EXPECT_NE(reports[0].result.reason.find("cannot write"), std::string::npos) << reports[0].result.reason;
    EXPECT_EQ(reports[1].result.status, Status::kOk);
    EXPECT_TRUE(fs::exists(files[1].output));
}

// Names in `dir` that start as the temporary and staging files do.
std::vector<std::string> Leftovers(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().rfind(".quillet-", 0) == 0) found.push_back(e.path().string());
    return found;
}

// A ten-page TIFF cut to 99 % of its size, so that its last page cannot be read.
std::string CutTenPageTiff(const fixtures::TempDir& dir) {
    const fixtures::Page form = fixtures::DrawForm(fixtures::SmallFormLayout());
    quillet::PageFileWriter ten;
    std::string reason;
    EXPECT_EQ(ten.Open(dir.Path("ten.tif"), reason), Status::kOk);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ten.Append(pipeline_test::ToPage(fixtures::ToRaster(form, 8, 25, 230, 10 + i)), reason), Status::kOk);
    EXPECT_EQ(ten.Commit(reason), Status::kOk);
    const std::string whole = pipeline_test::ReadAll(dir.Path("ten.tif"));
    return dir.Write("cut-ten.tif", whole.substr(0, whole.size() * 99 / 100));
}

TEST(BatchTest, ACutMultiPageFileWritesNothingOrWithPartialThePagesThatCameThrough) {
    pipeline_test::BatchFolder folder;
    const std::string cut = CutTenPageTiff(folder.dir);
    for (const bool partial : {false, true}) {
        SCOPED_TRACE(partial);
        const std::string out = folder.dir.Path(partial ? "partial" : "whole");
        quillet::BatchOptions options;
        options.partial = partial;
        options.makeDirectories = true;
        quillet::BatchSummary summary;
        std::vector<PageReport> reports;
        summary = quillet::RunBatch({{cut, out + "/cut.tif", ""}, {cut, out + "/cut.png", ""}}, options,
                                    [&](const PageReport& r) { reports.push_back(r); });
        ASSERT_EQ(reports.size(), 20u);
        int32_t unreadable = 0;
        for (const PageReport& r : reports) {
            if (r.processed) {
                EXPECT_EQ(r.withheld, !partial) << r.page;
                EXPECT_EQ(r.written, partial) << r.page;
                if (!partial) {
                    EXPECT_NE(r.result.reason.find("cannot be read"), std::string::npos) << r.result.reason;
                }
            } else {
                ++unreadable;
                EXPECT_EQ(r.result.status, Status::kFileError);
                EXPECT_NE(r.result.reason.find("cannot read page " + std::to_string(r.page) + " of '" + cut + "'"),
                          std::string::npos)
                    << r.result.reason;
            }
        }
        ASSERT_GE(unreadable, 2);  // the cut page, in both runs of the file
        const int64_t read = 20 - unreadable;
        EXPECT_EQ(summary.processed, read);
        EXPECT_EQ(summary.written, partial ? read : 0);
        EXPECT_EQ(summary.withheld, partial ? 0 : read);
        EXPECT_EQ(summary.failed, unreadable);
        quillet::PageFileReader reader;
        std::string reason;
        if (partial) {
            ASSERT_EQ(reader.Open(out + "/cut.tif", reason), Status::kOk) << reason;
            EXPECT_EQ(reader.PageCount(), read / 2);
            EXPECT_TRUE(fs::exists(out + "/cut-p1.png"));
        } else {
            EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 0);
        }
        EXPECT_EQ(Leftovers(out), std::vector<std::string>());
    }
}

TEST(BatchTest, AStopFinishesThePagesInWorkAndLeavesTheRest) {
    pipeline_test::BatchFolder folder;
    const std::string out = folder.dir.Path("out");
    std::vector<BatchFile> files;
    for (int i = 0; i < 40; ++i)
        files.push_back({folder.inputs[0], out + "/p" + std::to_string(i) + ".tif", ""});
    std::atomic<bool> stop{false};
    quillet::BatchOptions options;
    options.jobs = 3;
    options.stop = &stop;
    options.makeDirectories = true;
    std::vector<PageReport> reports;
    const quillet::BatchSummary summary = quillet::RunBatch(files, options, [&](const PageReport& r) {
        reports.push_back(r);
        if (reports.size() == 5) stop = true;
    });
    EXPECT_TRUE(summary.stopped);
    ASSERT_GE(reports.size(), 5u);
    EXPECT_LE(reports.size(), 5u + 3u * 2u);  // at most the window was in work
    EXPECT_EQ(summary.filesNotStarted, static_cast<int64_t>(files.size() - reports.size()));
    // Every page reported is written, and nothing else is.
    std::set<std::string> written;
    for (const PageReport& r : reports) {
        EXPECT_TRUE(r.written) << r.result.reason;
        written.insert(r.output);
    }
    std::set<std::string> there;
    for (const auto& e : fs::directory_iterator(out)) there.insert(e.path().string());
    EXPECT_EQ(there, written);

    // Within a file: the pages before the stop are processed, and not written unless partial.
    quillet::PagePipeline pipeline{quillet::PipelineOptions{}};
    const std::string cut = CutTenPageTiff(folder.dir);
    for (const bool partial : {false, true}) {
        int32_t asked = 0;
        quillet::FileRunOptions runOptions;
        runOptions.partial = partial;
        runOptions.stopRequested = [&] { return ++asked > 3; };
        quillet::FileRun run = quillet::RunFile({cut, out + "/stopped.tif", ""}, pipeline, runOptions, {});
        EXPECT_TRUE(run.stopped);
        ASSERT_EQ(run.reports.size(), 3u);
        for (const PageReport& r : run.reports) {
            EXPECT_EQ(r.withheld, !partial);
            if (!partial) {
                EXPECT_NE(r.result.reason.find("stopped before page 4 of 10"), std::string::npos);
            }
        }
        EXPECT_EQ(run.outputs.size(), partial ? 1u : 0u);
        EXPECT_TRUE(quillet::PutOutputsInPlace(run).empty());
        EXPECT_EQ(fs::exists(out + "/stopped.tif"), partial);
    }
    EXPECT_EQ(Leftovers(out), std::vector<std::string>());
}

TEST(BatchTest, OutputsAppearOnlyAfterTheirReportsAndAFailureToPutOneInPlaceIsCorrected) {
    pipeline_test::BatchFolder folder;
    const std::string out = folder.dir.Path("out");
    fs::create_directories(out);
    std::vector<BatchFile> files = ErasedInto({folder.inputs[0], folder.inputs[1], folder.inputs[2]}, out);
    std::vector<PageReport> reports;
    quillet::BatchOptions options;
    options.jobs = 2;
    const quillet::BatchSummary summary = quillet::RunBatch(files, options, [&](const PageReport& r) {
        reports.push_back(r);
        if (r.correction) return;
        EXPECT_FALSE(fs::exists(r.output)) << r.output;  // reported first, put in place after
        // A directory where the second output goes: its rename must fail.
        if (r.file == files[1].input) fs::create_directories(r.output + "/x");
    });
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_TRUE(reports[1].written);
    EXPECT_TRUE(reports[2].correction);
    EXPECT_EQ(reports[2].sequence, reports[1].sequence);
    EXPECT_EQ(reports[2].file, files[1].input);
    EXPECT_FALSE(reports[2].written);
    EXPECT_EQ(reports[2].result.status, Status::kFileError);
    EXPECT_NE(reports[2].result.reason.find("cannot write '" + files[1].output + "'"), std::string::npos);
    EXPECT_EQ(summary.pages, 3);
    EXPECT_EQ(summary.failed, 1);
    EXPECT_EQ(summary.written, 2);
    EXPECT_TRUE(fs::exists(files[0].output));
    EXPECT_TRUE(fs::exists(files[2].output));
    EXPECT_EQ(Leftovers(out), std::vector<std::string>());
}

TEST(BatchTest, FilesLeftOutOrRefusedAreReportedInTheirPlace) {
    pipeline_test::BatchFolder folder;
    const std::string out = folder.dir.Path("out");
    folder.dir.Write("blocker", "");
    std::vector<BatchFile> files(5);
    files[0] = {folder.inputs[0], out + "/a.tif", ""};
    files[1] = {folder.dir.Path("notes.txt"), "", ""};
    files[1].skipped = "not an image file name";
    files[2] = {folder.inputs[1], "", ""};
    files[2].refused = "a name shared with another input";
    files[3] = {folder.inputs[1], folder.dir.Path("blocker/sub/b.tif"), ""};  // a file where a directory goes
    // Every page of the two-page TIFF to a file of its own, TIFF as it is.
    files[4] = {folder.dir.Path("d-two.tif"), out + "/two-{page}.tif", ""};
    files[4].pageInName = true;
    quillet::BatchOptions options;
    options.makeDirectories = true;
    const std::vector<PageReport> reports = RunAll(files, 2, false, options);
    ASSERT_EQ(reports.size(), 6u);
    EXPECT_TRUE(reports[0].written);
    EXPECT_TRUE(reports[1].skipped);
    EXPECT_EQ(reports[1].page, 0);
    EXPECT_EQ(reports[1].result.reason, "not an image file name");
    EXPECT_EQ(reports[2].result.status, Status::kFileError);
    EXPECT_EQ(reports[2].result.reason, "a name shared with another input");
    EXPECT_EQ(reports[3].result.status, Status::kFileError);
    EXPECT_NE(reports[3].result.reason.find("cannot make the directory '" + folder.dir.Path("blocker/sub") + "'"),
              std::string::npos)
        << reports[3].result.reason;
    EXPECT_EQ(reports[4].output, out + "/two-1.tif");
    EXPECT_EQ(reports[5].output, out + "/two-2.tif");
    for (const std::string name : {"/two-1.tif", "/two-2.tif"}) {
        quillet::PageFileReader reader;
        std::string reason;
        ASSERT_EQ(reader.Open(out + name, reason), Status::kOk) << reason;
        EXPECT_EQ(reader.PageCount(), 1);
    }
}

TEST(BatchTest, PageFileNames) {
    EXPECT_EQ(quillet::PageFilePath("out.png", 2), "out-p2.png");
    // The dot in the directory name must not be taken for an extension: cutting at the last dot of
    // the whole path would give dir-p3.v1/out.
    EXPECT_EQ(quillet::PageFilePath("dir.v1/out", 3), "dir.v1/out-p3");
    EXPECT_TRUE(quillet::HoldsManyPages("A.TIFF"));
    EXPECT_FALSE(quillet::HoldsManyPages("a.png"));
}

}  // namespace
