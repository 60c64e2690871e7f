// The quillet tool run as a user runs it: exit codes, messages, JSON, files written.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "fixtures/page_drawing.h"
#include "fixtures/temp_files.h"
#include "image/image_codec.h"
#include "quillet/quillet.h"

namespace {

// As no run has exit code -1 of its own, that value marks a pipe that could not be opened or a
// shell that ended abnormally.
struct Result {
    int code;
    std::string out;
};

// Runs the tool with `args` (they may redirect standard input), stdout captured,
// stderr into `err` file; `prefix` goes before the command ("cd DIR &&", "VAR=x").
Result Tool(const std::string& args, const std::string& errFile = "/dev/null", const std::string& prefix = "") {
    const std::string cmd = prefix + " " + std::string(QUILLET_TOOL_PATH) + " " + args + " 2>" + errFile;
    Result r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Lines at least 500 pixels long in a JSON line array.
int LongLines(const nlohmann::json& lines) {
    int n = 0;
    for (const auto& l : lines)
        if (std::hypot(l["x2"].get<double>() - l["x1"].get<double>(), l["y2"].get<double>() - l["y1"].get<double>()) >= 500)
            ++n;
    return n;
}

// Gives an empty string for a file that cannot be opened, so a search for a message in it fails
// instead of throwing.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The input pages are drawn once and shared, as the tests only read them. Outputs go to the same
// folder, so a test must not count on a name being unused or on another test having run.
class ToolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = fixtures::ProcessTempPrefix() + "quillet_tool_test/";
        // The folder has to exist before the first Save, which does not get one made for it here.
        std::system(("mkdir -p " + dir).c_str());
        fixtures::FormLayout f = fixtures::SmallFormLayout();
        CRasterImage gray = fixtures::ToRaster(fixtures::DrawForm(f), 8, 25, 230, 10);
        CImageCodec codec;
        ASSERT_EQ(codec.Save(gray, dir + "form.png", 0), 1);
        // A form of another layout: a small table in the top left corner.
        f.seed = 99;
        f.right = 700;
        f.bottom = 400;
        f.rows = 2;
        f.cols = 2;
        CRasterImage other = fixtures::ToRaster(fixtures::DrawForm(f), 1);
        ASSERT_EQ(codec.Save(other, dir + "other.png", 0), 1);
        CRasterImage blank;
        ASSERT_EQ(blank.Create(300, 200, 8, 300), 1);
        // Fills each row over its whole stride, padding included, with one grey value. The page
        // has no edge anywhere, so detection has nothing to find.
        for (int32_t y = 0; y < blank.height; ++y) std::fill(blank.rows[y], blank.rows[y] + blank.stride, 240);
        ASSERT_EQ(codec.Save(blank, dir + "blank.png", 0), 1);
        std::ofstream(dir + "junk.png") << "this is not an image";
    }
    // Ends in a slash, so file names are appended to it directly.
    static std::string dir;
};
std::string ToolTest::dir;

// Exit code 2 means the command line itself is wrong, 3 that a file it names cannot be used.
TEST_F(ToolTest, UsageAndFileErrorsHaveTheirExitCodes) {
    EXPECT_EQ(Tool("").code, 2);
    EXPECT_EQ(Tool("frobnicate").code, 2);
    EXPECT_EQ(Tool("detect").code, 2);
    EXPECT_EQ(Tool("--version").code, 0);
    // A rectangle needs four numbers. The next one has four, but its 5000 goes beyond the page
    // width of 1400, and that counts as a usage error too.
    EXPECT_EQ(Tool("detect " + dir + "form.png --rect 1,2,3").code, 2);
    EXPECT_EQ(Tool("detect " + dir + "form.png --rect 0,0,5000,10").code, 2);
    const std::string err = dir + "err.txt";
    // Stderr is kept for this run only, because the message must name the file that could not be
    // read.
    EXPECT_EQ(Tool("detect " + dir + "junk.png", err).code, 3);
    EXPECT_NE(ReadAll(err).find("cannot read '" + dir + "junk.png'"), std::string::npos) << ReadAll(err);
    EXPECT_EQ(Tool("detect " + dir + "missing.png").code, 3);
    EXPECT_EQ(Tool("detect " + dir + "form.png --profile " + dir + "missing.ini").code, 3);
    EXPECT_EQ(Tool("match " + dir + "form.png --templates " + dir + "missing.tpl").code, 3);
}

TEST_F(ToolTest, ConvertBinarizesAndChecksItsOptions) {
    ASSERT_EQ(Tool("convert " + dir + "form.png " + dir + "form-bw.tif --binarize 6").code, 0);
    CRasterImage bw;
    CImageCodec codec;
    ASSERT_EQ(codec.Load(bw, dir + "form-bw.tif"), 1);
    EXPECT_EQ(bw.bitCount, 1);
    EXPECT_EQ(bw.width, 1400);
    ASSERT_EQ(Tool("convert " + dir + "form.png " + dir + "form.bmp").code, 0);
    ASSERT_EQ(codec.Load(bw, dir + "form.bmp"), 1);
    EXPECT_EQ(bw.bitCount, 8);
    EXPECT_EQ(Tool("convert " + dir + "form.png " + dir + "x.tif --binarize 4").code, 2);
    EXPECT_EQ(Tool("convert " + dir + "form.png " + dir + "x.tif --gray 13").code, 2);
    EXPECT_EQ(Tool("convert " + dir + "missing.png " + dir + "x.tif").code, 3);
    EXPECT_EQ(Tool("convert " + dir + "form.png " + dir + "x.unknown").code, 2);
    EXPECT_EQ(Tool("convert " + dir + "form.png " + dir + "no-such-folder/x.png").code, 3);
}

TEST_F(ToolTest, DetectPrintsJsonAndDrawsTheOverlay) {
    const Result r = Tool("detect " + dir + "form.png --json --overlay " + dir + "overlay.png");
    ASSERT_EQ(r.code, 0);
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["width"], 1400);
    EXPECT_EQ(j["height"], 1000);
    EXPECT_TRUE(j["time_ms"].is_number());
    // The form is drawn upright, so the measured skew may differ from zero only by a trace.
    EXPECT_NEAR(j["skew"].get<double>(), 0.0, 0.002);
    // The ruling lines; short strokes of the drawn handwriting may come out as short lines too.
    EXPECT_EQ(LongLines(j["horizontal"]), 7);
    EXPECT_EQ(LongLines(j["vertical"]), 5);
    for (const char* k : {"x1", "y1", "x2", "y2", "angle", "width", "quality"})
        EXPECT_TRUE(j["horizontal"][0].contains(k)) << k;
    CRasterImage overlay;
    CImageCodec codec;
    ASSERT_EQ(codec.Load(overlay, dir + "overlay.png"), 1);
    // The overlay is in colour although the page is 8-bit grey.
    EXPECT_EQ(overlay.bitCount, 24);
    // A page without lines is processed but nothing is found.
    EXPECT_EQ(Tool("detect " + dir + "blank.png").code, 1);
}

TEST_F(ToolTest, ProfileChangesTheDetection) {
    const std::string ini = dir + "long.ini";
    std::ofstream(ini) << "[Parameters]\nMinHorLineLength=5000\nMinVerLineLength=5000\n";
    const Result r = Tool("detect " + dir + "form.png --json --preset none --profile " + ini);
    ASSERT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(nlohmann::json::parse(r.out)["horizontal"].empty());
}

TEST_F(ToolTest, SetProfileKeysDetectAsTheSameKeysInTheProfile) {
    const std::string ini = dir + "narrow.ini";
    std::ofstream(ini) << "[Parameters]\nMaxLineWidth=4\nMaxGap=20\n";
    // The results without the time and the profile's name, which differ by design.
    auto withoutTime = [](const Result& r) {
        nlohmann::json j = nlohmann::json::parse(r.out);
        j.erase("time_ms");
        j.erase("profile");
        return j;
    };
    const Result plain = Tool("detect " + dir + "form.png --json");
    const Result fromFile = Tool("detect " + dir + "form.png --json --profile " + ini);
    // Before and after the input; a key beats the file's value of it.
    const Result fromKeys = Tool("detect --set MaxLineWidth=4 " + dir + "form.png --json --set maxgap=20");
    const Result overFile = Tool("detect " + dir + "form.png --json --profile " + ini + " --set MaxLineWidth=14 " +
                                 "--set MaxGap=15");
    ASSERT_EQ(fromFile.code, 0);
    ASSERT_EQ(fromKeys.code, 0);
    EXPECT_NE(withoutTime(fromFile), withoutTime(plain));
    EXPECT_EQ(withoutTime(fromKeys), withoutTime(fromFile));
    EXPECT_EQ(withoutTime(overFile), withoutTime(plain));
}

TEST_F(ToolTest, MalformedOrUnknownProfileKeysAreUsageErrors) {
    const std::string err = dir + "err.txt";
    const std::string form = dir + "form.png";
    // Each command is complete apart from its --set, so exit code 2 can only come from the key.
    // The four commands that take a page are each tried, and PageDpi is refused as a key of the
    // user's.
    const std::pair<std::string, const char*> cases[] = {
        {"detect " + form + " --set MaxGap", "wants KEY=VALUE"},
        {"detect " + form + " --set =20", "wants KEY=VALUE"},
        {"erase " + form + " " + dir + "x.tif --set MaxGap=", "wants KEY=VALUE"},
        {"match " + form + " --templates /dev/null --set MaxGapp=20", "no profile key called 'MaxGapp'"},
        {"template " + form + " --id 1 --out " + dir + "x.tpl --set PageDpi=200", "no profile key called 'PageDpi'"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args);
        EXPECT_EQ(Tool(args, err).code, 2);
        // Read before the next case, whose run overwrites the file.
        EXPECT_NE(ReadAll(err).find(message), std::string::npos) << ReadAll(err);
    }
    // The keys are checked before anything is written, so a refused command leaves no output
    // behind.
    EXPECT_FALSE(std::ifstream(dir + "x.tif").good());
    EXPECT_FALSE(std::ifstream(dir + "x.tpl").good());
}

TEST_F(ToolTest, EraseWritesACleanOneBitPage) {
    const Result r = Tool("erase " + dir + "form.png " + dir + "clean.tif --json");
    ASSERT_EQ(r.code, 0) << r.out;
    const auto j = nlohmann::json::parse(r.out);
    const auto found = nlohmann::json::parse(Tool("detect " + dir + "form.png --json").out);
    EXPECT_EQ(j["horizontal"], found["horizontal"].size());
    EXPECT_EQ(j["vertical"], found["vertical"].size());
    EXPECT_GE(j["erased"].get<int>(), 12);
    EXPECT_TRUE(j["time_ms"].is_number());
    CRasterImage clean;
    CImageCodec codec;
    ASSERT_EQ(codec.Load(clean, dir + "clean.tif"), 1);
    EXPECT_EQ(clean.bitCount, 1);
    EXPECT_EQ(clean.width, 1400);
    EXPECT_EQ(clean.height, 1000);
    EXPECT_EQ(Tool("erase " + dir + "form.png " + dir + "clean.xyz").code, 2);
}

TEST_F(ToolTest, ThreadsGiveTheResultsOfOneThread) {
    const Result one = Tool("detect " + dir + "form.png --json");
    ASSERT_EQ(one.code, 0);
    auto want = nlohmann::json::parse(one.out);
    for (const char* threads : {"2", "4"}) {
        const Result r = Tool("detect " + dir + "form.png --json --threads " + threads);
        ASSERT_EQ(r.code, 0) << r.out;
        auto got = nlohmann::json::parse(r.out);
        EXPECT_EQ(got["horizontal"], want["horizontal"]);
        EXPECT_EQ(got["vertical"], want["vertical"]);
        EXPECT_EQ(got["skew"], want["skew"]);
    }
    ASSERT_EQ(Tool("erase " + dir + "form.png " + dir + "clean-one.tif").code, 0);
    ASSERT_EQ(Tool("erase " + dir + "form.png " + dir + "clean-four.tif --threads 4").code, 0);
    EXPECT_EQ(ReadAll(dir + "clean-four.tif"), ReadAll(dir + "clean-one.tif"));
    EXPECT_EQ(Tool("detect " + dir + "form.png --threads 0").code, 2);
    EXPECT_EQ(Tool("detect " + dir + "form.png --threads many").code, 2);
}

TEST_F(ToolTest, TemplatesMadeFromPagesMatchThem) {
    const std::string tpl = dir + "forms.tpl";
    // Starts without the file, so the size checked below comes from these two commands alone.
    std::remove(tpl.c_str());
    ASSERT_EQ(Tool("template " + dir + "other.png --id 11 --out " + tpl).code, 0);
    ASSERT_EQ(Tool("template " + dir + "form.png --id 22 --out " + tpl + " --append").code, 0);
    // Counts 5616 bytes for each template, 11232 in all. If --append replaced the file instead of
    // adding to it, only half would be there.
    EXPECT_EQ(ReadAll(tpl).size(), 2u * 5616u);
    Result r = Tool("match " + dir + "form.png --templates " + tpl + " --json");
    ASSERT_EQ(r.code, 0) << r.out;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["id"], 22);
    // The page is compared with the template made from it, so the score must be perfect up to
    // rounding.
    EXPECT_NEAR(j["score"].get<double>(), 1.0, 1e-9);
    // The other page must find the other id, so the answer follows the page and not the order of
    // the templates in the file.
    r = Tool("match " + dir + "other.png --templates " + tpl + " --json");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(nlohmann::json::parse(r.out)["id"], 11);
    // Nothing to match on a blank page.
    EXPECT_EQ(Tool("match " + dir + "blank.png --templates " + tpl).code, 1);
}

TEST_F(ToolTest, APageNoTemplateMatchesIsNoMatchAndNamesNoTemplate) {
    const std::string otherOnly = dir + "other-only.tpl";
    std::remove(otherOnly.c_str());
    ASSERT_EQ(Tool("template " + dir + "other.png --id 11 --out " + otherOnly).code, 0);
    const std::string empty = dir + "empty.tpl";
    std::ofstream(empty).close();
    const std::string page = dir + "form.png";
    // Below the minimum, and a store without templates: no match, no id, exit 1.
    for (const std::string& args : {"--templates " + otherOnly + " --min-score 0.999", "--templates " + empty}) {
        SCOPED_TRACE(args);
        const Result r = Tool("match " + page + " " + args + " --json");
        EXPECT_EQ(r.code, 1);
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_TRUE(j["id"].is_null()) << j;
        EXPECT_EQ(j["status"], "no_match");
        EXPECT_FALSE(j["reason"].get<std::string>().empty());
    }
    // The ranking is numbered from 1 when nothing matches.
    const Result top = Tool("match " + page + " --templates " + otherOnly + " --min-score 0.999 --top 3");
    EXPECT_NE(top.out.find(": no template matches"), std::string::npos) << top.out;
    EXPECT_NE(top.out.find("\n  1. template 11, score"), std::string::npos) << top.out;
    EXPECT_EQ(top.out.find("  2."), std::string::npos) << top.out;
    // In a batch: the page's status, no id, the cleaned page written, exit 0.
    const std::string report = dir + "nomatch.jsonl";
    const Result batch = Tool("erase -q -o " + dir + "nomatch-out " + page + " --templates " + empty + " --report " + report);
    EXPECT_EQ(batch.code, 0);
    const auto line = nlohmann::json::parse(ReadAll(report));
    EXPECT_EQ(line["status"], "no_match");
    EXPECT_TRUE(line["id"].is_null()) << line;
    EXPECT_TRUE(std::ifstream(dir + "nomatch-out/form.tif").good());
}

// What a host gets through the five exports for a page file: the cleaned 1-bit
// rows, the skew and the best template. No profile is read: QUILLET_PROFILE names
// a file that is not there while the exports run (./form.ini of the test's
// directory would otherwise count).
struct ExportsResult {
    int32_t detected = 0;
    double skew = 0.0;
    CRasterImage cleaned;
    int32_t id = -1;
    double score = 0.0;
};

ExportsResult ThroughExports(const std::string& page, const std::string& templates) {
    ExportsResult r;
    CRasterImage img;
    CImageCodec codec;
    EXPECT_EQ(codec.Load(img, page), 1);
    EXPECT_EQ(r.cleaned.Create(img.width, img.height, 1, 300), 1);
    setenv("QUILLET_PROFILE", (page + ".no-such-profile.ini").c_str(), 1);
    EXPECT_EQ(LoadLineTemplate(templates.c_str()), 1);
    r.detected = DetectFrame(img.rows, img.width, img.height, img.bitCount, 0, 0, img.width - 1, img.height - 1);
    if (r.detected != 0) {
        EXPECT_EQ(EraseLine(r.cleaned.rows, 0, img.height, &r.skew), 1);
    }
    EXPECT_EQ(LineMatch(&r.id, &r.score), 1);
    FreeLineTemplate();
    unsetenv("QUILLET_PROFILE");
    return r;
}

// The pixels that differ between two 1-bit pages of the same size.
int64_t DifferentPixels(const CRasterImage& a, const CRasterImage& b) {
    int64_t n = 0;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) n += fixtures::BlackAt(a, x, y) != fixtures::BlackAt(b, x, y);
    return n;
}

TEST_F(ToolTest, PresetNoneGivesWhatTheExportsGiveAndOcrIsTheDefault) {
    const std::string tpl = dir + "none.tpl";
    std::remove(tpl.c_str());
    ASSERT_EQ(Tool("template " + dir + "other.png --id 11 -o " + tpl + " -p none").code, 0);
    ASSERT_EQ(Tool("template " + dir + "form.png --id 22 -o " + tpl + " -p none --append").code, 0);
    const ExportsResult want = ThroughExports(dir + "form.png", tpl);
    ASSERT_EQ(want.detected, 1);

    const Result erased = Tool("erase " + dir + "form.png " + dir + "none.tif -p none --json --templates " + tpl);
    ASSERT_EQ(erased.code, 0) << erased.out;
    const auto j = nlohmann::json::parse(erased.out);
    EXPECT_EQ(j["preset"], "none");
    EXPECT_EQ(j["skew"].get<double>(), want.skew);  // JSON keeps every digit of a double
    EXPECT_EQ(j["id"], want.id);
    EXPECT_EQ(j["score"].get<double>(), want.score);
    CRasterImage clean;
    CImageCodec codec;
    ASSERT_EQ(codec.Load(clean, dir + "none.tif"), 1);
    ASSERT_EQ(clean.width, want.cleaned.width);
    ASSERT_EQ(clean.height, want.cleaned.height);
    EXPECT_EQ(DifferentPixels(clean, want.cleaned), 0);
    const auto matched = nlohmann::json::parse(Tool("match " + dir + "form.png -p none --json --templates " + tpl).out);
    EXPECT_EQ(matched["id"], want.id);
    EXPECT_EQ(matched["score"].get<double>(), want.score);

    // Without --preset the tool cleans as `-p ocr` does, which differs on this page.
    ASSERT_EQ(Tool("erase " + dir + "form.png " + dir + "default.tif").code, 0);
    ASSERT_EQ(Tool("erase " + dir + "form.png " + dir + "ocr.tif --preset ocr").code, 0);
    EXPECT_EQ(ReadAll(dir + "default.tif"), ReadAll(dir + "ocr.tif"));
    EXPECT_NE(ReadAll(dir + "default.tif"), ReadAll(dir + "none.tif"));
}

TEST_F(ToolTest, OnlyAGivenProfileCounts) {
    // A profile that leaves no line: lines must be longer than any on the page.
    const std::string sub = dir + "with-form-ini/";
    std::system(("mkdir -p " + sub).c_str());
    const std::string ini = sub + "form.ini";
    std::ofstream(ini) << "[Parameters]\nMinHorLineLength=5000\nMinVerLineLength=5000\n";
    const std::string detect = "detect " + dir + "form.png --json -p none";
    struct Case {
        const char* name;
        std::string prefix;
        std::string options;
        bool linesFound;
    };
    const Case cases[] = {
        {"form.ini in the current directory", "cd " + sub + " &&", "", true},
        {"QUILLET_PROFILE", "QUILLET_PROFILE=" + ini, "", false},
        {"--profile", "", " --profile " + ini, false},
        {"--profile over QUILLET_PROFILE", "QUILLET_PROFILE=" + dir + "missing.ini", " --profile " + ini, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Tool(detect + c.options, "/dev/null", c.prefix);
        ASSERT_EQ(r.code, c.linesFound ? 0 : 1) << r.out;
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["horizontal"].empty(), !c.linesFound);
        EXPECT_EQ(j["profile"], c.linesFound ? nlohmann::json(nullptr) : nlohmann::json(ini));
    }
}

TEST_F(ToolTest, MalformedProfileIsAUsageErrorNamingTheLine) {
    const std::string err = dir + "err.txt";
    const std::string bad = dir + "bad.ini", unknown = dir + "unknown.ini";
    std::ofstream(bad) << "[Parameters]\nMaxGap=20\nMaxLineWidth 4\n";
    std::ofstream(unknown) << "; narrow lines\n[Parameters]\nMaxLinWidth=4\n";
    const std::pair<std::string, std::string> cases[] = {
        {"detect " + dir + "form.png --profile " + bad, "profile '" + bad + "' line 3: no '=' in 'MaxLineWidth 4'"},
        {"erase " + dir + "form.png " + dir + "bad.tif --profile " + unknown,
         "profile '" + unknown + "' line 3: no profile key called 'MaxLinWidth'"},
        {"QUILLET_PROFILE=" + bad + " template " + dir + "form.png --id 1 -o " + dir + "bad.tpl", "line 3"},
        {"erase -q -o " + dir + "bad-out " + dir + "form.png " + dir + "other.png --profile " + bad, "line 3"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args);
        const size_t space = args.find(' ');
        const bool env = args.compare(0, 15, "QUILLET_PROFILE") == 0;
        EXPECT_EQ(Tool(env ? args.substr(space + 1) : args, err, env ? args.substr(0, space) : "").code, 2);
        EXPECT_NE(ReadAll(err).find(message), std::string::npos) << ReadAll(err);
    }
    // Refused before any page: nothing written.
    EXPECT_FALSE(std::ifstream(dir + "bad.tif").good());
    EXPECT_FALSE(std::ifstream(dir + "bad.tpl").good());
    EXPECT_FALSE(std::ifstream(dir + "bad-out/form.tif").good());
}

TEST_F(ToolTest, EveryResultSaysThePresetProfileAndResolution) {
    const std::string ini = dir + "gap.ini";
    std::ofstream(ini) << "[Parameters]\nMaxGap=18\n";
    const std::string tpl = dir + "settings.tpl";
    ASSERT_EQ(Tool("template " + dir + "form.png --id 5 -o " + tpl).code, 0);
    struct Case {
        std::string args;
        std::string preset;
        nlohmann::json profile;
        int dpi;  // 0: whatever the estimate gives
        const char* source;
    };
    // form.png holds 300 dpi; a PGM file holds no resolution: the preset estimates one, none assumes 300.
    ASSERT_EQ(Tool("convert " + dir + "other.png " + dir + "other.pgm").code, 0);
    const Case cases[] = {
        {"detect " + dir + "form.png", "ocr", nullptr, 300, "file"},
        {"detect " + dir + "form.png -p none --dpi 200", "none", nullptr, 200, "option"},
        {"erase " + dir + "form.png " + dir + "s.tif --profile " + ini, "ocr", ini, 300, "file"},
        {"match " + dir + "other.pgm --templates " + tpl + " -p none", "none", nullptr, 300, "assumed"},
        {"match " + dir + "other.pgm --templates " + tpl, "ocr", nullptr, 0, "estimate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto j = nlohmann::json::parse(Tool(c.args + " --json").out);
        EXPECT_EQ(j["preset"], c.preset);
        EXPECT_EQ(j["profile"], c.profile);
        if (c.dpi != 0) {
            EXPECT_EQ(j["dpi"], c.dpi);
        }
        EXPECT_EQ(j["dpi_source"], c.source);
        const std::string profile = c.profile.is_null() ? "none" : "'" + ini + "'";
        const std::string said = "; preset " + c.preset + ", profile " + profile + ", " +
                                 std::to_string(j["dpi"].get<int>()) + " dpi (" + c.source + ")";
        EXPECT_NE(Tool(c.args).out.find(said), std::string::npos) << said;
    }
    // The report's lines of a batch, one per page.
    const std::string report = dir + "settings.jsonl";
    ASSERT_LE(Tool("erase -q -o " + dir + "settings-out " + dir + "form.png " + dir + "other.png --report " + report)
                  .code,
              1);
    std::ifstream lines(report);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        const auto j = nlohmann::json::parse(line);
        EXPECT_EQ(j["preset"], "ocr");
        EXPECT_TRUE(j["profile"].is_null());
        EXPECT_EQ(j["dpi"], 300);
    }
    EXPECT_EQ(count, 2);
}

TEST_F(ToolTest, CommandsAndValuesAreNamedAsAShellUserExpects) {
    const std::string err = dir + "err.txt";
    const std::string form = dir + "form.png";
    struct Case {
        std::string args;
        int code;
        const char* out;  // in stdout, or empty
        const char* message;  // in stderr, or empty
    };
    const Case cases[] = {
        {"deteckt x", 2, "", "quillet: no command 'deteckt'; did you mean 'detect'?"},
        {"ers x", 2, "", "did you mean 'erase'?"},
        {"frobnicate", 2, "", "no command 'frobnicate' (commands: convert, detect, erase, match, template"},
        {"", 2, "", "a command is required"},
        {"help", 0, "Usage: quillet [OPTIONS] SUBCOMMAND", ""},
        {"help erase", 0, "Usage: quillet erase [OPTIONS]", ""},
        {"help detekt", 2, "", "did you mean 'detect'?"},
        {"-V", 0, "quillet ", ""},
        {"--version", 0, "quillet ", ""},
        {"detect " + form + " --jobs four", 2, "", "quillet: --jobs wants a whole number from 0 to 4096, got 'four'"},
        {"detect " + form + " -j -3", 2, "", "--jobs wants a whole number from 0 to 4096, got '-3'"},
        {"detect " + form + " --dpi 3.5", 2, "", "--dpi wants a whole number from 0 to 100000, got '3.5'"},
        {"match " + form + " --templates x --min-score high", 2, "", "--min-score wants a number from 0 to 1, got 'high'"},
        {"convert " + form + " x.tif --binarize 4", 2, "", "--binarize wants one of 0, 1, 2, 3, 5, 6, 7, got '4'"},
        {"template " + form + " --id one -o x.tpl", 2, "", "--id wants a whole number"},
        {"template " + form + " --id 1 -o x.tpl -p nosuch", 2, "", "no preset called 'nosuch'"},
        {"template " + form + " --id 1 -o x.tpl --dpi many", 2, "", "--dpi wants a whole number"},
        // The output's extension is checked before the input is read.
        {"erase " + dir + "missing.png " + dir + "out.xyz", 2, "", "cannot write '"},
        {"erase -o " + dir + "o " + form + " --out-ext xyz", 2, "", "--out-ext wants an image file extension"},
        {"convert " + dir + "missing.png " + dir + "out.xyz", 2, "", "unknown image file extension"},
        {"detect " + form + " --overlay " + dir + "lines.xyz", 2, "", "cannot write the overlay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Tool(c.args, err);
        EXPECT_EQ(r.code, c.code) << ReadAll(err);
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(ReadAll(err).find(c.message), std::string::npos) << ReadAll(err);
    }
    // The help of each command: its usage under the program's name, examples, the exit codes.
    for (const char* command : {"convert", "detect", "erase", "match", "template"}) {
        SCOPED_TRACE(command);
        const Result r = Tool(std::string(command) + " --help");
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.out.find("Usage: quillet " + std::string(command)), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(QUILLET_TOOL_PATH), std::string::npos);
        EXPECT_NE(r.out.find("Examples:\n  quillet " + std::string(command)), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Exit codes:"), std::string::npos);
        EXPECT_NE(r.out.find("3  a file could not be read or written"), std::string::npos);
    }
    EXPECT_NE(Tool("template --help").out.find("-p,--preset"), std::string::npos);
}

TEST_F(ToolTest, ShortOptionsAreTheLongOnes) {
    const std::string tree = dir + "short-in/deeper/";
    std::system(("mkdir -p " + tree + " && cp " + dir + "form.png " + tree).c_str());
    const std::string out = dir + "short-out";
    ASSERT_EQ(Tool("erase -q -r -j 2 -o " + out + " -p none -s MaxGap=20 " + dir + "short-in").code, 0);
    ASSERT_EQ(Tool("erase " + dir + "form.png " + dir + "long.tif --preset none --set MaxGap=20").code, 0);
    EXPECT_EQ(ReadAll(out + "/deeper/form.tif"), ReadAll(dir + "long.tif"));
    const std::string tpl = dir + "short.tpl";
    ASSERT_EQ(Tool("template " + dir + "form.png --id 3 -o " + tpl).code, 0);
    EXPECT_EQ(ReadAll(tpl).size(), 5616u);
}

TEST_F(ToolTest, DashIsStandardInputAndOutput) {
    const std::string err = dir + "err.txt";
    const std::string form = dir + "form.png";
    ASSERT_EQ(Tool("erase " + form + " " + dir + "file.tif").code, 0);
    // Standard input in, a file out; a file in, standard output out; both.
    ASSERT_EQ(Tool("erase - " + dir + "from-stdin.tif < " + form, err).code, 0) << ReadAll(err);
    EXPECT_EQ(ReadAll(dir + "from-stdin.tif"), ReadAll(dir + "file.tif"));
    Result r = Tool("erase " + form + " -", err);
    ASSERT_EQ(r.code, 0) << ReadAll(err);
    EXPECT_EQ(r.out, ReadAll(dir + "file.tif"));
    EXPECT_NE(ReadAll(err).find("preset ocr"), std::string::npos);  // the summary goes to stderr
    r = Tool("erase - - --format png < " + form);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.out.compare(1, 3, "PNG"), 0);
    r = Tool("detect - --json < " + form);
    ASSERT_EQ(r.code, 0);
    auto fromStdin = nlohmann::json::parse(r.out), fromFile = nlohmann::json::parse(Tool("detect " + form + " --json").out);
    fromStdin.erase("time_ms");
    fromFile.erase("time_ms");
    EXPECT_EQ(fromStdin, fromFile);
    ASSERT_EQ(Tool("convert - - --format pgm < " + form, err).code, 0) << ReadAll(err);
    ASSERT_EQ(Tool("template - --id 4 -o " + dir + "stdin.tpl < " + form, err).code, 0) << ReadAll(err);

    struct Case {
        std::string args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"detect - < " + dir + "junk.png", 3, "quillet: cannot read standard input: not an image file"},
        {"detect - --max-pixels 1000 < " + form, 3, "above the limit of 1000 pixels"},  // as for a file
        {"erase " + form + " - --json", 2, "--json prints to standard output"},
        {"erase " + form + " - --format xyz", 2, "--format wants an image file extension"},
        {"detect - " + form + " < " + form, 2, "'-' (standard input) can only be the one input"},
        {"erase -o " + dir + "o - < " + form, 2, "'-' (standard input) can only be the one input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(Tool(c.args, err).code, c.code);
        EXPECT_NE(ReadAll(err).find(c.message), std::string::npos) << ReadAll(err);
    }
}

TEST_F(ToolTest, APdfTheReaderRefusesIsNamedAsOne) {
    const std::string pdf = dir + "scan.pdf";
    std::ofstream(pdf) << "%PDF-1.4\n% a page that is not there\n";
    const std::string err = dir + "err.txt";
    for (const std::string& args : {"detect " + pdf, "erase " + pdf + " " + dir + "pdf.tif",
                                    "template " + pdf + " --id 1 -o " + dir + "pdf.tpl"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(Tool(args, err).code, 3);
        EXPECT_NE(ReadAll(err).find("PDF"), std::string::npos) << ReadAll(err);
    }
}

TEST_F(ToolTest, LinesOfAScanStayOnThePage) {
    // A colour scan whose left border, turned with the page, leaves it at the top.
    const std::string page = std::string(QUILLET_SAMPLES_DIR) + "/table-page-color.png";
    if (!std::ifstream(page).good()) GTEST_SKIP() << "no samples";
    for (const char* preset : {"none", "ocr"}) {
        const auto j = nlohmann::json::parse(Tool("detect " + page + " --json -p " + std::string(preset)).out);
        for (const char* direction : {"horizontal", "vertical"})
            for (const auto& l : j[direction]) {
                for (const char* k : {"x1", "x2"}) EXPECT_TRUE(l[k] >= 0 && l[k] < j["width"]) << l;
                for (const char* k : {"y1", "y2"}) EXPECT_TRUE(l[k] >= 0 && l[k] < j["height"]) << l;
            }
    }
}

}  // namespace
