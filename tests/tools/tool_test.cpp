// The quillet tool run as a user runs it: exit codes, messages, JSON, files written.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "fixtures/page_drawing.h"
#include "fixtures/temp_files.h"
#include "image/image_codec.h"

namespace {

struct Result {
    int code;
    std::string out;
};

// Runs the tool with `args`, stdout captured, stderr into `err` file.
Result Tool(const std::string& args, const std::string& errFile = "/dev/null") {
    const std::string cmd = std::string(QUILLET_TOOL_PATH) + " " + args + " 2>" + errFile;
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

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ToolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = fixtures::ProcessTempPrefix() + "quillet_tool_test/";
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
        for (int32_t y = 0; y < blank.height; ++y) std::fill(blank.rows[y], blank.rows[y] + blank.stride, 240);
        ASSERT_EQ(codec.Save(blank, dir + "blank.png", 0), 1);
        std::ofstream(dir + "junk.png") << "this is not an image";
    }
    static std::string dir;
};
std::string ToolTest::dir;

TEST_F(ToolTest, UsageAndFileErrorsHaveTheirExitCodes) {
    EXPECT_EQ(Tool("").code, 2);
    EXPECT_EQ(Tool("frobnicate").code, 2);
    EXPECT_EQ(Tool("detect").code, 2);
    EXPECT_EQ(Tool("--version").code, 0);
    EXPECT_EQ(Tool("detect " + dir + "form.png --rect 1,2,3").code, 2);
    EXPECT_EQ(Tool("detect " + dir + "form.png --rect 0,0,5000,10").code, 2);
    const std::string err = dir + "err.txt";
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
    EXPECT_EQ(Tool("convert " + dir + "form.png " + dir + "x.unknown").code, 3);
    EXPECT_EQ(Tool("convert " + dir + "form.png " + dir + "no-such-folder/x.png").code, 3);
}

TEST_F(ToolTest, DetectPrintsJsonAndDrawsTheOverlay) {
    const Result r = Tool("detect " + dir + "form.png --json --overlay " + dir + "overlay.png");
    ASSERT_EQ(r.code, 0);
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["width"], 1400);
    EXPECT_EQ(j["height"], 1000);
    EXPECT_TRUE(j["time_ms"].is_number());
    EXPECT_NEAR(j["skew"].get<double>(), 0.0, 0.002);
    // The ruling lines; short strokes of the drawn handwriting may come out as short lines too.
    EXPECT_EQ(LongLines(j["horizontal"]), 7);
    EXPECT_EQ(LongLines(j["vertical"]), 5);
    for (const char* k : {"x1", "y1", "x2", "y2", "angle", "width", "quality"})
        EXPECT_TRUE(j["horizontal"][0].contains(k)) << k;
    CRasterImage overlay;
    CImageCodec codec;
    ASSERT_EQ(codec.Load(overlay, dir + "overlay.png"), 1);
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
    auto withoutTime = [](const Result& r) {
        nlohmann::json j = nlohmann::json::parse(r.out);
        j.erase("time_ms");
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
        EXPECT_NE(ReadAll(err).find(message), std::string::npos) << ReadAll(err);
    }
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
    EXPECT_EQ(Tool("erase " + dir + "form.png " + dir + "clean.xyz").code, 3);
}

TEST_F(ToolTest, TemplatesMadeFromPagesMatchThem) {
    const std::string tpl = dir + "forms.tpl";
    std::remove(tpl.c_str());
    ASSERT_EQ(Tool("template " + dir + "other.png --id 11 --out " + tpl).code, 0);
    ASSERT_EQ(Tool("template " + dir + "form.png --id 22 --out " + tpl + " --append").code, 0);
    EXPECT_EQ(ReadAll(tpl).size(), 2u * 5616u);
    Result r = Tool("match " + dir + "form.png --templates " + tpl + " --json");
    ASSERT_EQ(r.code, 0) << r.out;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["id"], 22);
    EXPECT_NEAR(j["score"].get<double>(), 1.0, 1e-9);
    r = Tool("match " + dir + "other.png --templates " + tpl + " --json");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(nlohmann::json::parse(r.out)["id"], 11);
    // Nothing to match on a blank page.
    EXPECT_EQ(Tool("match " + dir + "blank.png --templates " + tpl).code, 1);
}

}  // namespace
