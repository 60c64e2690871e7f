// PDF pages through the page-file layer: drawn pages embedded with each image
// coding come back with their own pixels and resolution, other pages are rendered,
// the writer's files read back whole, and broken files fail page by page.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/page_drawing.h"
#include "fixtures/temp_files.h"
#include "pipeline/pdf_ccitt.h"
#include "pipeline_helpers.h"
#include "quillet/page_files.hpp"

namespace {

using quillet::PageImage;
using quillet::Status;

// One page of a test PDF: an image stream with its dictionary, drawn by `content`
// ("" draws the image over the whole page), on a page of the given size in points.
struct TestPage {
    std::string imageDict;  // e.g. "<< /Width 8 /Height 8 ... >>", without /Type and /Subtype
    std::string data;
    std::string filter;  // "" for none: the writer compresses it with Flate
    std::string parms;   // DecodeParms, or ""
    std::string content;
    double widthPt = 0, heightPt = 0;
};

// Writes the pages into a PDF; `password` non-empty encrypts it.
void WritePdf(const std::string& path, const std::vector<TestPage>& pages, const char* password = "") {
    QPDF pdf;
    pdf.emptyPDF();
    for (const TestPage& p : pages) {
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        if (!p.imageDict.empty()) {
            QPDFObjectHandle image = pdf.newStream();
            QPDFObjectHandle dict = QPDFObjectHandle::parse(p.imageDict);
            dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
            dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
            image.replaceDict(dict);
            image.replaceStreamData(p.data,
                                    p.filter.empty() ? QPDFObjectHandle::newNull() : QPDFObjectHandle::newName(p.filter),
                                    p.parms.empty() ? QPDFObjectHandle::newNull() : QPDFObjectHandle::parse(p.parms));
            QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
            xobjects.replaceKey("/Im0", image);
            resources.replaceKey("/XObject", xobjects);
        }
        const std::string w = std::to_string(p.widthPt), h = std::to_string(p.heightPt);
        const std::string content = p.content.empty() ? "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q" : p.content;
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + w + " " + h + "] >>");
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", pdf.newStream(content));
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    }
    QPDFWriter writer(pdf, path.c_str());
    if (password[0] != '\0')
        writer.setR6EncryptionParameters(password, password, true, true, true, true, true, true, qpdf_r3p_full, true);
    writer.write();
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The page's rows without padding, as PDF samples: 1-bit with 0 = black, gray, or RGB.
std::string PdfSamples(const PageImage& page) {
    std::string out;
    const int32_t rowBytes = page.bitsPerPixel == 1 ? (page.width + 7) / 8 : page.width * page.bitsPerPixel / 8;
    for (int32_t y = 0; y < page.height; ++y) {
        const uint8_t* row = page.Row(y);
        for (int32_t i = 0; i < rowBytes; ++i) {
            if (page.bitsPerPixel == 1) out.push_back(static_cast<char>(~row[i]));
            else if (page.bitsPerPixel == 8) out.push_back(static_cast<char>(row[i]));
            else out.push_back(static_cast<char>(row[i - i % 3 + 2 - i % 3]));
        }
    }
    return out;
}

// A JBIG2 embedded stream: page information, one immediate generic region coded
// with MMR (the group 4 code, 1 = black), end of page.
std::string Jbig2Stream(const PageImage& page) {
    std::vector<uint8_t> mmr;
    std::string why;
    if (!quillet::EncodeG4(page, mmr, why)) return std::string();
    std::string s;
    auto u32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift));
    };
    auto header = [&](uint32_t number, uint8_t type, uint32_t length) {
        u32(number);
        s.push_back(static_cast<char>(type));
        s.push_back(0);  // no referred-to segments
        s.push_back(1);  // page 1
        u32(length);
    };
    header(0, 48, 19);  // page information
    u32(static_cast<uint32_t>(page.width));
    u32(static_cast<uint32_t>(page.height));
    u32(0);
    u32(0);
    s.push_back(0);
    s.append(2, '\0');
    header(1, 38, static_cast<uint32_t>(17 + 1 + mmr.size()));  // immediate generic region
    u32(static_cast<uint32_t>(page.width));
    u32(static_cast<uint32_t>(page.height));
    u32(0);
    u32(0);
    s.push_back(0);  // combination by OR
    s.push_back(1);  // MMR
    s.append(mmr.begin(), mmr.end());
    header(2, 49, 0);  // end of page
    return s;
}

std::string G4(const PageImage& page) {
    std::vector<uint8_t> g4;
    std::string why;
    return quillet::EncodeG4(page, g4, why) ? std::string(g4.begin(), g4.end()) : std::string();
}

std::string Dict(const PageImage& page, const std::string& colour, int32_t bits, const std::string& more = "") {
    return "<< /Width " + std::to_string(page.width) + " /Height " + std::to_string(page.height) + " /ColorSpace " +
           colour + " /BitsPerComponent " + std::to_string(bits) + " " + more + " >>";
}

// A page of the drawn form at `dpi`, 1 bit, 8-bit gray or 24-bit colour.
PageImage FormPage(int32_t bits, int32_t dpi) {
    const fixtures::Page form = fixtures::DrawForm(fixtures::SmallFormLayout());
    if (bits == 24) {
        PageImage p = pipeline_test::ColourPage(form, 30, 60, 200);
        p.dpi = dpi;
        return p;
    }
    return pipeline_test::ToPage(fixtures::ToRaster(form, bits), dpi);
}

TestPage ImagePage(const PageImage& page, std::string dict, std::string data, std::string filter = "",
                   std::string parms = "") {
    TestPage t;
    t.imageDict = std::move(dict);
    t.data = std::move(data);
    t.filter = std::move(filter);
    t.parms = std::move(parms);
    t.widthPt = page.width * 72.0 / page.dpi;
    t.heightPt = page.height * 72.0 / page.dpi;
    return t;
}

bool SamePixels(const PageImage& a, const PageImage& b) {
    if (a.width != b.width || a.height != b.height || a.bitsPerPixel != b.bitsPerPixel) return false;
    const size_t rowBytes = a.bitsPerPixel == 1 ? (a.width + 7) / 8 : static_cast<size_t>(a.width) * a.bitsPerPixel / 8;
    for (int32_t y = 0; y < a.height; ++y)
        if (std::memcmp(a.Row(y), b.Row(y), rowBytes) != 0) return false;
    return true;
}

Status ReadOnly(const std::string& path, PageImage& page, std::string& reason, int32_t index = 0) {
    quillet::PageFileReader reader;
    if (Status s = reader.Open(path, reason); s != Status::kOk) return s;
    return reader.ReadPage(index, page, reason);
}

struct CodingCase {
    const char* name;
    int32_t bits;
    TestPage (*make)(const PageImage& page);
};

const CodingCase kCodings[] = {
    {"G4", 1,
     [](const PageImage& p) {
         return ImagePage(p, Dict(p, "/DeviceGray", 1), G4(p), "/CCITTFaxDecode",
                          "<< /K -1 /Columns " + std::to_string(p.width) + " >>");
     }},
    {"G4BlackIs1Reversed", 1,
     [](const PageImage& p) {
         return ImagePage(p, Dict(p, "/DeviceGray", 1, "/Decode [1 0]"), G4(p), "/CCITTFaxDecode",
                          "<< /K -1 /BlackIs1 true /Columns " + std::to_string(p.width) + " >>");
     }},
    {"Jbig2", 1,
     [](const PageImage& p) { return ImagePage(p, Dict(p, "/DeviceGray", 1), Jbig2Stream(p), "/JBIG2Decode"); }},
    {"FlateBits", 1, [](const PageImage& p) { return ImagePage(p, Dict(p, "/DeviceGray", 1), PdfSamples(p)); }},
    {"FlateStencilMask", 1,
     [](const PageImage& p) {
         return ImagePage(p, "<< /Width " + std::to_string(p.width) + " /Height " + std::to_string(p.height) +
                                 " /ImageMask true >>",
                          PdfSamples(p));
     }},
    {"FlateGray", 8, [](const PageImage& p) { return ImagePage(p, Dict(p, "/DeviceGray", 8), PdfSamples(p)); }},
    {"FlateRgb", 24, [](const PageImage& p) { return ImagePage(p, Dict(p, "/DeviceRGB", 8), PdfSamples(p)); }},
};

class PdfCodingTest : public ::testing::TestWithParam<CodingCase> {};

TEST_P(PdfCodingTest, PageComesBackWithItsOwnPixelsAndResolution) {
    fixtures::TempDir dir;
    const PageImage page = FormPage(GetParam().bits, 200);
    WritePdf(dir.Path("in.pdf"), {GetParam().make(page)});
    PageImage got;
    std::string reason;
    ASSERT_EQ(ReadOnly(dir.Path("in.pdf"), got, reason), Status::kOk) << reason;
    EXPECT_EQ(got.dpi, 200);
    EXPECT_TRUE(SamePixels(got, page));
}

INSTANTIATE_TEST_SUITE_P(Codings, PdfCodingTest, ::testing::ValuesIn(kCodings),
                         [](const auto& info) { return std::string(info.param.name); });

// A JPEG in a PDF gives the pixels that the same JPEG read as a file gives.
TEST(PdfPagesTest, JpegPageEqualsTheSameJpegReadAsAFile) {
    fixtures::TempDir dir;
    for (int32_t bits : {8, 24}) {
        SCOPED_TRACE(bits);
        const PageImage page = FormPage(bits, 150);
        std::string reason;
        ASSERT_EQ(quillet::WritePageFile(dir.Path("p.jpg"), page, reason), Status::kOk) << reason;
        PageImage fromFile, fromPdf;
        ASSERT_EQ(ReadOnly(dir.Path("p.jpg"), fromFile, reason), Status::kOk) << reason;
        WritePdf(dir.Path("j.pdf"), {ImagePage(page, Dict(page, bits == 8 ? "/DeviceGray" : "/DeviceRGB", 8),
                                               ReadBytes(dir.Path("p.jpg")), "/DCTDecode")});
        ASSERT_EQ(ReadOnly(dir.Path("j.pdf"), fromPdf, reason), Status::kOk) << reason;
        EXPECT_EQ(fromPdf.dpi, 150);
        EXPECT_TRUE(SamePixels(fromPdf, fromFile));
    }
}

// Pages the writer makes read back as they were, every page of the file, with
// their resolutions; a page without one is written at 300 dpi.
TEST(PdfPagesTest, WrittenPagesReadBackWhole) {
    fixtures::TempDir dir;
    std::vector<PageImage> pages = {FormPage(1, 300), FormPage(8, 200), FormPage(24, 150), FormPage(1, 0)};
    quillet::PageFileWriter writer;
    std::string reason;
    ASSERT_EQ(writer.Open(dir.Path("out.pdf"), reason), Status::kOk) << reason;
    for (const PageImage& p : pages) ASSERT_EQ(writer.Append(p, reason), Status::kOk) << reason;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out.pdf")));
    ASSERT_EQ(writer.Commit(reason), Status::kOk) << reason;
    EXPECT_TRUE(quillet::HoldsManyPages(dir.Path("OUT.PDF")));

    quillet::PageFileReader reader;
    ASSERT_EQ(reader.Open(dir.Path("out.pdf"), reason), Status::kOk) << reason;
    ASSERT_EQ(reader.PageCount(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        PageImage got;
        ASSERT_EQ(reader.ReadPage(i, got, reason), Status::kOk) << reason;
        EXPECT_EQ(got.dpi, pages[i].dpi > 0 ? pages[i].dpi : 300);
        EXPECT_TRUE(SamePixels(got, pages[i]));
    }
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")), {}), 1);
}

// Pages that are not one upright image are rendered at the reader's resolution.
TEST(PdfPagesTest, OtherPagesAreRenderedAtTheRenderResolution) {
    fixtures::TempDir dir;
    const PageImage page = FormPage(1, 200);
    TestPage vector;
    vector.widthPt = 288;
    vector.heightPt = 144;
    vector.content = "0 g 36 36 216 8 re f";
    TestPage turned = ImagePage(page, Dict(page, "/DeviceGray", 1), PdfSamples(page));
    // Turned a quarter: the image's rows run up the page.
    turned.content = "q 0 " + std::to_string(turned.widthPt) + " " + std::to_string(-turned.heightPt) + " 0 " +
                     std::to_string(turned.heightPt) + " 0 cm /Im0 Do Q";
    std::swap(turned.widthPt, turned.heightPt);
    TestPage imageAndText = ImagePage(page, Dict(page, "/DeviceGray", 1), PdfSamples(page));
    imageAndText.content = "q " + std::to_string(imageAndText.widthPt) + " 0 0 " +
                           std::to_string(imageAndText.heightPt) + " 0 0 cm /Im0 Do Q 0 g 10 10 20 20 re f";
    WritePdf(dir.Path("r.pdf"), {vector, turned, imageAndText});

    quillet::PageFileReader reader;
    reader.renderDpi = 100;
    std::string reason;
    ASSERT_EQ(reader.Open(dir.Path("r.pdf"), reason), Status::kOk) << reason;
    const int32_t sizes[3][2] = {{400, 200}, {500, 700}, {700, 500}};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        PageImage got;
        ASSERT_EQ(reader.ReadPage(i, got, reason), Status::kOk) << reason;
        EXPECT_EQ(got.dpi, 100);
        EXPECT_EQ(got.width, sizes[i][0]);
        EXPECT_EQ(got.height, sizes[i][1]);
        EXPECT_EQ(got.bitsPerPixel, 8);
    }
    // The vector page's bar: black inside, white outside.
    PageImage bar;
    ASSERT_EQ(reader.ReadPage(0, bar, reason), Status::kOk);
    EXPECT_EQ(bar.Row(200 - 60)[100], 0);
    EXPECT_EQ(bar.Row(20)[100], 255);
}

// Broken files and pages fail with a reason, the file's other pages still read.
TEST(PdfPagesTest, BrokenFilesAndPagesFailWithAReason) {
    fixtures::TempDir dir;
    const PageImage page = FormPage(1, 300);
    const TestPage good = ImagePage(page, Dict(page, "/DeviceGray", 1), G4(page), "/CCITTFaxDecode",
                                    "<< /K -1 /Columns " + std::to_string(page.width) + " >>");
    TestPage damagedImage = good;
    damagedImage.data = std::string(200, '\0');  // no valid fax code
    TestPage empty;
    empty.widthPt = empty.heightPt = 100;
    empty.content = " ";
    TestPage shortSamples = ImagePage(page, Dict(page, "/DeviceGray", 1), PdfSamples(page).substr(0, 1000));
    // Samples that inflate far past the image: its rows are read, the rest is not decoded.
    TestPage longSamples = ImagePage(page, Dict(page, "/DeviceGray", 1), PdfSamples(page) + std::string(40 << 20, 0));
    TestPage contentBomb = good;
    contentBomb.content = "q " + std::to_string(good.widthPt) + " 0 0 " + std::to_string(good.heightPt) +
                          " 0 0 cm /Im0 Do Q" + std::string(65 << 20, ' ');
    WritePdf(dir.Path("mixed.pdf"), {good, damagedImage, empty, shortSamples, longSamples, contentBomb});
    quillet::PageFileReader reader;
    std::string reason;
    ASSERT_EQ(reader.Open(dir.Path("mixed.pdf"), reason), Status::kOk) << reason;
    ASSERT_EQ(reader.PageCount(), 6);
    const struct {
        Status status;
        const char* reason;
    } want[] = {{Status::kOk, ""},
                {Status::kFileError, "damaged page image"},
                {Status::kFileError, "page without content"},
                {Status::kFileError, "damaged page image"},
                {Status::kOk, ""},
                {Status::kFileError, "content stream above 64 MiB"}};
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        PageImage got;
        reason.clear();
        EXPECT_EQ(reader.ReadPage(i, got, reason), want[i].status);
        EXPECT_NE(reason.find(want[i].reason), std::string::npos) << reason;
    }

    WritePdf(dir.Path("locked.pdf"), {good}, "secret");
    PageImage got;
    EXPECT_EQ(ReadOnly(dir.Path("locked.pdf"), got, reason), Status::kFileError);
    EXPECT_NE(reason.find("encrypted"), std::string::npos) << reason;

    std::ofstream(dir.Path("junk.pdf")) << "%PDF-1.4\n" << std::string(3000, 'x');
    EXPECT_EQ(ReadOnly(dir.Path("junk.pdf"), got, reason), Status::kFileError);
    EXPECT_NE(reason.find("damaged PDF"), std::string::npos) << reason;

    quillet::PageFileReader limited;
    limited.maxPixels = 1000;
    ASSERT_EQ(limited.Open(dir.Path("mixed.pdf"), reason), Status::kOk);
    EXPECT_EQ(limited.ReadPage(0, got, reason), Status::kPageTooLarge);
    limited.renderDpi = 1200;
    TestPage big;
    big.widthPt = big.heightPt = 7200;
    big.content = "0 g 0 0 10 10 re f";
    WritePdf(dir.Path("big.pdf"), {big});
    ASSERT_EQ(limited.Open(dir.Path("big.pdf"), reason), Status::kOk);
    EXPECT_EQ(limited.ReadPage(0, got, reason), Status::kPageTooLarge) << reason;
}

}  // namespace
