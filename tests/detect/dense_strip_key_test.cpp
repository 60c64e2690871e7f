// The page guard's profile key reaches both extractors; without it they run
// unguarded.
#include <gtest/gtest.h>

#include <string>

#include "detect/frame_detector.h"
#include "detect/presets.h"

namespace {

TEST(DenseStripKey, ProfileValueReachesBothExtractors) {
    const struct {
        const char* value;  // nullptr: the key is missing
        int32_t want;
    } cases[] = {{nullptr, 0}, {"100", 100}, {"0", 0}, {"-5", 0}, {"x", 0}};
    for (const auto& c : cases) {
        CFrameDetector det;
        det.profileSource.path = "/nonexistent/quillet-test.ini";
        if (c.value != nullptr) det.profileSource.overrides = {{"DenseStripRuns", c.value}};
        det.PrepareExtractors();
        EXPECT_EQ(det.horizontal.options.denseStripRuns, c.want) << (c.value ? c.value : "missing");
        EXPECT_EQ(det.vertical.options.denseStripRuns, c.want) << (c.value ? c.value : "missing");
    }
}

TEST(DenseStripKey, OcrPresetTurnsTheGuardOn) {
    CFrameDetector det;
    det.profileSource.path = "/nonexistent/quillet-test.ini";
    det.profileSource.overrides = *FindPreset("ocr");
    det.PrepareExtractors();
    EXPECT_EQ(det.horizontal.options.denseStripRuns, 100);
    EXPECT_EQ(det.vertical.options.denseStripRuns, 100);
    EXPECT_NE(FindProfileKey("densestripruns"), nullptr);
}

}  // namespace
