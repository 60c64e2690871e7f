// The tool on PDF files as users run it: a two-page scan cleaned into a two-page
// PDF, the pages of a PDF beside image files in a folder, a broken PDF refused.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/page_drawing.h"
#include "fixtures/temp_files.h"
#include "pipeline/page_convert.h"
#include "quillet/page_files.hpp"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int code;
    std::string err;
};

ToolRun Tool(const std::string& args, const fixtures::TempDir& dir) {
    const std::string errFile = dir.Path("stderr.txt");
    const int status = std::system((std::string(QUILLET_TOOL_PATH) + " " + args + " >/dev/null 2>" + errFile).c_str());
    std::ifstream in(errFile);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

quillet::PageImage FormPage(uint32_t seed, int32_t bits) {
    fixtures::FormLayout layout = fixtures::SmallFormLayout();
    layout.seed = seed;
    quillet::PageImage page;
    (void)quillet::CopyFromRaster(fixtures::ToRaster(fixtures::DrawForm(layout), bits), page, 200);
    return page;
}

// The pages of a file, each read; -1 when the file or a page cannot be read.
int32_t ReadablePages(const std::string& path, int32_t* firstDpi = nullptr) {
    quillet::PageFileReader reader;
    std::string reason;
    if (reader.Open(path, reason) != quillet::Status::kOk) return -1;
    for (int32_t i = 0; i < reader.PageCount(); ++i) {
        quillet::PageImage page;
        if (reader.ReadPage(i, page, reason) != quillet::Status::kOk) return -1;
        if (i == 0 && firstDpi) *firstDpi = page.dpi;
    }
    return reader.PageCount();
}

TEST(PdfToolTest, ATwoPageScanIsCleanedIntoATwoPagePdf) {
    fixtures::TempDir dir;
    quillet::PageFileWriter writer;
    std::string reason;
    ASSERT_EQ(writer.Open(dir.Path("scan.pdf"), reason), quillet::Status::kOk);
    ASSERT_EQ(writer.Append(FormPage(1, 1), reason), quillet::Status::kOk);
    ASSERT_EQ(writer.Append(FormPage(2, 8), reason), quillet::Status::kOk);
    ASSERT_EQ(writer.Commit(reason), quillet::Status::kOk) << reason;

    ToolRun r = Tool("erase " + dir.Path("scan.pdf") + " " + dir.Path("clean.pdf"), dir);
    EXPECT_EQ(r.code, 0) << r.err;
    int32_t dpi = 0;
    EXPECT_EQ(ReadablePages(dir.Path("clean.pdf"), &dpi), 2);
    EXPECT_EQ(dpi, 200);
    // Writing over the input is safe.
    fs::copy_file(dir.Path("scan.pdf"), dir.Path("self.pdf"));
    r = Tool("erase " + dir.Path("self.pdf") + " " + dir.Path("self.pdf"), dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadablePages(dir.Path("self.pdf")), 2);
}

TEST(PdfToolTest, AFolderTakesPdfFilesAndWritesPdfPages) {
    fixtures::TempDir dir;
    fs::create_directories(dir.Path("in"));
    std::string reason;
    ASSERT_EQ(quillet::WritePageFile(dir.Path("in/a.pdf"), FormPage(3, 1), reason), quillet::Status::kOk);
    ASSERT_EQ(quillet::WritePageFile(dir.Path("in/b.png"), FormPage(4, 8), reason), quillet::Status::kOk);
    std::ofstream(dir.Path("in/broken.pdf")) << "%PDF-1.7\nnot really a PDF";
    ToolRun r = Tool("erase " + dir.Path("in") + " --out-dir " + dir.Path("out") + " --out-ext pdf", dir);
    EXPECT_EQ(r.code, 3) << r.err;  // the broken PDF is a file error; the others are written
    EXPECT_EQ(ReadablePages(dir.Path("out/a.pdf")), 1);
    EXPECT_EQ(ReadablePages(dir.Path("out/b.pdf")), 1);
    EXPECT_FALSE(fs::exists(dir.Path("out/broken.pdf")));
    EXPECT_NE(r.err.find("broken.pdf"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("damaged PDF"), std::string::npos) << r.err;
}

}  // namespace
