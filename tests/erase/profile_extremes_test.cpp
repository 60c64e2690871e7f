// Every detection key at 0, 1, -1, the int32 limits and beyond, each also with
// trailing text: detection and erasure run without fault on a ruled page with
// text, and a value with trailing text acts as its leading number (number keys)
// or as off (switch keys, which are on only for exactly "1").
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "detect/frame_detector.h"
#include "fixtures/page_drawing.h"

namespace {

struct Result {
    ResultCode status;
    std::vector<FrameLine> lines;
    int32_t erased;
};

fixtures::Page RuledPageWithText() {
    fixtures::Page p(640, 460);
    for (int32_t k = 0; k < 4; ++k) fixtures::HLine(p, 20, 620, 30 + 130 * k, 1 + k);
    for (int32_t k = 0; k < 3; ++k) fixtures::VLine(p, 20 + 300 * k, 30, 420, 1 + k);
    for (int32_t r = 0; r < 3; ++r) fixtures::TextRow(p, 40, 100 + 130 * r, 14, 22, 5u + r);
    fixtures::Segment(p, 100, 10, 130, 200, 2, fixtures::kTextInk);
    return p;
}

Result DetectWith(const std::string& key, const std::string& value) {
    CRasterImage page = fixtures::ToRaster(RuledPageWithText(), 1);
    CFrameDetector det;
    det.profileSource.path = "/nonexistent/quillet-extremes.ini";
    det.profileSource.overrides = {{key, value}};
    Result r{det.Detect(page, 0, 0, page.width - 1, page.height - 1), {}, 0};
    if (r.status == kDetectDone) {
        (void)det.AllLines(r.lines);
        (void)det.EraseLines();
        r.erased = det.linesErased;
    }
    return r;
}

bool SameLines(const Result& a, const Result& b) {
    if (a.status != b.status || a.lines.size() != b.lines.size() || a.erased != b.erased) return false;
    for (size_t i = 0; i < a.lines.size(); ++i) {
        const FrameLine& x = a.lines[i];
        const FrameLine& y = b.lines[i];
        if (x.x1 != y.x1 || x.y1 != y.y1 || x.x2 != y.x2 || x.y2 != y.y2 || x.width != y.width) return false;
    }
    return true;
}

TEST(ProfileExtremes, EveryKeyAtEveryExtremeIsSafe) {
    // The page itself: its seven ruling lines are found, and erased, with the defaults.
    const Result defaults = DetectWith("MaxGap", "15");
    ASSERT_EQ(defaults.status, kDetectDone);
    EXPECT_GE(defaults.lines.size(), 7u);
    EXPECT_GE(defaults.erased, 1);
    const char* const numberKeys[] = {"ValleyGrayDepth", "MinHorLineLength", "MinVerLineLength", "MaxLineWidth",
                                      "MaxGap"};
    const char* const switchKeys[] = {"FilterSmallDSCC", "RLS", "HasSlantLine"};
    const char* const values[] = {"0", "1", "-1", "-2147483648", "2147483647", "-2147483647"};
    for (const char* key : numberKeys) {
        for (const char* v : values) {
            SCOPED_TRACE(std::string(key) + "=" + v);
            const Result plain = DetectWith(key, v);
            EXPECT_TRUE(plain.status == kDetectDone || plain.status == kDetectExtractionFailed);
            EXPECT_TRUE(SameLines(plain, DetectWith(key, std::string(v) + "px wide")));
        }
        // Beyond the int32 range the value saturates at the limit.
        SCOPED_TRACE(key);
        EXPECT_TRUE(SameLines(DetectWith(key, "99999999999"), DetectWith(key, "2147483647")));
        EXPECT_TRUE(SameLines(DetectWith(key, "-99999999999"), DetectWith(key, "-2147483648")));
    }
    for (const char* key : switchKeys) {
        const Result off = DetectWith(key, "0");
        for (const char* v : values) {
            SCOPED_TRACE(std::string(key) + "=" + v);
            const Result plain = DetectWith(key, v);
            EXPECT_EQ(plain.status, kDetectDone);
            if (std::string(v) != "1") {
                EXPECT_TRUE(SameLines(plain, off));
            }
            EXPECT_TRUE(SameLines(DetectWith(key, std::string(v) + "px"), off));
        }
    }
}

}  // namespace
