// Erasure on the real scans of the shared samples folder, when it is there:
// every page loses ink (its rules) and gains none.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "detect/frame_detector.h"
#include "image/image_codec.h"

namespace {

// Counts the black pixels of a 1-bit page. The leftmost pixel sits in the top bit of its byte, so
// x = 10 is read from byte 1 with a shift of 5.
int64_t BlackPixels(const CRasterImage& img) {
    int64_t n = 0;
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) n += (img.rows[y][x >> 3] >> (7 - (x & 7))) & 1;
    return n;
}

TEST(EraseSamples, ScansLoseTheirRulesAndGainNoInk) {
    const std::string dir = QUILLET_SAMPLES_DIR;
    struct stat st {};
    // A missing folder skips the test, while a listed file missing from an existing folder fails
    // it.
    if (stat(dir.c_str(), &st) != 0) GTEST_SKIP() << "no samples folder";
    const char* files[] = {"handprint-form-300dpi.png", "filled-form-color.png", "table-page-color.png",
                           "table-scan-150dpi.tif", "music-staff-scan.tif"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        CRasterImage img;
        CImageCodec codec;
        if (codec.Load(img, dir + "/" + name) == 0) {
            ADD_FAILURE() << "cannot load";
            continue;
        }
        // The depth is tested again after this step, so a color page can pass through both
        // conversions.
        if (img.bitCount == 24) (void)img.ConvertToGray(nullptr, 0);
        if (img.bitCount == 8) (void)img.Binarize(nullptr, 6);
        ASSERT_EQ(img.bitCount, 1);
        CFrameDetector d;
        ASSERT_EQ(d.Detect(img, 0, 0, img.width - 1, img.height - 1), kDetectDone);
        // Taken after Detect, so the comparison below shows what EraseLines alone did to img.
        const CRasterImage before = img;
        EXPECT_EQ(d.EraseLines(), 0);
        EXPECT_GT(d.erasedLines, 0);
        // Counts bytes that gained a black bit, not pixels: 0xF0 turning into 0xF1 adds 1, into
        // 0x70 adds 0.
        int64_t gained = 0;
        for (int32_t y = 0; y < img.height; ++y)
            for (int32_t k = 0; k < img.stride; ++k) gained += img.rows[y][k] & ~before.rows[y][k] ? 1 : 0;
        EXPECT_EQ(gained, 0);
        EXPECT_LT(BlackPixels(img), BlackPixels(before));
    }
}

}  // namespace
