// The tool on a file system that is full (a 3 MB tmpfs, mounted when the test may
// mount; skipped otherwise): every output format and template writes exit 3 with
// the file named, no input changes and nothing is left at a final name. Also the
// inputs the tool must refuse without reading them: a FIFO, a device, a page
// claiming 4,000,000,000 x 1 pixels.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/failing_disk.h"
#include "fixtures/page_drawing.h"
#include "fixtures/temp_files.h"
#include "fixtures/tool_run.h"
#include "image/image_codec.h"

namespace {

using fixtures::ToolRun;

ToolRun Tool(const std::string& args, const std::string& errFile) {
    return fixtures::RunShell("timeout 60 " + std::string(QUILLET_TOOL_PATH) + " " + args, errFile);
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

class FullDisk : public testing::Test {
protected:
    void SetUp() override {
        mountPoint = scratch.Path("small-disk");
        ASSERT_EQ(::mkdir(mountPoint.c_str(), 0700), 0);
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=3m") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
        mounted = true;
        const CRasterImage page = fixtures::ToRaster(fixtures::DrawForm(fixtures::SmallFormLayout()), 8, 25, 230, 10);
        CImageCodec codec;
        input = scratch.Path("form.png");
        ASSERT_EQ(codec.Save(page, input, 0), 1);
        CRasterImage bits = fixtures::ToRaster(fixtures::DrawForm(fixtures::SmallFormLayout()), 1);
        CTiffPageWriter writer;
        std::string reason;
        tenPages = scratch.Path("ten.tif");
        ASSERT_EQ(writer.Open(tenPages, reason), 1);
        for (int i = 0; i < 10; ++i) ASSERT_EQ(writer.Append(bits, reason), 1);
        ASSERT_EQ(writer.Commit(reason), 1);
    }
    void TearDown() override {
        if (mounted) ::umount2(mountPoint.c_str(), MNT_DETACH);
    }

    std::string OnDisk(const std::string& name) const { return mountPoint + "/" + name; }

    // Fills the small disk, then frees `room` bytes of it.
    void Fill(int64_t room = 0) const {
        const std::string fill = OnDisk("fill");
        const int fd = ::open(fill.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        std::vector<char> block(65536, 0);
        int64_t size = 0;
        for (;;) {
            const ssize_t n = ::write(fd, block.data(), block.size());
            if (n <= 0) break;
            size += n;
        }
        ASSERT_EQ(::ftruncate(fd, size > room ? size - room : 0), 0);
        ::close(fd);
    }
    void Unfill() const { ::unlink(OnDisk("fill").c_str()); }

    // Checks the failed write of `target`: exit 3, the file named with the
    // reason, nothing at its name, no temporary file.
    void ExpectFailedWrite(const ToolRun& r, const std::string& target, const std::string& what) const {
        EXPECT_EQ(r.code, 3) << what << ": " << r.err;
        EXPECT_NE(r.err.find("cannot write '" + target + "'"), std::string::npos) << what << ": " << r.err;
        EXPECT_NE(r.err.find("no space left on device"), std::string::npos) << what << ": " << r.err;
        EXPECT_EQ(fixtures::TempFilesIn(mountPoint), 0) << what;
    }

    fixtures::TempDir scratch;
    std::string mountPoint, input, tenPages;
    bool mounted = false;
};

TEST_F(FullDisk, NoOutputFormatLeavesAFileAtItsName) {
    Fill();
    for (const char* ext : {"tif", "png", "bmp", "jpg", "pbm", "pgm", "ppm", "pnm"}) {
        const std::string out = OnDisk(std::string("out.") + ext);
        const ToolRun r = Tool("erase " + input + " " + out, scratch.Path("err.txt"));
        ExpectFailedWrite(r, out, ext);
        EXPECT_FALSE(Exists(out)) << ext;
    }
}

TEST_F(FullDisk, WritingOverTheInputLeavesTheInput) {
    const std::string page = OnDisk("page.tif");
    const std::string bytes = Contents(tenPages);
    { std::ofstream(page, std::ios::binary) << bytes; }
    Fill();
    const ToolRun r = Tool("erase " + page + " " + page, scratch.Path("err.txt"));
    ExpectFailedWrite(r, page, "over the input");
    EXPECT_EQ(Contents(page), bytes);
}

TEST_F(FullDisk, AManyPageOutputThatDoesNotFitIsNotWrittenAtAll) {
    // Room for a few of the ten pages.
    Fill(12288);
    const std::string out = OnDisk("out.tif");
    const ToolRun r = Tool("erase " + tenPages + " " + out, scratch.Path("err.txt"));
    ExpectFailedWrite(r, out, "ten pages");
    EXPECT_FALSE(Exists(out));
    Unfill();
    const ToolRun again = Tool("erase " + tenPages + " " + out, scratch.Path("err.txt"));
    EXPECT_EQ(again.code, 0) << again.err;
    CImagePages pages;
    std::string reason;
    ASSERT_EQ(pages.Open(out, reason), 1) << reason;
    EXPECT_EQ(pages.PageCount(), 10);
}

TEST_F(FullDisk, TemplateWritesLeaveTheOldFile) {
    const std::string tpl = OnDisk("forms.tpl");
    ASSERT_EQ(Tool("template " + input + " --id 1 --out " + tpl, scratch.Path("err.txt")).code, 0);
    const std::string one = Contents(tpl);
    Fill();
    ExpectFailedWrite(Tool("template " + input + " --id 2 --out " + tpl + " --append", scratch.Path("err.txt")), tpl,
                      "append");
    EXPECT_EQ(Contents(tpl), one);
    const std::string fresh = OnDisk("fresh.tpl");
    ExpectFailedWrite(Tool("template " + input + " --id 3 --out " + fresh, scratch.Path("err.txt")), fresh, "out");
    EXPECT_FALSE(Exists(fresh));
    Unfill();
    // The file is whole, so the next append works.
    const ToolRun r = Tool("template " + input + " --id 2 --out " + tpl + " --append", scratch.Path("err.txt"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Contents(tpl).size(), 2 * one.size());
}

struct RefusedInput {
    const char* name;
    std::string path;
    const char* reason;
};

TEST(RefusedInputs, AreNamedWithTheirReasonAndNeverRead) {
    fixtures::TempDir dir;
    const std::string fifo = dir.Path("scan.tif");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sparse = dir.Path("huge.tif");
    { std::ofstream(sparse, std::ios::binary) << "II*"; }
    ASSERT_EQ(::truncate(sparse.c_str(), int64_t{3} << 30), 0);
    // A TIFF whose one 1-bit page claims 4,000,000,000 x 1 pixels.
    std::string claim("II*\0\x08\0\0\0", 8);
    const uint16_t tags[][2] = {{256, 4}, {257, 4}, {258, 3}, {259, 3}, {262, 3}, {273, 4}, {277, 3}, {278, 4}, {279, 4}};
    const uint32_t values[] = {4000000000u, 1, 1, 1, 0, 200, 1, 1, 16};
    claim += std::string("\x09\0", 2);
    for (size_t i = 0; i < std::size(tags); ++i) {
        for (const uint32_t v : {uint32_t{tags[i][0]} | uint32_t{tags[i][1]} << 16, 1u, values[i]})
            for (int b = 0; b < 4; ++b) claim.push_back(static_cast<char>((v >> (8 * b)) & 0xff));
    }
    claim += std::string(4, '\0');
    claim.resize(216, '\0');
    const std::string wide = dir.Write("wide.tif", claim);
    const RefusedInput cases[] = {
        {"FIFO", fifo, "not a regular file (a FIFO)"},
        {"device", "/dev/zero", "not a regular file (a device)"},
        {"3 GB file", sparse, "file of 3221225472 bytes is above the size limit of 2147483648 bytes"},
        {"4e9 x 1 page", wide, "page of 4000000000x1 pixels is above the limit of 300000000 pixels"},
    };
    for (const RefusedInput& c : cases) {
        const ToolRun r = Tool("detect " + c.path, dir.Path("err.txt"));
        EXPECT_EQ(r.code, 3) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("'" + c.path + "'"), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
    }
    // The size limit is the tool's to set.
    const ToolRun r = Tool("detect --max-file-size 100 " + wide, dir.Path("err.txt"));
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("file of 216 bytes is above the size limit of 100 bytes"), std::string::npos) << r.err;
    const ToolRun m = Tool("detect --max-pixels 5000000000 --max-memory 100MB " + wide, dir.Path("err.txt"));
    EXPECT_EQ(m.code, 3);
    EXPECT_NE(m.err.find("needs about 954 MiB to decode, above the memory limit of 100 MiB"), std::string::npos)
        << m.err;
}

}  // namespace
