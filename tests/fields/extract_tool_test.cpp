// quillet template --describe, extract and erase --fields/--register, run as a user
// runs them on a drawn form and a filled, shifted and turned copy.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "drawn_form.h"
#include "fixtures/temp_files.h"
#include "fixtures/tool_run.h"
#include "quillet/forms.hpp"
#include "quillet/page_files.hpp"
#include "pipeline/page_convert.h"

namespace {

namespace fs = std::filesystem;

using fixtures::ReadAll;
using fixtures::ToolRun;

ToolRun Tool(const std::string& args, const fixtures::TempDir& dir) {
    return fixtures::RunShell(std::string(QUILLET_TOOL_PATH) + " " + args, dir.Path("stderr.txt"));
}

quillet::PageImage Read(const std::string& path) {
    quillet::PageFileReader reader;
    quillet::PageImage page;
    std::string why;
    if (reader.Open(path, why) == quillet::Status::kOk) (void)reader.ReadPage(0, page, why);
    return page;
}

class ExtractToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_EQ(quillet::WritePageFile(dir.Path("blank.png"), fields_test::AsPage(fields_test::BlankForm()), why),
                  quillet::Status::kOk);
        ASSERT_EQ(quillet::WritePageFile(dir.Path("filled.png"),
                                         fields_test::AsPage(fields_test::FilledForm(11, 7, -0.005)), why),
                  quillet::Status::kOk);
        const ToolRun t = Tool("template " + dir.Path("blank.png") + " --id 4 --out " + dir.Path("forms.tpl") +
                                   " --describe " + dir.Path("forms.json"),
                               dir);
        ASSERT_EQ(t.code, 0) << t.err;
        ASSERT_NE(t.out.find("described with 7 fields"), std::string::npos) << t.out;
    }
    std::string Extract(const std::string& more) const {
        return "extract " + dir.Path("filled.png") + " --templates " + dir.Path("forms.tpl") + " --forms " +
               dir.Path("forms.json") + " " + more;
    }
    fixtures::TempDir dir;
};

TEST_F(ExtractToolTest, DescribeWritesAndUpdatesEntries) {
    quillet::FormDescription d;
    std::string why;
    ASSERT_EQ(quillet::ReadFormDescription(dir.Path("forms.json"), d, why), quillet::Status::kOk) << why;
    ASSERT_EQ(d.forms.size(), 1u);
    EXPECT_EQ(d.forms[0].id, 4);
    EXPECT_EQ(d.forms[0].dpi, 300);
    EXPECT_EQ(d.forms[0].width, fields_test::kWidth);
    // The same id again replaces its entry; another id is added.
    ASSERT_EQ(Tool("template " + dir.Path("blank.png") + " --id 4 --out " + dir.Path("t2.tpl") + " --describe " +
                       dir.Path("forms.json"),
                   dir)
                  .code,
              0);
    ASSERT_EQ(Tool("template " + dir.Path("blank.png") + " --id 5 --out " + dir.Path("t2.tpl") + " --describe " +
                       dir.Path("forms.json"),
                   dir)
                  .code,
              0);
    ASSERT_EQ(quillet::ReadFormDescription(dir.Path("forms.json"), d, why), quillet::Status::kOk) << why;
    EXPECT_EQ(d.forms.size(), 2u);
    // A malformed description is not overwritten.
    std::ofstream(dir.Path("bad.json")) << "{\"forms\": [";
    const ToolRun bad = Tool("template " + dir.Path("blank.png") + " --id 1 --out " + dir.Path("t3.tpl") +
                                 " --describe " + dir.Path("bad.json"),
                             dir);
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(ReadAll(dir.Path("bad.json")), "{\"forms\": [");
}

TEST_F(ExtractToolTest, ExtractWritesCropsAndRecords) {
    const ToolRun r = Tool(Extract("--out-dir " + dir.Path("out") + " --json --register"), dir);
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_TRUE(j["matched"].get<bool>());
    EXPECT_EQ(j["template"], 4);
    EXPECT_EQ(j["form"], "form 4");
    ASSERT_EQ(j["fields"].size(), 7u);
    int marked = 0, boxes = 0;
    for (const nlohmann::json& f : j["fields"]) {
        ASSERT_TRUE(f.contains("page_box")) << f.dump();
        ASSERT_TRUE(f.contains("crop")) << f.dump();
        const quillet::PageImage crop = Read(f["crop"].get<std::string>());
        EXPECT_EQ(crop.width, f["crop_box"][2].get<int>() - f["crop_box"][0].get<int>() + 1);
        if (f["kind"] == "checkbox") {
            ++boxes;
            marked += f["marked"].get<bool>() ? 1 : 0;
        }
        if (f["kind"] == "comb") {
            EXPECT_EQ(f["boxes"], 8);
        }
    }
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(marked, 1);
    // The record file holds the same; the registered page has the template's size.
    const nlohmann::json file = nlohmann::json::parse(ReadAll(dir.Path("out/filled.fields.json")));
    EXPECT_EQ(file["fields"], j["fields"]);
    const quillet::PageImage registered = Read(dir.Path("out/filled.registered.png"));
    EXPECT_EQ(registered.width, fields_test::kWidth);
    EXPECT_EQ(registered.height, fields_test::kHeight);
}

TEST_F(ExtractToolTest, OcrReadsTheTypedFields) {
    if (!quillet::FieldOcrAvailable()) GTEST_SKIP() << "built without Tesseract";
    const ToolRun r = Tool(Extract("--out-dir " + dir.Path("out") + " --json --ocr"), dir);
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    bool word = false;
    for (const nlohmann::json& f : j["fields"]) word |= f.value("text", "") == fields_test::kWord;
    EXPECT_TRUE(word) << j.dump();
}

TEST_F(ExtractToolTest, PagesWithoutAMatchAndBadFilesAreSaidSo) {
    fixtures::Page text(fields_test::kWidth, fields_test::kHeight);
    fixtures::TextRow(text, 100, 100, 20, 40, 3);
    std::string why;
    ASSERT_EQ(quillet::WritePageFile(dir.Path("text.png"), fields_test::AsPage(text), why), quillet::Status::kOk);
    const ToolRun none = Tool("extract " + dir.Path("text.png") + " --templates " + dir.Path("forms.tpl") +
                                  " --forms " + dir.Path("forms.json") + " -o " + dir.Path("out"),
                              dir);
    EXPECT_EQ(none.code, 1) << none.err;
    EXPECT_NE(none.out.find("no fields: no template matched"), std::string::npos) << none.out;
    // The score floor of --min-score.
    EXPECT_EQ(Tool(Extract("-o " + dir.Path("out") + " --min-score 1.0 --mark-share 10"), dir).code, 0);

    std::ofstream(dir.Path("bad.json")) << R"({"forms": [{"id": 4, "fields": [{"name": "x", "kind": "box"}]}]})";
    const ToolRun bad = Tool("extract " + dir.Path("filled.png") + " --templates " + dir.Path("forms.tpl") +
                                 " --forms " + dir.Path("bad.json"),
                             dir);
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("field 1 'x'"), std::string::npos) << bad.err;
    const ToolRun missing = Tool(Extract("-o " + dir.Path("out")) + " " + dir.Path("nothing.png"), dir);
    EXPECT_EQ(missing.code, 3);
    EXPECT_NE(missing.err.find("nothing.png"), std::string::npos) << missing.err;
}

TEST_F(ExtractToolTest, EraseWritesFieldsAndTheRegisteredPage) {
    const ToolRun r = Tool("erase " + dir.Path("filled.png") + " " + dir.Path("clean.tif") + " --templates " +
                               dir.Path("forms.tpl") + " --forms " + dir.Path("forms.json") + " --fields " +
                               dir.Path("fields") + " --register",
                           dir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir.Path("fields/filled.fields.json")));
    EXPECT_TRUE(fs::exists(dir.Path("fields/filled.field_1.png")));
    const quillet::PageImage clean = Read(dir.Path("clean.tif"));
    EXPECT_EQ(clean.bitsPerPixel, 1);
    EXPECT_EQ(clean.width, fields_test::kWidth);
    // --register without a description is a usage error.
    const ToolRun usage = Tool("erase " + dir.Path("filled.png") + " " + dir.Path("c2.tif") + " --register", dir);
    EXPECT_EQ(usage.code, 2);
    EXPECT_FALSE(fs::exists(dir.Path("c2.tif")));
}

// The page at `dpi` of a drawing made at 300 dpi: each pixel takes the drawing's nearest.
quillet::PageImage AtResolution(const fixtures::Page& drawing, int32_t dpi) {
    fixtures::Page p(drawing.width * dpi / 300, drawing.height * dpi / 300);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            p.label[static_cast<size_t>(y) * p.width + x] = drawing.At(x * 300 / dpi, y * 300 / dpi);
    const CRasterImage img = fixtures::ToRaster(p, 8);
    quillet::PageImage page;
    (void)quillet::CopyFromRaster(img, page, dpi);
    return page;
}

// A description whose entries name different resolutions: each template is matched
// at its own entry's resolution against the page's, so a page at 200 dpi finds its
// 300-dpi template, and its fields land on their boxes.
TEST_F(ExtractToolTest, APageAt200DpiFindsItsTemplateFrom300Dpi) {
    std::string why;
    ASSERT_EQ(quillet::WritePageFile(dir.Path("filled-200.png"), AtResolution(fields_test::FilledForm(11, 7, -0.005), 200),
                                     why),
              quillet::Status::kOk);
    // A second form, described at 200 dpi, so the entries share no resolution.
    fixtures::Page other(fields_test::kWidth, fields_test::kHeight);
    for (int32_t y : {150, 450, 800}) fixtures::HLine(other, 80, 1320, y, fields_test::kRule);
    for (int32_t x : {80, 500, 1320}) fixtures::VLine(other, x, 150, 800, fields_test::kRule);
    ASSERT_EQ(quillet::WritePageFile(dir.Path("other.png"), AtResolution(other, 200), why), quillet::Status::kOk);
    ASSERT_EQ(Tool("template " + dir.Path("other.png") + " --id 9 --out " + dir.Path("forms.tpl") + " --append" +
                       " --describe " + dir.Path("forms.json"),
                   dir)
                  .code,
              0);
    quillet::FormDescription d;
    ASSERT_EQ(quillet::ReadFormDescription(dir.Path("forms.json"), d, why), quillet::Status::kOk) << why;
    ASSERT_EQ(d.CommonDpi(), 0);
    ASSERT_EQ(d.Find(4)->dpi, 300);
    const ToolRun r = Tool("extract " + dir.Path("filled-200.png") + " --templates " + dir.Path("forms.tpl") +
                               " --forms " + dir.Path("forms.json") + " --json",
                           dir);
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_TRUE(j["matched"].get<bool>());
    EXPECT_EQ(j["template"], 4);
    EXPECT_GE(j["score"].get<double>(), 0.95);
    EXPECT_NEAR(j["registration"]["scale"].get<double>(), 1.5, 0.02);
    // The top left cell of the template, carried onto the page at two thirds of its size.
    const fields_test::Layout L;
    bool found = false;
    for (const nlohmann::json& f : j["fields"]) {
        if (f["template_box"][0].get<int>() > L.tableLeft + 10 || f["template_box"][1].get<int>() > L.rowTop + 10) continue;
        found = true;
        EXPECT_NEAR(f["page_box"][0].get<int>(), (L.tableLeft + 11) * 2 / 3.0, 6.0) << f.dump();
        EXPECT_NEAR(f["page_box"][1].get<int>(), (L.rowTop + 7) * 2 / 3.0, 6.0) << f.dump();
    }
    EXPECT_TRUE(found) << r.out;
}

}  // namespace
