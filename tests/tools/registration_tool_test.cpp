// Every JSON output of the tool that names a match gives the page's registration
// on the best template, and null for a page that matches none.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fixtures/page_drawing.h"
#include "fixtures/temp_files.h"
#include "fixtures/tool_run.h"
#include "image/image_codec.h"

namespace {

constexpr double kTurn = 0.01;  // radians the scan is turned by
constexpr int32_t kShiftX = 40;
constexpr int32_t kShiftY = 25;

fixtures::ToolRun Tool(const std::string& args, const fixtures::TempDir& dir) {
    return fixtures::RunShell(std::string(QUILLET_TOOL_PATH) + " " + args, dir.Path("stderr.txt"));
}

// Where the template point (x, y) lies on the drawn scan: shifted, then turned
// about the page's centre as fixtures::Rotate turns it.
void ScanPoint(const fixtures::FormLayout& f, double x, double y, double& px, double& py) {
    const double cx = (f.width - 1) / 2.0;
    const double cy = (f.height - 1) / 2.0;
    const double dx = x + kShiftX - cx;
    const double dy = y + kShiftY - cy;
    px = cx + dx * std::cos(kTurn) + dy * std::sin(kTurn);
    py = cy - dx * std::sin(kTurn) + dy * std::cos(kTurn);
}

struct Output {
    const char* name;
    std::string args;     // {page}, {tpl} and {dir} are replaced
    bool fromReport;      // the record is the report file's line, else stdout
};

std::string Expand(std::string s, const std::string& page, const std::string& tpl, const fixtures::TempDir& dir) {
    for (const auto& [key, value] : {std::make_pair(std::string("{page}"), page), std::make_pair(std::string("{tpl}"), tpl),
                                     std::make_pair(std::string("{dir}"), dir.Path(""))}) {
        for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size()))
            s.replace(at, key.size(), value);
    }
    return s;
}

class RegistrationToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        layout = fixtures::SmallFormLayout();
        CImageCodec codec;
        ASSERT_EQ(codec.Save(fixtures::ToRaster(fixtures::DrawForm(layout), 1), dir.Path("straight.png"), 0), 1);
        // The same form drawn further right and down, then turned: the scan.
        fixtures::FormLayout moved = layout;
        moved.left += kShiftX;
        moved.right += kShiftX;
        moved.top += kShiftY;
        moved.bottom += kShiftY;
        const fixtures::Page scan = fixtures::Rotate(fixtures::DrawForm(moved), kTurn);
        ASSERT_EQ(codec.Save(fixtures::ToRaster(scan, 1), dir.Path("scan.png"), 0), 1);
        // A form of other rows and columns, for a store the scan does not match.
        fixtures::FormLayout other = layout;
        other.right = 700;
        other.bottom = 400;
        other.rows = 2;
        other.cols = 2;
        ASSERT_EQ(codec.Save(fixtures::ToRaster(fixtures::DrawForm(other), 1), dir.Path("other.png"), 0), 1);
        ASSERT_EQ(Tool("template " + dir.Path("straight.png") + " --id 5 --out " + dir.Path("form.tpl"), dir).code, 0);
        ASSERT_EQ(Tool("template " + dir.Path("other.png") + " --id 6 --out " + dir.Path("other.tpl"), dir).code, 0);
    }

    // The JSON record of `out` for `page` against `tpl`.
    nlohmann::json Record(const Output& out, const std::string& page, const std::string& tpl) {
        std::remove(dir.Path("report.jsonl").c_str());
        const fixtures::ToolRun r = Tool(Expand(out.args, dir.Path(page), dir.Path(tpl), dir), dir);
        EXPECT_LE(r.code, 1) << r.err;
        const std::string text = out.fromReport ? fixtures::ReadAll(dir.Path("report.jsonl")) : r.out;
        return nlohmann::json::parse(text, nullptr, false);
    }

    fixtures::TempDir dir;
    fixtures::FormLayout layout;
};

const std::vector<Output> kOutputs = {
    {"match --json", "match {page} --templates {tpl} -p ocr --json", false},
    {"erase --json", "erase {page} {dir}clean.png --templates {tpl} -p ocr --json", false},
    {"erase --report", "erase -q -o {dir}out {page} --templates {tpl} -p ocr --report {dir}report.jsonl", true},
    {"match --report", "match -q {page} --templates {tpl} -p ocr --report {dir}report.jsonl", true},
};

TEST_F(RegistrationToolTest, EveryMatchRecordCarriesTheTransformOfTheTurnedAndShiftedPage) {
    for (const Output& out : kOutputs) {
        SCOPED_TRACE(out.name);
        const nlohmann::json j = Record(out, "scan.png", "form.tpl");
        ASSERT_TRUE(j.is_object());
        ASSERT_EQ(j["id"], 5);
        ASSERT_TRUE(j.contains("registration") && j["registration"].is_object()) << j.dump();
        const nlohmann::json& g = j["registration"];
        EXPECT_NEAR(std::fabs(g["rotation"].get<double>()), kTurn, 0.002);
        EXPECT_NEAR(g["scale"].get<double>(), 1.0, 0.005);
        EXPECT_LT(g["residual"].get<double>(), 2.0);
        EXPECT_GE(g["paired_lines"].get<int>(), 8);
        EXPECT_GT(g["agreement"].get<double>(), 0.9);
        // The transform carries the scan's corners of the table back onto the template's.
        for (const auto& [tx, ty] : {std::make_pair(layout.left, layout.top), std::make_pair(layout.right, layout.bottom)}) {
            double px = 0.0;
            double py = 0.0;
            ScanPoint(layout, tx, ty, px, py);
            const double a = g["rotation"].get<double>();
            const double s = g["scale"].get<double>();
            EXPECT_NEAR(s * (std::cos(a) * px - std::sin(a) * py) + g["shift_x"].get<double>(), tx, 3.0);
            EXPECT_NEAR(s * (std::sin(a) * px + std::cos(a) * py) + g["shift_y"].get<double>(), ty, 3.0);
        }
    }
}

TEST_F(RegistrationToolTest, APageThatMatchesNoTemplateHasANullRegistration) {
    for (const Output& out : kOutputs) {
        SCOPED_TRACE(out.name);
        const nlohmann::json j = Record(out, "scan.png", "other.tpl");
        ASSERT_TRUE(j.is_object());
        EXPECT_TRUE(j["id"].is_null()) << j.dump();
        ASSERT_TRUE(j.contains("registration")) << j.dump();
        EXPECT_TRUE(j["registration"].is_null()) << j.dump();
    }
}

}  // namespace
