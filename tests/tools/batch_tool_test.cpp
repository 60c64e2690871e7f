// The tool's batch and multi-page forms run as a user runs them: folders with
// broken files, JSON Lines and the report, skipping what is there, interrupted
// runs, multi-page files in and out, rankings, limits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "fixtures/page_drawing.h"
#include "fixtures/temp_files.h"
#include "fixtures/tool_run.h"
#include "image/image_codec.h"

namespace {

namespace fs = std::filesystem;

using fixtures::ReadAll;
using fixtures::ToolRun;

// Runs a shell command line, stdout captured, stderr read back from a file.
ToolRun Shell(const std::string& line, const fixtures::TempDir& dir) {
    return fixtures::RunShell(line, dir.Path("stderr.txt"));
}

ToolRun Tool(const std::string& args, const fixtures::TempDir& dir) {
    return Shell(std::string(QUILLET_TOOL_PATH) + " " + args, dir);
}

// Each non-empty line must be a JSON value of its own. The parser throws on any other text, which
// fails the calling test, so stray output on stdout does not go unnoticed.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Pages of a file, 0 when it cannot be read, -1 when a page of it cannot.
int32_t ReadablePages(const std::string& path) {
    CImagePages pages;
    std::string reason;
    // Opening alone is not enough: a damaged file may still give a page count, so each page is
    // loaded too, and the first that fails ends the check with -1.
    if (pages.Open(path, reason) == 0) return 0;
    for (int32_t i = 0; i < pages.PageCount(); ++i) {
        CRasterImage img;
        if (pages.LoadPage(i, img, reason) != 1) return -1;
    }
    return pages.PageCount();
}

// Files in `dir` (not below), without hidden ones.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string()[0] != '.') names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Temporary and staging files anywhere below `dir`.
int32_t Leftovers(const std::string& dir) {
    int32_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().rfind(".quillet-", 0) == 0) ++n;
    return n;
}

// A TIFF of `pages` pages cut to 99 % of its size, so that its last page cannot be read.
void WriteCutTiff(const std::string& path, int32_t pages) {
    const fixtures::Page form = fixtures::DrawForm(fixtures::SmallFormLayout());
    CTiffPageWriter writer;
    std::string reason;
    ASSERT_EQ(writer.Open(path + ".whole.tif", reason), 1);
    for (int32_t i = 0; i < pages; ++i) ASSERT_EQ(writer.Append(fixtures::ToRaster(form, 8, 25, 230, 10 + i), reason), 1);
    ASSERT_EQ(writer.Commit(reason), 1);
    const std::string whole = ReadAll(path + ".whole.tif");
    std::ofstream(path, std::ios::binary) << whole.substr(0, whole.size() * 99 / 100);
    fs::remove(path + ".whole.tif");
}

// Removes a tree too deep for its paths, through directory descriptors.
void RemoveTreeAt(int parent, const char* name) {
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd >= 0) {
        DIR* d = fdopendir(fd);
        std::vector<std::string> names;
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        for (const std::string& n : names)
            if (unlinkat(fd, n.c_str(), 0) != 0) RemoveTreeAt(fd, n.c_str());
        closedir(d);
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

// A folder as users have them: pages of every depth, a two-page TIFF, a file in
// a subfolder, a file that is not an image and a TIFF cut short.
class BatchToolTest : public ::testing::Test {
protected:
    // Runs before each test, so a test may change or add files without touching the next one's. A
    // failed ASSERT here keeps the test body from running.
    void SetUp() override {
        in = dir.Path("in");
        fs::create_directories(in + "/sub");
        const fixtures::Page form = fixtures::DrawForm(fixtures::SmallFormLayout());
        fixtures::FormLayout otherLayout = fixtures::SmallFormLayout();
        otherLayout.seed = 99;
        otherLayout.right = 700;
        otherLayout.bottom = 400;
        otherLayout.rows = 2;
        otherLayout.cols = 2;
        const fixtures::Page other = fixtures::DrawForm(otherLayout);
        CImageCodec codec;
        ASSERT_EQ(codec.Save(fixtures::ToRaster(form, 8, 25, 230, 10), in + "/a.png", 0), 1);
        ASSERT_EQ(codec.Save(fixtures::ToRaster(other, 24, 30, 220, 6), in + "/colour.bmp", 0), 1);
        ASSERT_EQ(codec.Save(fixtures::ToRaster(form, 1), in + "/sub/b.png", 0), 1);
        // The small table is page 1 and the form page 2. The JSON test relies on that order when
        // it expects the form's width of 1400 on the second line.
        CTiffPageWriter two;
        std::string reason;
        ASSERT_EQ(two.Open(in + "/two.tif", reason), 1);
        ASSERT_EQ(two.Append(fixtures::ToRaster(other, 1), reason), 1);
        ASSERT_EQ(two.Append(fixtures::ToRaster(form, 1), reason), 1);
        // The file must be committed before its bytes are read back below for the cut copy.
        ASSERT_EQ(two.Commit(reason), 1);
        std::ofstream(in + "/junk.png") << "this is not an image";
        const std::string whole = ReadAll(in + "/two.tif");
        // The first third of the bytes still lets the tool count two pages, as the folder test
        // expects a line for each, but not read them whole.
        std::ofstream(in + "/cut.tif", std::ios::binary) << whole.substr(0, whole.size() / 3);
    }
    fixtures::TempDir dir;
    std::string in;
};

TEST_F(BatchToolTest, AFolderComesOutPageForPageWithItsReport) {
    const std::string out = dir.Path("out"), report = dir.Path("report.jsonl");
    const ToolRun r = Tool("erase --out-dir " + out + " --recursive --jobs 3 --json --report " + report + " " + in, dir);
    EXPECT_EQ(r.code, 3) << r.err;  // two files could not be read
    const std::vector<nlohmann::json> lines = JsonLines(r.out);
    // a, colour, cut (2 pages), junk, sub/b, two (2 pages): sorted by path.
    ASSERT_EQ(lines.size(), 8u) << r.out;
    const std::vector<std::pair<std::string, int>> want = {
        {"a.png", 1}, {"colour.bmp", 1}, {"cut.tif", 1}, {"cut.tif", 2},
        {"junk.png", 0}, {"sub/b.png", 1}, {"two.tif", 1}, {"two.tif", 2}};
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].dump());
        EXPECT_EQ(lines[i]["file"], in + "/" + want[i].first);
        EXPECT_EQ(lines[i]["page"], want[i].second);
    }
    for (size_t i : {0u, 1u, 5u, 6u, 7u}) {
        EXPECT_EQ(lines[i]["status"], "ok") << lines[i].dump();
        EXPECT_GE(lines[i]["erased"].get<int>(), 4);
        EXPECT_TRUE(lines[i]["horizontal_lines"].is_array());
    }
    EXPECT_EQ(lines[4]["status"], "file error");
    EXPECT_NE(r.err.find("cannot read '" + in + "/junk.png': not an image file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cut.tif"), std::string::npos) << r.err;
    // junk and the unreadable page of cut fail; cut's first page is processed, not written.
    EXPECT_EQ(lines[2]["status"], "not written");
    EXPECT_NE(r.err.find("8 pages, 2 failures; 6 processed, 5 written"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos);  // no progress bar off a terminal
    EXPECT_EQ(JsonLines(ReadAll(report)).size(), 8u);
    EXPECT_EQ(ReadablePages(out + "/a.tif"), 1);
    EXPECT_EQ(ReadablePages(out + "/colour.tif"), 1);
    EXPECT_EQ(ReadablePages(out + "/sub/b.tif"), 1);
    EXPECT_EQ(ReadablePages(out + "/two.tif"), 2);
    EXPECT_FALSE(fs::exists(out + "/junk.tif"));
    EXPECT_FALSE(fs::exists(out + "/cut.tif"));

    // A second run leaves what is there and writes what is missing.
    const auto stamp = fs::last_write_time(out + "/two.tif");
    fs::remove(out + "/a.tif");
    const ToolRun again = Tool("erase --out-dir " + out + " --recursive --skip-existing --json --quiet " + in, dir);
    EXPECT_EQ(again.code, 3);
    EXPECT_EQ(again.err.find("pages,"), std::string::npos);  // --quiet: no summary
    const std::vector<nlohmann::json> second = JsonLines(again.out);
    ASSERT_EQ(second.size(), 8u);
    EXPECT_EQ(second[0]["status"], "ok");
    for (size_t i : {1u, 5u, 6u, 7u}) EXPECT_EQ(second[i]["status"], "skipped") << second[i].dump();
    EXPECT_EQ(fs::last_write_time(out + "/two.tif"), stamp);
    EXPECT_EQ(ReadablePages(out + "/a.tif"), 1);

    // Without --recursive the subfolder is left out.
    const ToolRun flat = Tool("detect --json --quiet " + in, dir);
    EXPECT_EQ(JsonLines(flat.out).size(), 7u);
}

TEST_F(BatchToolTest, AProgressBarOnATerminalUnlessQuiet) {
    if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "/usr/bin/script is not installed";
    // script gives the tool a terminal and copies what it writes there to stdout.
    const auto onTerminal = [&](const std::string& flags) {
        return Shell("/usr/bin/script -qec '" + std::string(QUILLET_TOOL_PATH) + " detect --jobs 2 " + flags + " " +
                         in + " >/dev/null' /dev/null",
                     dir);
    };
    const ToolRun bar = onTerminal("");
    EXPECT_NE(bar.out.find("\r["), std::string::npos) << bar.out;
    EXPECT_NE(bar.out.find("/7 pages"), std::string::npos) << bar.out;
    EXPECT_NE(bar.out.find("7 pages, 2 failures"), std::string::npos) << bar.out;  // junk, cut page 2
    const ToolRun quiet = onTerminal("--quiet");
    EXPECT_EQ(quiet.out.find("\r["), std::string::npos) << quiet.out;
    EXPECT_EQ(quiet.out.find("pages,"), std::string::npos) << quiet.out;
}

TEST_F(BatchToolTest, AnUnwritableOutputIsAFileErrorAndTheRestIsWritten) {
    std::ofstream(dir.Path("blocker")) << "";
    const ToolRun r = Tool("erase " + in + "/a.png " + dir.Path("blocker/a.tif"), dir);
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    const ToolRun batch = Tool("erase --out-dir " + dir.Path("blocker") + " " + in + "/a.png", dir);
    EXPECT_EQ(batch.code, 3) << batch.err;
    // The single-page form of a failure prints its message only, no JSON.
    const ToolRun junk = Tool("detect " + in + "/junk.png --json", dir);
    EXPECT_EQ(junk.code, 3);
    EXPECT_EQ(junk.out, "");
}

TEST_F(BatchToolTest, MultiPageFilesKeepEveryPage) {
    ToolRun r = Tool("erase " + in + "/two.tif " + dir.Path("clean.tif"), dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadablePages(dir.Path("clean.tif")), 2);
    // A format of one page: one file per page, said on stderr.
    r = Tool("erase " + in + "/two.tif " + dir.Path("clean.png"), dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadablePages(dir.Path("clean-p1.png")), 1);
    EXPECT_EQ(ReadablePages(dir.Path("clean-p2.png")), 1);
    // With one file per page the name given on the command line is only a pattern and is not
    // itself written.
    EXPECT_FALSE(fs::exists(dir.Path("clean.png")));
    EXPECT_NE(r.err.find("clean-p2.png"), std::string::npos) << r.err;
    // Writing over the input is safe.
    fs::copy_file(in + "/two.tif", dir.Path("self.tif"));
    // Input and output are the same path, so page 2 must still be readable after page 1 is done.
    // Emptying the file at the start would lose pages, and the count below would not be 2.
    r = Tool("erase " + dir.Path("self.tif") + " " + dir.Path("self.tif"), dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadablePages(dir.Path("self.tif")), 2);
    // JSON Lines, one object per page.
    r = Tool("detect " + in + "/two.tif --json", dir);
    const std::vector<nlohmann::json> lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["page"], 2);
    EXPECT_EQ(lines[1]["width"], 1400);
}

TEST_F(BatchToolTest, OnePassEraseGivesLinesAndRankingAndMatchGivesTheRunnerUp) {
    const std::string tpl = dir.Path("forms.tpl");
    ASSERT_EQ(Tool("template " + in + "/two.tif --id 11 --out " + tpl, dir).code, 0);
    ASSERT_EQ(Tool("template " + in + "/a.png --id 22 --out " + tpl + " --append", dir).code, 0);
    ToolRun r = Tool("erase " + in + "/a.png " + dir.Path("a.tif") + " --json --templates " + tpl, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    const auto erase = nlohmann::json::parse(r.out);
    const auto detect = nlohmann::json::parse(Tool("detect " + in + "/a.png --json", dir).out);
    EXPECT_EQ(erase["horizontal_lines"], detect["horizontal"]);
    EXPECT_EQ(erase["vertical_lines"], detect["vertical"]);
    EXPECT_EQ(erase["id"], 22);
    ASSERT_EQ(erase["ranking"].size(), 2u);
    r = Tool("match " + in + "/a.png --templates " + tpl + " --top 2 --json", dir);
    ASSERT_EQ(r.code, 0) << r.err;
    const auto match = nlohmann::json::parse(r.out);
    EXPECT_EQ(match["id"], 22);
    ASSERT_EQ(match["ranking"].size(), 2u);
    EXPECT_EQ(match["ranking"][1]["id"], 11);
    EXPECT_LE(match["ranking"][1]["score"].get<double>(), match["score"].get<double>());
    // Against the small table alone the form scores below 0.99: no match, no id.
    const std::string small = dir.Path("small.tpl");
    ASSERT_EQ(Tool("template " + in + "/two.tif --id 11 --out " + small, dir).code, 0);
    r = Tool("match " + in + "/a.png --templates " + small + " --min-score 0.99 --json", dir);
    EXPECT_EQ(r.code, 1) << r.out;
    const auto none = nlohmann::json::parse(r.out);
    EXPECT_EQ(none["status"], "no_match");
    EXPECT_TRUE(none["id"].is_null());
    EXPECT_NE(r.err.find(none["reason"].get<std::string>()), std::string::npos) << r.err;
}

TEST_F(BatchToolTest, OptionsOfThePipeline) {
    struct Case {
        const char* args;  // {in}: the input folder, {out}: an output folder
        int code;
    } cases[] = {
        {"detect {in}/a.png --preset nope", 2},
        {"detect {in}/a.png --preset ocr", 0},
        {"detect {in}/a.png --dpi 200", 0},
        {"detect {in}/a.png --max-pixels 1000", 3},
        {"erase {in}/colour.bmp {out}/c.tif --gray 1", 0},
        {"erase {in}/a.png {out}/d.tif --deskew", 0},
        {"erase {in}/a.png {out}/e.tif --overlay {out}/e.png", 0},
        {"erase {in} {out}/x.tif", 2},
        {"match {in}/a.png --templates {out}/none.tpl --top 0", 2},
    };
    const std::string out = dir.Path("o");
    fs::create_directories(out);
    for (const Case& c : cases) {
        std::string args = c.args;
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{in}", in}, {"{out}", out}})
            for (size_t at; (at = args.find(key)) != std::string::npos;) args.replace(at, key.size(), value);
        SCOPED_TRACE(args);
        const ToolRun r = Tool(args, dir);
        EXPECT_EQ(r.code, c.code) << r.err;
    }
    EXPECT_EQ(ReadablePages(out + "/c.tif"), 1);
    EXPECT_EQ(ReadablePages(out + "/d.tif"), 1);
    CRasterImage overlay;
    CImageCodec codec;
    ASSERT_EQ(codec.Load(overlay, out + "/e.png"), 1);
    EXPECT_EQ(overlay.bitCount, 24);
}

TEST_F(BatchToolTest, AHugeHeaderFailsFastWithLittleMemory) {
    // A PGM header asking for 60000 x 60000 pixels, with almost no data.
    std::ofstream(dir.Path("huge.pgm"), std::ios::binary) << "P5\n60000 60000\n255\n" << std::string(64, '\0');
    if (!fs::exists("/usr/bin/time")) GTEST_SKIP() << "/usr/bin/time is not installed";
    // Returns the exit code and the peak memory in kilobytes of a detect run. The tool runs twice,
    // and only the second run is measured. Its stderr and the figure printed by time both land in
    // stderr.txt, as Tool's redirection covers the last command.
    auto peakKb = [&](const std::string& file) {
        const ToolRun r = Tool("detect " + file + " 2>/dev/null; /usr/bin/time -f %M " + QUILLET_TOOL_PATH +
                               " detect " + file + " >/dev/null",
                           dir);
        std::istringstream err(r.err);
        long kb = -1;
        // Each line overwrites the one before, and a line that is not a number sets 0. The figure
        // of time is printed after the tool has ended, so it comes last and wins; without any
        // output the -1 stays.
        for (std::string line; std::getline(err, line);) std::istringstream(line) >> kb;
        return std::make_pair(r.code, kb);
    };
    const auto start = std::chrono::steady_clock::now();
    const ToolRun huge = Tool("detect " + dir.Path("huge.pgm"), dir);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(huge.code, 3);
    EXPECT_NE(huge.err.find("above the limit"), std::string::npos) << huge.err;
    EXPECT_LT(ms, 2000.0);  // the whole process; the refusal itself is timed in the codec test
    // Peak memory against a process that reads a tiny valid page.
    CRasterImage tiny;
    // The tiny page gives the memory the process needs anyway, so the bound does not depend on the
    // size of the program and its libraries.
    ASSERT_EQ(tiny.Create(8, 8, 8, 300), 1);
    CImageCodec codec;
    ASSERT_EQ(codec.Save(tiny, dir.Path("tiny.pgm"), 0), 1);
    const auto [hugeCode, hugeKb] = peakKb(dir.Path("huge.pgm"));
    const auto [tinyCode, tinyKb] = peakKb(dir.Path("tiny.pgm"));
    EXPECT_EQ(hugeCode, 3);
    ASSERT_GT(hugeKb, 0);
    ASSERT_GT(tinyKb, 0);
    // Allows 10 MB above the tiny page. At one byte per pixel the announced 3.6 billion pixels
    // would take about 3.6 GB, so allocating and filling them before the refusal fails here.
    EXPECT_LT(hugeKb, tinyKb + 10 * 1024);
}

TEST_F(BatchToolTest, AKilledBatchLeavesNoPartialOutput) {
    const std::string many = dir.Path("many");
    fs::create_directories(many);
    constexpr int kFiles = 24;
    for (int i = 0; i < kFiles; ++i) fs::copy_file(in + "/two.tif", many + "/p" + std::to_string(i) + ".tif");
    // Runs the batch into `out`, killed after `killMs` (0: not killed). Returns its milliseconds.
    auto runBatch = [&](const std::string& out, double killMs) {
        const auto start = std::chrono::steady_clock::now();
        // Forks and execs directly instead of using Tool, because the signal must reach the tool
        // itself and not a shell around it.
        const pid_t pid = fork();
        if (pid == 0) {
            if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
            execl(QUILLET_TOOL_PATH, "quillet", "erase", "--quiet", "--jobs", "2", "--out-dir", out.c_str(),
                  many.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit leaves without the exit handlers and buffered
            // output the child has copied from the test process.
            _exit(127);
        }
        if (killMs > 0) {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(killMs));
            // SIGKILL cannot be caught, so the tool gets no chance to tidy up. Should it have
            // ended already, its pid is still reserved until the waitpid below.
            kill(pid, SIGKILL);
        }
        int status = 0;
        // Returns once the process is gone, so nothing writes to the folder while it is inspected.
        waitpid(pid, &status, 0);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    // The full run sets the scale for the kills: if it takes 800 ms, they come after 200, 400 and
    // 600 ms.
    const double whole = runBatch(dir.Path("whole"), 0);
    int interrupted = 0;
    for (double part : {0.25, 0.5, 0.75}) {
        SCOPED_TRACE(part);
        // A fresh folder for each kill, killed25, killed50 and killed75, so outputs of an earlier
        // run are not counted.
        const std::string out = dir.Path("killed" + std::to_string(static_cast<int>(part * 100)));
        runBatch(out, whole * part);
        int outputs = 0;
        // The kill may come before the tool has made its output folder.
        if (fs::exists(out)) {
            for (const auto& e : fs::directory_iterator(out)) {
                const std::string name = e.path().filename().string();
                if (name[0] == '.') continue;  // a temporary file of the killed run
                ++outputs;
                // A file under its final name must hold both pages; a partial one may exist only
                // under a dotted name.
                EXPECT_EQ(ReadablePages(e.path().string()), 2) << name;
            }
        }
        // Fewer than 24 outputs prove that the kill cut the batch short. Timing varies between
        // runs, so one such run of the three is enough.
        if (outputs < kFiles) ++interrupted;
    }
    EXPECT_GE(interrupted, 1);  // the kills came while the batch was running
}

TEST_F(BatchToolTest, NamesThatAreNotUtf8AreCarriedAsBytesAndEscapedInJson) {
    const std::string names = dir.Path("names");
    fs::create_directories(names);
    // The last name holds every kind of byte run that is no UTF-8 (a cut sequence,
    // an overlong form, a surrogate, 0xFF), a valid 'é', a control byte and a quote.
    const std::string odd = "d-\xc3\xa9\xe2\x82\xc0\xaf\xed\xa0\x80\xff\x01\".png";
    for (const std::string name : {"a-first.png", "b-caf\xe9.tif", "c-last.tif", odd.c_str()})
        fs::copy_file(in + "/a.png", names + "/" + name);
    const std::string out = dir.Path("out"), report = dir.Path("report.jsonl");
    const ToolRun r = Tool("erase --out-dir " + out + " --json --report " + report + " " + names, dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("4 pages, 0 failures; 4 processed, 4 written"), std::string::npos) << r.err;
    const std::string text = ReadAll(report);
    EXPECT_EQ(r.out, text);  // stdout holds the same lines
    std::vector<std::string> lines;
    std::istringstream split(text);
    for (std::string line; std::getline(split, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_NE(lines[1].find("\"file\":\"" + names + "/b-caf\\udce9.tif\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("\"output\":\"" + out + "/b-caf\\udce9.tif\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[3].find("/d-\xc3\xa9\\udce2\\udc82\\udcc0\\udcaf\\udced\\udca0\\udc80\\udcff\\u0001\\\".png\""),
              std::string::npos)
        << lines[3];
    EXPECT_TRUE(fs::exists(out + "/b-caf\xe9.tif"));
    EXPECT_TRUE(fs::exists(out + "/d-\xc3\xa9\xe2\x82\xc0\xaf\xed\xa0\x80\xff\x01\".tif"));
    // Python reads the names back to their bytes, as os.fsencode gives them.
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3 to read the report with";
    const ToolRun py = Shell("/usr/bin/python3 -c 'import json, os, sys\n"
                             "for line in open(sys.argv[1], encoding=\"utf-8\"):\n"
                             "    print(os.fsencode(json.loads(line)[\"file\"]).hex())' " +
                                 report,
                             dir);
    ASSERT_EQ(py.code, 0) << py.err;
    std::string want;
    for (const std::string name : {"a-first.png", "b-caf\xe9.tif", "c-last.tif", odd.c_str()}) {
        for (unsigned char c : names + "/" + name) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", c);
            want += hex;
        }
        want += "\n";
    }
    EXPECT_EQ(py.out, want);
}

TEST_F(BatchToolTest, AnOutputFolderThatCannotBeMadeFailsItsFilesOnly) {
    fs::create_directories(dir.Path("deep/sub/deeper"));
    fs::copy_file(in + "/a.png", dir.Path("deep/sub/deeper/x.png"));
    fs::copy_file(in + "/a.png", dir.Path("deep/top.png"));
    const std::string out = dir.Path("out1"), report = dir.Path("r.jsonl");
    fs::create_directories(out);
    std::ofstream(out + "/sub") << "a file where the folder goes";
    ToolRun r = Tool("erase --out-dir " + out + " --recursive --report " + report + " " + dir.Path("deep"), dir);
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.err.find("cannot make the directory '" + out + "/sub/deeper': '" + out + "/sub' is a file"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(out + "/top.tif"));
    std::vector<nlohmann::json> lines = JsonLines(ReadAll(report));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["status"], "file error");
    EXPECT_EQ(lines[1]["status"], "ok");
    // A name too long for the file system, in the folder part and in the file name.
    const std::string longPart(300, 'n');
    for (const std::string& pattern : {longPart + "/{stem}", "{stem}-" + longPart}) {
        SCOPED_TRACE(pattern);
        r = Tool("erase --out-dir " + dir.Path("out2") + " --name '" + pattern + "' " + in + "/a.png " + in +
                     "/colour.bmp",
                 dir);
        EXPECT_EQ(r.code, 3) << r.err;
        EXPECT_NE(r.err.find("ile name too long"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("2 pages, 2 failures; 0 processed"), std::string::npos) << r.err;
        EXPECT_EQ(Leftovers(dir.Path("out2")), 0);
    }
}

TEST_F(BatchToolTest, AFolderNested500DeepFailsOnlyWhatCannotBeReached) {
    const std::string deep = dir.Path("deep");
    fs::create_directories(deep);
    fs::copy_file(in + "/a.png", deep + "/top.png");
    const std::string page = ReadAll(in + "/a.png");
    // Made through descriptors: the deeper paths are longer than a path may be.
    int fd = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int level = 1; level <= 500; ++level) {
        const std::string name = "level-" + std::to_string(level);
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0777), 0) << level;
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
        if (level == 3 || level == 499) {
            const int file = openat(fd, "page.png", O_WRONLY | O_CREAT, 0644);
            ASSERT_EQ(write(file, page.data(), page.size()), static_cast<ssize_t>(page.size()));
            close(file);
        }
    }
    close(fd);
    const std::string out = dir.Path("out"), report = dir.Path("r.jsonl");
    const ToolRun r = Tool("erase --out-dir " + out + " --recursive --report " + report + " " + deep, dir);
    EXPECT_EQ(r.code, 3) << r.err.substr(0, 2000);
    EXPECT_NE(r.err.find("ile name too long"), std::string::npos) << r.err.substr(0, 2000);
    const std::vector<nlohmann::json> lines = JsonLines(ReadAll(report));
    ASSERT_EQ(lines.size(), 3u);  // what cannot be reached below level 3, level 3, the top
    EXPECT_EQ(lines[0]["status"], "file error");
    EXPECT_EQ(lines[1]["file"], deep + "/level-1/level-2/level-3/page.png");
    EXPECT_EQ(lines[1]["status"], "ok");
    EXPECT_EQ(lines[2]["status"], "ok");
    EXPECT_EQ(ReadablePages(out + "/level-1/level-2/level-3/page.tif"), 1);
    EXPECT_EQ(ReadablePages(out + "/top.tif"), 1);
    const int parent = open(dir.Path("").c_str(), O_RDONLY | O_DIRECTORY);
    RemoveTreeAt(parent, "deep");
    close(parent);
}

TEST_F(BatchToolTest, ACutMultiPageTiffIsAReadFailureOrWithPartialWritesWhatCameThrough) {
    const std::string cut = dir.Path("multi-99.tif");
    WriteCutTiff(cut, 10);
    const int32_t readable = 9;  // the cut took the last page
    for (const bool partial : {false, true}) {
        SCOPED_TRACE(partial);
        const std::string out = dir.Path(partial ? "partial" : "whole"), report = out + ".jsonl";
        const ToolRun r = Tool("erase --out-dir " + out + " --report " + report + (partial ? " --partial " : " ") +
                                   cut + " " + in + "/a.png",
                               dir);
        EXPECT_EQ(r.code, 3) << r.err;
        EXPECT_NE(r.err.find("cannot read page 10 of '" + cut + "'"), std::string::npos) << r.err;
        const std::string counts = partial ? "11 pages, 1 failure; 10 processed, 10 written (0 nothing found, 0 skipped, 0 not written)"
                                           : "11 pages, 1 failure; 10 processed, 1 written (0 nothing found, 0 skipped, 9 not written)";
        EXPECT_NE(r.err.find(counts), std::string::npos) << r.err;
        if (!partial) {
            EXPECT_NE(r.err.find("--partial writes the pages that came through"), std::string::npos) << r.err;
        }
        const std::vector<nlohmann::json> lines = JsonLines(ReadAll(report));
        ASSERT_EQ(lines.size(), 11u);
        for (int32_t i = 0; i < readable; ++i) EXPECT_EQ(lines[i]["status"], partial ? "ok" : "not written");
        EXPECT_EQ(lines[9]["status"], "file error");
        EXPECT_EQ(ReadablePages(out + "/multi-99.tif"), partial ? readable : 0);
        EXPECT_EQ(ReadablePages(out + "/a.tif"), 1);
        EXPECT_EQ(Leftovers(out), 0);
    }
}

TEST_F(BatchToolTest, OutputsNeverReplaceInputsBySurprise) {
    const std::string scans = dir.Path("scans");
    fs::create_directories(scans);
    fs::copy_file(in + "/two.tif", scans + "/two.tif");
    fs::copy_file(in + "/a.png", scans + "/a.png");
    const std::string original = ReadAll(scans + "/two.tif");
    // The output folder is the input folder: the TIFF would be replaced.
    ToolRun r = Tool("erase --out-dir " + scans + " " + scans, dir);
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.err.find("the output '" + scans + "/two.tif' is an input of the batch (--in-place"), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadAll(scans + "/two.tif"), original);
    EXPECT_EQ(ReadablePages(scans + "/a.tif"), 1);  // a.png's output replaces no input
    fs::remove(scans + "/a.tif");
    r = Tool("erase --out-dir " + scans + " --in-place " + scans, dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(ReadAll(scans + "/two.tif"), original);
    EXPECT_EQ(ReadablePages(scans + "/two.tif"), 2);

    // An output folder inside the input folder is not listed on the next run.
    const std::string clean = in + "/clean";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        r = Tool("erase --out-dir " + clean + " --recursive --json " + in, dir);
        EXPECT_EQ(r.code, 3) << r.err;  // junk and cut
        EXPECT_EQ(JsonLines(r.out).size(), 8u);
        EXPECT_NE(r.err.find("leaving out '" + clean + "': the outputs go there"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(clean + "/clean"));
    // The report is no input either, nor written over one.
    r = Tool("detect --json --report " + in + "/report.png " + in, dir);
    EXPECT_EQ(JsonLines(r.out).size(), 7u);
    const std::string page = ReadAll(in + "/a.png");
    r = Tool("detect " + in + "/a.png --report " + in + "/a.png", dir);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(ReadAll(in + "/a.png"), page);
}

TEST_F(BatchToolTest, NamePatternsTellCollidingOutputsApart) {
    const std::string scans = dir.Path("scans");
    fs::create_directories(scans + "/sub");
    fs::copy_file(in + "/a.png", scans + "/a.png");
    fs::copy_file(in + "/two.tif", scans + "/a.tif");
    fs::copy_file(in + "/colour.bmp", scans + "/c.bmp");
    fs::copy_file(in + "/a.png", scans + "/sub/d.png");
    // Without a pattern both a files would write out/a.tif: both fail, named both, the rest goes on.
    const std::string out = dir.Path("out");
    ToolRun r = Tool("erase --out-dir " + out + " --recursive " + scans, dir);
    EXPECT_EQ(r.code, 3) << r.err;
    const std::string both = "'" + scans + "/a.png' and '" + scans + "/a.tif' would both write '" + out + "/a.tif'";
    EXPECT_NE(r.err.find(both), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("'" + scans + "/a.tif' and '" + scans + "/a.png' would both"), std::string::npos) << r.err;
    EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"c.tif", "sub"}));
    // With one the names part.
    r = Tool("erase --out-dir " + out + " --recursive --name '{dir}/{stem}-{ext}' " + scans, dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadablePages(out + "/a-png.tif"), 1);
    EXPECT_EQ(ReadablePages(out + "/a-tif.tif"), 2);
    EXPECT_EQ(ReadablePages(out + "/sub/d-png.tif"), 1);
    // {page}: every page a file of its own, also in TIFF.
    const std::string pages = dir.Path("pages");
    r = Tool("erase --out-dir " + pages + " --name '{stem}-{ext}-page{page}' " + scans + "/a.tif", dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadablePages(pages + "/a-tif-page1.tif"), 1);
    EXPECT_EQ(ReadablePages(pages + "/a-tif-page2.tif"), 1);
    // Patterns that cannot name an output are usage errors, found before any work.
    for (const std::string bad : {"{stem}-{nope}", "{page}/{stem}", "../{stem}", "/abs/{stem}"}) {
        SCOPED_TRACE(bad);
        r = Tool("erase --out-dir " + dir.Path("never") + " --name '" + bad + "' " + scans, dir);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_FALSE(fs::exists(dir.Path("never")));
    }
}

TEST_F(BatchToolTest, ExitCodesAndFormatsOfTheBatch) {
    const std::string folder = dir.Path("formats");
    fs::create_directories(folder);
    // Every format the reader takes, written by the codec library itself.
    CImageCodec codec;
    ASSERT_EQ(codec.Save(fixtures::ToRaster(fixtures::DrawForm(fixtures::SmallFormLayout()), 8), folder + "/p.png", 0), 1);
    PIX* pix = pixRead((folder + "/p.png").c_str());
    ASSERT_NE(pix, nullptr);
    for (const auto& [name, format] : {std::pair<const char*, int>{"g.gif", IFF_GIF}, {"w.webp", IFF_WEBP}, {"j.jp2", IFF_JP2}})
        ASSERT_EQ(pixWrite((folder + "/" + name).c_str(), pix, format), 0) << name;
    pixDestroy(&pix);
    std::ofstream(folder + "/notes.txt") << "not a page";
    ToolRun r = Tool("erase --out-dir " + dir.Path("o") + " --json " + folder, dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(FilesIn(dir.Path("o")), (std::vector<std::string>{"g.tif", "j.tif", "p.tif", "w.tif"}));
    EXPECT_NE(r.err.find("skipped '" + folder + "/notes.txt': not an image file name"), std::string::npos) << r.err;
    const std::vector<nlohmann::json> lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2]["status"], "skipped");

    // A blank page: nothing found is a page status, no failure, unless --strict.
    CRasterImage blank;
    ASSERT_EQ(blank.Create(600, 400, 8, 300), 1);
    for (int32_t y = 0; y < 400; ++y) std::memset(blank.rows[y], 255, 600);
    ASSERT_EQ(codec.Save(blank, dir.Path("blank.png"), 0), 1);
    r = Tool("erase --out-dir " + dir.Path("o2") + " --json " + in + "/a.png " + dir.Path("blank.png"), dir);
    ASSERT_EQ(JsonLines(r.out).size(), 2u) << r.out;
    EXPECT_EQ(JsonLines(r.out)[1]["status"], "nothing found");
    EXPECT_EQ(ReadablePages(dir.Path("o2/blank.tif")), 1);  // the black-and-white page is still written
    ASSERT_EQ(mkfifo(dir.Path("fifo.tif").c_str(), 0644), 0);
    struct Case {
        std::string args;
        int code;
    } cases[] = {
        {"erase --out-dir {o} {in}/a.png {blank}", 0},
        {"erase --out-dir {o} --strict {in}/a.png {blank}", 1},
        {"detect {in}/a.png {blank}", 0},
        {"detect {blank}", 1},  // the single-page form keeps its exit code
        {"erase --out-dir {o} --out-ext webp {in}/a.png", 2},
        {"erase --out-dir {o} --report {dir}/no/such/r.jsonl {in}/a.png", 2},
        {"erase --out-dir {o} --report {dir} {in}/a.png", 2},
        {"erase {in}/a.png {o}/x.tif --name '{stem}'", 2},
        {"erase --out-dir {o} {in}/a.png {dir}/fifo.tif", 3},  // refused from its type, never opened
        {"detect {dir}/fifo.tif", 3},
        {"detect {in}/a.png --report {dir}/fifo.tif", 2},  // a report into a FIFO would wait for a reader
    };
    for (Case& c : cases) {
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{in}", in},
                                         {"{o}", dir.Path("codes")}, {"{blank}", dir.Path("blank.png")},
                                         {"{dir}", dir.Path("")}})
            for (size_t at; (at = c.args.find(key)) != std::string::npos;) c.args.replace(at, key.size(), value);
        SCOPED_TRACE(c.args);
        fs::remove_all(dir.Path("codes"));
        r = Tool(c.args, dir);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.code == 2) {
            EXPECT_FALSE(fs::exists(dir.Path("codes/a.tif")));  // refused before any work
        }
    }
}

}  // namespace
