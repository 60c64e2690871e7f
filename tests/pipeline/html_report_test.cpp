// The batch report: thumbnails made by the workers, their PNG files, the page
// records, and a report that stays readable when the run stops early.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "batch_fixture.h"
#include "image/image_codec.h"
#include "pipeline/report_record.h"
#include "pipeline/thumbnail.h"
#include "pipeline/thumbnail_png.h"
#include "quillet/batch.hpp"
#include "quillet/batch_report.hpp"

namespace {

namespace fs = std::filesystem;
using quillet::PageImage;
using quillet::PageReport;
using quillet::Status;

// Pixels of a 24-bit picture that are pure red or pure blue, as the overlay draws them.
int32_t CountColour(const PageImage& p, uint8_t r, uint8_t g, uint8_t b) {
    int32_t n = 0;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const uint8_t* q = p.Row(y) + 3 * x;
            n += q[0] == b && q[1] == g && q[2] == r;
        }
    return n;
}

TEST(ThumbnailTest, SizeKeepsTheAspectWithinWidthAndFourTimesIt) {
    struct Case {
        int32_t w, h, max, tw, th;
    } cases[] = {
        {2480, 3508, 200, 200, 283},  // A4 portrait
        {3508, 2480, 200, 200, 141},  // landscape
        {120, 80, 200, 120, 80},      // never enlarged
        {100, 100000, 200, 1, 800},   // a strip: held to four widths high
        {100000, 1, 200, 200, 1},     // at least one pixel
        {0, 0, 200, 1, 1},
    };
    for (const Case& c : cases) {
        int32_t tw = 0, th = 0;
        quillet::ThumbnailSize(c.w, c.h, c.max, tw, th);
        EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
    }
}

TEST(ThumbnailTest, ShrinksByTheShareOfBlackInEachBox) {
    // 400 x 300, 1 bit: the left half black, one thin row of black on the right.
    PageImage page;
    ASSERT_TRUE(page.Allocate(401, 300, 1, 300));
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 401; ++x)
            if (x < 200 || (y == 150 && x >= 300)) page.Row(y)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    PageImage small;
    ASSERT_TRUE(quillet::ShrinkToGray(page, 100, 75, 0, small));
    EXPECT_EQ(small.bitsPerPixel, 8);
    EXPECT_EQ(small.Row(10)[10], 0);     // all black
    EXPECT_EQ(small.Row(10)[90], 255);   // all white
    // A box of 4 x 4 with one black row: a quarter black shows as full ink.
    const int32_t thin = small.Row(37)[90];
    EXPECT_LT(thin, 128);
    for (int32_t y = 0; y < 75; ++y)
        for (int32_t x = 0; x < 100; ++x) EXPECT_EQ(small.Row(y)[x] % 17, 0);
    // Not 1 bit, no size, or larger than the page: no picture.
    PageImage gray;
    ASSERT_TRUE(gray.Allocate(40, 30, 8, 300));
    EXPECT_FALSE(quillet::ShrinkToGray(gray, 10, 10, 0, small));
    EXPECT_FALSE(quillet::ShrinkToGray(page, 0, 10, 0, small));
    EXPECT_FALSE(quillet::ShrinkToGray(page, 500, 10, 0, small));
}

// In the batch suite, so that the thread-sanitizer run sees the workers make them.
TEST(BatchTest, ReportsCarryThumbnailsOnlyWhenAskedAndResultsStayTheSame) {
    pipeline_test::BatchFolder folder;
    std::vector<quillet::BatchFile> files;
    for (const std::string& in : folder.inputs) files.push_back({in, "", ""});
    const auto run = [&](int32_t width) {
        quillet::BatchOptions options;
        options.jobs = 2;
        options.thumbnailWidth = width;
        std::vector<PageReport> reports;
        quillet::RunBatch(files, options, [&](const PageReport& r) { reports.push_back(r); });
        return reports;
    };
    const std::vector<PageReport> plain = run(0), thumbs = run(120);
    ASSERT_EQ(plain.size(), thumbs.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(plain[i].file + " page " + std::to_string(plain[i].page));
        EXPECT_TRUE(plain[i].thumbBefore.Empty());
        EXPECT_TRUE(plain[i].thumbAfter.Empty());
        EXPECT_EQ(plain[i].result.status, thumbs[i].result.status);
        EXPECT_EQ(plain[i].result.erased, thumbs[i].result.erased);
        EXPECT_EQ(plain[i].result.skew, thumbs[i].result.skew);
        EXPECT_TRUE(thumbs[i].result.binarized.Empty());  // the big pages are not kept
        EXPECT_TRUE(thumbs[i].result.cleaned.Empty());
        if (thumbs[i].result.status != Status::kOk) {
            EXPECT_TRUE(thumbs[i].thumbBefore.Empty());
            continue;
        }
        const PageImage& before = thumbs[i].thumbBefore;
        const PageImage& after = thumbs[i].thumbAfter;
        EXPECT_EQ(before.width, 120);
        EXPECT_EQ(before.bitsPerPixel, 24);
        EXPECT_EQ(after.width, 120);
        EXPECT_EQ(after.bitsPerPixel, 8);
        EXPECT_EQ(after.height, before.height);
        // Horizontal lines red, vertical lines blue.
        EXPECT_GT(CountColour(before, 230, 0, 0), 20);
        EXPECT_GT(CountColour(before, 0, 60, 230), 20);
    }
}

// The PNG of a picture, read back by the codec.
struct PngCase {
    const char* name;
    int32_t colours;   // distinct colours drawn
    int32_t bitDepth;  // of the PNG
    int32_t colourType;
};

TEST(ThumbnailPngTest, FewColoursGetAPaletteAndEveryPixelComesBack) {
    const PngCase cases[] = {
        {"2 colours", 2, 1, 3},
        {"4 colours", 4, 2, 3},
        {"13 colours", 13, 4, 3},
        {"200 colours", 200, 8, 3},
        {"1000 colours", 1000, 8, 2},
    };
    fixtures::TempDir dir;
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        PageImage p;
        ASSERT_TRUE(p.Allocate(50, 40, 24, 0));
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 50; ++x) {
                const int32_t k = (y * 50 + x) % c.colours;
                uint8_t* q = p.Row(y) + 3 * x;
                q[0] = static_cast<uint8_t>(k);
                q[1] = static_cast<uint8_t>(k >> 8);
                q[2] = static_cast<uint8_t>(255 - k);
            }
        std::vector<uint8_t> png;
        std::string reason;
        ASSERT_TRUE(quillet::EncodeThumbnailPng(p, png, reason)) << reason;
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(png[24], c.bitDepth);
        EXPECT_EQ(png[25], c.colourType);
        const std::string path = dir.Write("t.png", std::string(png.begin(), png.end()));
        CImageCodec codec;
        CRasterImage back;
        ASSERT_EQ(codec.Load(back, path), 1);
        ASSERT_EQ(back.bitCount, 24);
        for (int32_t y = 0; y < 40; ++y)
            ASSERT_EQ(std::memcmp(back.rows[y], p.Row(y), 150), 0) << "row " << y;
    }
    PageImage empty;
    std::vector<uint8_t> png;
    std::string reason;
    EXPECT_FALSE(quillet::EncodeThumbnailPng(empty, png, reason));
    EXPECT_FALSE(reason.empty());
}

TEST(ReportRecordTest, StringsAreValidJsonWhateverTheBytes) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain/name.tif", "\"plain/name.tif\""},
        {"quote\" back\\ tab\t nl\n", "\"quote\\\" back\\\\ tab\\u0009 nl\\u000a\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x84", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x84\""},
        {"bad \xff end", "\"bad \\ufffd end\""},
        {"overlong \xc0\xaf", "\"overlong \\ufffd\\ufffd\""},
        {"surrogate \xed\xa0\x80", "\"surrogate \\ufffd\\ufffd\\ufffd\""},
        {"cut \xe2\x82", "\"cut \\ufffd\\ufffd\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quillet::JsonString(c.in), c.out);
        EXPECT_TRUE(nlohmann::json::accept(quillet::JsonString(c.in))) << c.out;
    }
}

TEST(ReportRecordTest, LinksAreRelativeToTheReportAndEncoded) {
    EXPECT_EQ(quillet::RelativeLink("/r/report", "/r/out/a b#1?.tif"), "../out/a%20b%231%3F.tif");
    EXPECT_EQ(quillet::RelativeLink("/r/report/", "/r/report/overlays/x.png"), "overlays/x.png");
    EXPECT_EQ(quillet::RelativeLink("/r/report", "/r/report/../out/%.tif"), "../out/%25.tif");
    EXPECT_EQ(quillet::RelativeLink("/r/report", ""), "");
}

TEST(ReportRecordTest, RecordHoldsTheFiguresOfAProcessedPageOnly) {
    PageReport ok;
    ok.file = "in/\"a\".png";
    ok.page = 2;
    ok.pageCount = 3;
    ok.output = "out/a.tif";
    ok.result.width = 2480;
    ok.result.height = 3508;
    ok.result.dpi = 300;
    ok.result.horizontal.resize(4);
    ok.result.vertical.resize(2);
    ok.result.erased = 5;
    ok.result.skew = -0.0125;
    ok.result.times.detectMs = 12.34;
    ok.result.ranking = {{7, 0.8765, 0}};
    quillet::RecordPictures pictures;
    pictures.beforeWidth = 200;
    pictures.beforeHeight = 283;
    pictures.outputLink = "../out/a.tif";
    const nlohmann::json j = nlohmann::json::parse(quillet::PageRecord(9, ok, pictures));
    EXPECT_EQ(j["n"], 9);
    EXPECT_EQ(j["f"], "in/\"a\".png");
    EXPECT_EQ(j["g"], "ok");
    EXPECT_EQ(j["h"], 4);
    EXPECT_EQ(j["v"], 2);
    EXPECT_EQ(j["e"], 5);
    EXPECT_DOUBLE_EQ(j["sk"].get<double>(), -0.0125);
    EXPECT_DOUBLE_EQ(j["ms"].get<double>(), 12.3);
    EXPECT_EQ(j["id"], 7);
    EXPECT_DOUBLE_EQ(j["sc"].get<double>(), 0.8765);
    EXPECT_EQ(j["tb"], nlohmann::json::array({200, 283}));
    EXPECT_FALSE(j.contains("ta"));
    EXPECT_EQ(j["o"], "../out/a.tif");

    PageReport failed;
    failed.file = "junk.png";
    failed.result.status = Status::kFileError;
    failed.result.reason = "cannot read 'junk.png': not an image file";
    const nlohmann::json f = nlohmann::json::parse(quillet::PageRecord(10, failed, {}));
    EXPECT_EQ(f["g"], "failed");
    EXPECT_EQ(f["s"], "file error");
    EXPECT_EQ(f["r"], failed.result.reason);
    EXPECT_FALSE(f.contains("h"));
    EXPECT_FALSE(f.contains("tb"));

    PageReport nothing;
    nothing.result.status = Status::kNoMatch;
    EXPECT_STREQ(quillet::StatusGroup(nothing), "nothing");
    nothing.skipped = true;
    EXPECT_STREQ(quillet::StatusGroup(nothing), "skipped");
}

// The JSON array of a data file "QR.pages(k,[...]);".
nlohmann::json ChunkRecords(const std::string& path) {
    const std::string text = pipeline_test::ReadAll(path);
    const size_t open = text.find('['), close = text.rfind(']');
    if (open == std::string::npos || close == std::string::npos) return nlohmann::json();
    return nlohmann::json::parse(text.substr(open, close - open + 1));
}

// The object of "QR.summary({...});".
nlohmann::json Summary(const std::string& dir) {
    const std::string text = pipeline_test::ReadAll(dir + "/data/summary.js");
    const size_t open = text.find('{'), close = text.rfind('}');
    if (open == std::string::npos || close == std::string::npos) return nlohmann::json();
    return nlohmann::json::parse(text.substr(open, close - open + 1));
}

PageReport PageWithThumbnails(int32_t i) {
    PageReport rep;
    rep.file = "page-" + std::to_string(i) + ".png";
    rep.page = 1;
    rep.pageCount = 1;
    rep.result.width = 100;
    rep.result.height = 140;
    (void)rep.thumbBefore.Allocate(20, 28, 24, 0);
    (void)rep.thumbAfter.Allocate(20, 28, 8, 0);
    return rep;
}

TEST(HtmlReportTest, ARunThatStopsEarlyLeavesTheFullChunksAndTheirThumbnails) {
    fixtures::TempDir dir;
    const std::string out = dir.Path("nested/report");
    {
        quillet::HtmlReport report;
        report.flushSeconds = 1e9;  // only full chunks are written
        std::string reason;
        ASSERT_EQ(report.Open(out, reason), Status::kOk) << reason;
        EXPECT_TRUE(fs::exists(out + "/index.html"));
        EXPECT_EQ(Summary(out)["chunks"], 0);
        for (int32_t i = 1; i <= 150; ++i) ASSERT_EQ(report.Add(PageWithThumbnails(i), reason), Status::kOk) << reason;
        // The run ends here without Finish.
    }
    const nlohmann::json s = Summary(out);
    EXPECT_EQ(s["complete"], false);
    EXPECT_EQ(s["chunks"], 1);
    EXPECT_EQ(s["pages"], 100);
    const nlohmann::json first = ChunkRecords(out + "/data/pages-00001.js");
    ASSERT_EQ(first.size(), 100u);
    EXPECT_EQ(first[0]["n"], 1);
    EXPECT_EQ(first[99]["f"], "page-100.png");
    EXPECT_FALSE(fs::exists(out + "/data/pages-00002.js"));
    for (const char* name : {"000001-b.png", "000001-a.png", "000150-b.png", "000150-a.png"})
        EXPECT_TRUE(fs::exists(out + "/thumbs/" + name)) << name;
}

TEST(HtmlReportTest, FinishWritesTheLastChunkAndMarksTheReportComplete) {
    fixtures::TempDir dir;
    const std::string out = dir.Path("report");
    quillet::HtmlReport report;
    report.flushSeconds = 0.0;  // records written after every page
    std::string reason;
    ASSERT_EQ(report.Open(out, reason), Status::kOk) << reason;
    for (int32_t i = 1; i <= 3; ++i) ASSERT_EQ(report.Add(PageWithThumbnails(i), reason), Status::kOk);
    EXPECT_EQ(Summary(out)["pages"], 3);
    EXPECT_EQ(ChunkRecords(out + "/data/pages-00001.js").size(), 3u);
    quillet::BatchSummary summary;
    summary.seconds = 2.5;
    ASSERT_EQ(report.Finish(summary, reason), Status::kOk) << reason;
    const nlohmann::json s = Summary(out);
    EXPECT_EQ(s["complete"], true);
    EXPECT_EQ(s["chunks"], 1);
    EXPECT_DOUBLE_EQ(s["seconds"].get<double>(), 2.5);
    // Nothing is left behind but the report's own files.
    for (const auto& e : fs::recursive_directory_iterator(out))
        EXPECT_EQ(e.path().filename().string().rfind(".quillet-", 0), std::string::npos) << e.path();
}

TEST(HtmlReportTest, ABusyPageStaysWithinTheBudgetOfAPage) {
    // Thumbnails of pure noise in every gray level the thumbnails use, red and blue lines over the before one.
    PageReport rep = PageWithThumbnails(1);
    ASSERT_TRUE(rep.thumbBefore.Allocate(200, 283, 24, 0));
    ASSERT_TRUE(rep.thumbAfter.Allocate(200, 283, 8, 0));
    uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 15u; };
    for (int32_t y = 0; y < 283; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            rep.thumbAfter.Row(y)[x] = static_cast<uint8_t>(17 * next());
            uint8_t* q = rep.thumbBefore.Row(y) + 3 * x;
            q[0] = q[1] = q[2] = static_cast<uint8_t>(85 + 17 * (next() % 11));
            if (y % 40 == 0) q[0] = 0, q[1] = 0, q[2] = 230;
        }
    fixtures::TempDir dir;
    quillet::HtmlReport report;
    std::string reason;
    ASSERT_EQ(report.Open(dir.Path("r"), reason), Status::kOk) << reason;
    ASSERT_EQ(report.Add(rep, reason), Status::kOk) << reason;
    ASSERT_EQ(report.Finish({}, reason), Status::kOk) << reason;
    const auto before = fs::file_size(dir.Path("r/thumbs/000001-b.png"));
    const auto after = fs::file_size(dir.Path("r/thumbs/000001-a.png"));
    EXPECT_LE(before + after + fs::file_size(dir.Path("r/data/pages-00001.js")), 40u * 1024u);
    // The before picture keeps its lines in four colours.
    CImageCodec codec;
    CRasterImage back;
    ASSERT_EQ(codec.Load(back, dir.Path("r/thumbs/000001-b.png")), 1);
    ASSERT_EQ(back.bitCount, 24);
    EXPECT_EQ(back.rows[40][2], 230);
    EXPECT_EQ(back.rows[40][0], 0);
    EXPECT_TRUE(back.rows[41][0] == 85 || back.rows[41][0] == 255);
}

TEST(HtmlReportTest, AReportThatCannotBeWrittenSaysWhere) {
    fixtures::TempDir dir;
    const std::string file = dir.Write("plain-file", "x");
    quillet::HtmlReport report;
    std::string reason;
    EXPECT_EQ(report.Open(file + "/report", reason), Status::kFileError);
    EXPECT_NE(reason.find("plain-file"), std::string::npos) << reason;
}

}  // namespace
