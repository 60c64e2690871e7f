// The front ends' single steps (quillet/page_tools.hpp) give what the internal
// code they wrap gives, and refuse with a reason.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/page_drawing.h"
#include "fixtures/temp_files.h"
#include "match/line_template.h"
#include "match/template_builder.h"
#include "pipeline_helpers.h"
#include "quillet/page_tools.hpp"

namespace {

using pipeline_test::ToPage;

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool SamePixels(const quillet::PageImage& page, const CImageData& raster) {
    if (page.width != raster.width || page.height != raster.height || page.bitsPerPixel != raster.bitCount)
        return false;
    for (int32_t y = 0; y < page.height; ++y)
        if (std::memcmp(page.Row(y), raster.rows[y], static_cast<size_t>(page.stride)) != 0) return false;
    return true;
}

TEST(PageToolsTest, GrayAndBinarizeGiveTheRasterConvertersPixels) {
    const fixtures::Page drawn = fixtures::DrawForm(fixtures::SmallFormLayout());
    const quillet::PageImage colour = pipeline_test::ColourPage(drawn, 200, 40, 40);
    for (const int32_t type : {0, 1, 5, 11, 12}) {
        for (const int32_t method : {0, 2, 6, 7}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " method " << method);
            CRasterImage raster;
            ASSERT_TRUE(quillet::CopyToRaster(colour, raster, 300));
            raster.ConvertToGray(nullptr, type);
            std::string reason;
            quillet::PageImage gray, bw;
            ASSERT_EQ(quillet::ConvertToGray(colour, type, gray, reason), quillet::Status::kOk) << reason;
            EXPECT_TRUE(SamePixels(gray, raster));
            EXPECT_EQ(gray.dpi, colour.dpi);
            raster.Binarize(nullptr, method);
            ASSERT_EQ(quillet::Binarize(gray, method, bw, reason), quillet::Status::kOk) << reason;
            EXPECT_TRUE(SamePixels(bw, raster));
        }
    }
}

TEST(PageToolsTest, WriteTemplateWritesTheRecordOfTheResultAndAppends) {
    const fixtures::TempDir dir;
    const CRasterImage img = fixtures::ToRaster(fixtures::DrawForm(fixtures::SmallFormLayout()), 8);
    const quillet::PageResult r = quillet::ProcessPage(ToPage(img), quillet::PipelineOptions{});
    ASSERT_TRUE(r.detected);
    std::vector<FrameLine> h, v;
    for (const quillet::Line& l : r.horizontal)
        h.push_back(FrameLine{l.candidate, l.kind, l.x1, l.y1, l.x2, l.y2, l.angle, l.width, l.quality, l.offSkew,
                              l.reliable});
    for (const quillet::Line& l : r.vertical)
        v.push_back(FrameLine{l.candidate, l.kind, l.x1, l.y1, l.x2, l.y2, l.angle, l.width, l.quality, l.offSkew,
                              l.reliable});
    LineTemplate expected{};
    ASSERT_EQ(BuildTemplateRecord(7, h.data(), static_cast<int32_t>(h.size()), v.data(), static_cast<int32_t>(v.size()),
                                  r.width, r.height, r.skew, expected, nullptr, nullptr),
              kBuildDone);
    std::string encoded(kTemplateRecordBytes, '\0');
    EncodeTemplateRecord(expected, reinterpret_cast<uint8_t*>(encoded.data()));

    const std::string path = dir.Path("forms.tpl");
    quillet::TemplateWritten written;
    std::string reason;
    ASSERT_EQ(quillet::WriteTemplate(path, 7, r, false, written, reason), quillet::Status::kOk) << reason;
    EXPECT_EQ(FileBytes(path), encoded);
    EXPECT_EQ(written.horizontal, expected.horizontalCount);
    EXPECT_EQ(written.vertical, expected.verticalCount);
    EXPECT_EQ(written.droppedHorizontal + written.droppedVertical, 0);
    ASSERT_EQ(quillet::WriteTemplate(path, 7, r, true, written, reason), quillet::Status::kOk) << reason;
    EXPECT_EQ(FileBytes(path), encoded + encoded);

    // A file that is not whole records is refused and left as it was.
    const std::string broken = dir.Write("broken.tpl", "abc");
    EXPECT_EQ(quillet::WriteTemplate(broken, 1, r, true, written, reason), quillet::Status::kFileError);
    EXPECT_NE(reason.find("not a template file"), std::string::npos) << reason;
    EXPECT_EQ(FileBytes(broken), "abc");
    EXPECT_EQ(quillet::WriteTemplate(dir.Path("no/such/dir.tpl"), 1, r, false, written, reason),
              quillet::Status::kFileError);
    EXPECT_FALSE(reason.empty());
}

TEST(PageToolsTest, CheckProfileGivesTheFirstBadLine) {
    const fixtures::TempDir dir;
    struct Case {
        const char* text;
        bool ok;
        int32_t line;
    };
    const Case cases[] = {
        {"; comment\n[Parameters]\nMaxGap=20\n", true, 0},
        {"[Parameters]\nMaxGap 20\n", false, 2},
        {"[Parameters]\nMaxGap=20\nNoSuchKey=1\n", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string reason;
        int32_t line = -1;
        EXPECT_EQ(quillet::CheckProfile(dir.Write("form.ini", c.text), reason, line), c.ok);
        if (!c.ok) {
            EXPECT_EQ(line, c.line);
            EXPECT_FALSE(reason.empty());
        }
    }
    std::string reason;
    int32_t line = -1;
    EXPECT_FALSE(quillet::CheckProfile(dir.Path("missing.ini"), reason, line));
    EXPECT_EQ(line, 0);
}

TEST(PageToolsTest, ImageFilesRoundTripAndRefuseWithAReason) {
    const fixtures::TempDir dir;
    const CRasterImage img = fixtures::ToRaster(fixtures::DrawForm(fixtures::SmallFormLayout()), 1);
    const quillet::PageImage page = ToPage(img, 200);
    std::string reason;
    for (const char* name : {"page.tif", "page.png", "page.PBM"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(quillet::SaveImageFile(dir.Path(name), page, reason), quillet::Status::kOk) << reason;
        quillet::PageImage back;
        ASSERT_EQ(quillet::LoadImageFile(dir.Path(name), back, reason), quillet::Status::kOk) << reason;
        EXPECT_TRUE(SamePixels(back, img));
    }
    quillet::PageImage back;
    ASSERT_EQ(quillet::LoadImageFile(dir.Path("page.tif"), back, reason), quillet::Status::kOk);
    EXPECT_EQ(back.dpi, 200);

    EXPECT_EQ(quillet::SaveImageFile(dir.Path("page.xyz"), page, reason), quillet::Status::kFileError);
    EXPECT_NE(reason.find("unknown image file extension"), std::string::npos) << reason;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("page.xyz")));
    EXPECT_EQ(quillet::SaveImageFile(dir.Path("none/page.png"), page, reason), quillet::Status::kFileError);
    EXPECT_EQ(reason, "no such directory");
    EXPECT_EQ(quillet::LoadImageFile(dir.Write("junk.png", "not a picture"), back, reason),
              quillet::Status::kFileError);
    EXPECT_EQ(back.width, 0);
    EXPECT_FALSE(reason.empty());

    const std::string bytes = "written whole";
    ASSERT_TRUE(quillet::WriteFileAtomically(dir.Path("out.txt"), bytes.data(), bytes.size(), reason)) << reason;
    EXPECT_EQ(FileBytes(dir.Path("out.txt")), bytes);
    EXPECT_FALSE(quillet::WriteFileAtomically(dir.Path("none/out.txt"), bytes.data(), bytes.size(), reason));
    EXPECT_FALSE(reason.empty());
}

}  // namespace
