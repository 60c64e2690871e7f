// The way a host's page comes in: the 1-bit page LoadPageRows and DetectFrame make
// equals the plain road (a copy of the host's rows, colour to gray in place, the
// frame binarizer's plain loops) and is what detection then works on; the host's
// rows are only read.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "detect/frame_detector.h"
#include "engine/line_engine.h"
#include "fixtures/page_drawing.h"
#include "image/reference/reference_frame_binarizer.h"
#include "image/reference/reference_gray_converter.h"
#include "platform/profile.h"
#include "settings/profile_settings.h"

namespace {

std::vector<uint8_t> BytesOf(const CImageData& img) {
    return std::vector<uint8_t>(img.bits, img.bits + static_cast<size_t>(img.stride) * img.height);
}

// The plain road: copy, gray luminance with the per-pixel reference, frame
// binarizer with its plain loops.
std::vector<uint8_t> PlainPage(const CRasterImage& host) {
    CRasterImage page(host);
    if (page.bitCount == 24) {
        CRasterImage gray;
        EXPECT_EQ(reference::ConvertToGray(page, 0, gray), 1);
        page.TakePixelsFrom(gray);
    }
    if (page.bitCount == 1) return BytesOf(page);
    CRasterImage out;
    EXPECT_EQ(out.Create(page.width, page.height, 1, 300), 1);
    reference::FrameBinarizer binarizer;
    EXPECT_EQ(binarizer.Run(page.rows, out.rows, page.width, page.height), 1);
    return BytesOf(out);
}

// A colour page whose channels differ, so that the luminance weights matter.
CRasterImage Tinted(const CRasterImage& gray) {
    CRasterImage colour;
    EXPECT_EQ(colour.Create(gray.width, gray.height, 24, 300), 1);
    for (int32_t y = 0; y < gray.height; ++y)
        for (int32_t x = 0; x < gray.width; ++x) {
            const int32_t v = gray.rows[y][x];
            colour.rows[y][3 * x] = static_cast<uint8_t>(v);
            colour.rows[y][3 * x + 1] = static_cast<uint8_t>(v * 7 / 8);
            colour.rows[y][3 * x + 2] = static_cast<uint8_t>(255 - (255 - v) * 3 / 4);
        }
    return colour;
}

TEST(PageLoadingTest, EveryDepthGivesThePlainRoadsPageAndLeavesTheHostsRows) {
    fixtures::FormLayout layout = fixtures::SmallFormLayout();
    layout.width = 613;  // not a multiple of 8, 16 or 32
    layout.height = 431;
    layout.right = 580;
    layout.bottom = 400;
    const fixtures::Page drawn = fixtures::DrawForm(layout);
    const CRasterImage gray = fixtures::ToRaster(drawn, 8, 30, 225, 15, 3);
    const struct {
        const char* name;
        CRasterImage host;
    } cases[] = {
        {"bits1", fixtures::ToRaster(drawn, 1)},
        {"bits8", CRasterImage(gray)},
        {"bits24", Tinted(gray)},
    };
    CLineEngine engine;
    ASSERT_EQ(engine.LoadLineTemplate("/dev/null"), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CRasterImage& host = c.host;
        const std::vector<uint8_t> hostBefore = BytesOf(host);
        const std::vector<uint8_t> expected = PlainPage(host);

        CRasterImage page;
        ASSERT_EQ(CLineEngine::LoadPageRows(host.rows, host.width, host.height, host.bitCount, page), ResultCode::kOk);
        EXPECT_EQ(page.bitCount, 1);
        EXPECT_EQ(page.xResolution, 300);
        EXPECT_EQ(page.yResolution, 300);
        EXPECT_EQ(BytesOf(page), expected);

        ASSERT_EQ(engine.DetectFrame(host.rows, host.width, host.height, host.bitCount, 0, 0, host.width - 1,
                                     host.height - 1),
                  1);
        const CImageData& work = *engine.WorkingPage();
        ASSERT_TRUE(work.HasPixels());
        EXPECT_EQ(work.width, host.width);
        EXPECT_EQ(work.height, host.height);
        EXPECT_EQ(work.bitCount, 1);
        EXPECT_EQ(work.stride, (host.width + 31) / 32 * 4);
        // Detection works on the page it is given: the plain page through a
        // detector of its own ends the same, with the same lines.
        CRasterImage plain;
        ASSERT_EQ(plain.Create(host.width, host.height, 1, 300), 1);
        std::memcpy(plain.bits, expected.data(), expected.size());
        CFrameDetector detector;
        ASSERT_EQ(detector.Detect(plain, 0, 0, host.width - 1, host.height - 1), ResultCode::kOk);
        EXPECT_EQ(BytesOf(work), BytesOf(plain));
        EXPECT_GT(detector.horizontal.lineCount, 0);
        EXPECT_EQ(engine.Horizontal().count, detector.horizontal.lineCount);
        EXPECT_EQ(engine.Vertical().count, detector.vertical.lineCount);
        EXPECT_EQ(BytesOf(host), hostBefore) << "the host's rows are only read";
    }
}

TEST(PageLoadingTest, PagesTooLargeForTheirOwnDepthAreRefusedBeforeAnyRowIsRead) {
    // 800 million pixels: the 1-bit page (100 MB) would be within the image size
    // limit, the 24-bit page (2.4 GB) is not; the rows hold one byte each, so
    // reading any of them would be caught.
    const int32_t width = 200000000, height = 4;
    std::vector<uint8_t> row(1, 0);
    std::vector<uint8_t*> table(height, row.data());
    CRasterImage page;
    EXPECT_EQ(CLineEngine::LoadPageRows(table.data(), width, height, 24, page), ResultCode::kBadRows);
    EXPECT_FALSE(page.HasPixels());
}

// With the settings record given ahead and no key that needs the page as binarized,
// the page is binarized straight into the working image: the same detection and
// erasure as when the keys are read at detection, and bad rows change nothing.
TEST(PageLoadingTest, SettingsGivenAheadDetectAndEraseAsKeysReadAtDetection) {
    const CRasterImage page = fixtures::ToRaster(fixtures::DrawForm(fixtures::SmallFormLayout()), 8, 30, 225, 15, 3);
    const auto detectAndErase = [&](CLineEngine& engine, bool badRowsBetween) {
        std::vector<uint8_t> out(CImageData::StrideFor(page.width, 1) * static_cast<size_t>(page.height));
        std::vector<uint8_t*> rows;
        for (int32_t y = 0; y < page.height; ++y) rows.push_back(out.data() + CImageData::StrideFor(page.width, 1) * y);
        EXPECT_EQ(engine.LoadLineTemplate("/dev/null"), 1);
        EXPECT_EQ(engine.DetectFrame(page.rows, page.width, page.height, 8, 0, 0, page.width - 1, page.height - 1), 1);
        if (badRowsBetween) {
            std::vector<uint8_t*> broken(page.rows, page.rows + page.height);
            broken[7] = nullptr;
            EXPECT_EQ(engine.DetectFrame(broken.data(), page.width, page.height, 8, 0, 0, page.width - 1,
                                         page.height - 1),
                      0);
            EXPECT_TRUE(engine.FrameDetected());
        }
        double skew = 1.0;
        EXPECT_EQ(engine.EraseLine(rows.data(), 0, page.height, &skew), 1);
        EXPECT_GT(engine.Horizontal().count, 0);
        return std::make_pair(out, skew);
    };
    ProfileSource noFile;
    noFile.noFile = true;
    CLineEngine readAtDetection;
    readAtDetection.SetProfileSource(noFile);
    CLineEngine givenAhead;
    givenAhead.SetProfileSource(noFile);
    givenAhead.SetSettings(SettingsFromProfile(CProfileFile()));
    const auto want = detectAndErase(readAtDetection, false);
    EXPECT_TRUE(detectAndErase(givenAhead, false) == want);
    EXPECT_EQ(givenAhead.BinarizedPage(), nullptr);
    EXPECT_TRUE(detectAndErase(givenAhead, true) == want);
}

}  // namespace
