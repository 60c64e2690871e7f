// The variant syntax of the quality bench's command line: what each variant hands
// to the engine for a page, and the texts it refuses.
#include <gtest/gtest.h>

#include <string>

#include "detect/presets.h"
#include "page_run.h"

namespace quality {
namespace {

TEST(QualityVariant, VariantsBecomeTheOverridesOfAPage) {
    const ProfileOverrides ocr = *FindPreset("ocr");
    ProfileOverrides ocrAt200 = ocr;
    ocrAt200.emplace_back("PageDpi", "200");
    ProfileOverrides ocrThenKey = ocr;
    ocrThenKey.emplace_back("MaxGap", "20");
    struct Case {
        const char* text;
        const char* name;
        ProfileOverrides keys;  // for a page of 200 dpi
    };
    const Case cases[] = {
        {"default", "default", {}},
        {"ocr", "ocr", ocrAt200},
        {"gap:MaxGap=20, RLS = 0", "gap", {{"MaxGap", "20"}, {"RLS", "0"}}},
        {"MaxGap=20", "MaxGap=20", {{"MaxGap", "20"}}},
        {"mine:dpi,MaxGap=20", "mine", {{"MaxGap", "20"}, {"PageDpi", "200"}}},
        {"both:preset=ocr,MaxGap=20", "both", ocrThenKey},
        {"base:default", "base", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Variant v;
        std::string error;
        ASSERT_TRUE(ParseVariant(c.text, v, error)) << error;
        EXPECT_EQ(v.name, c.name);
        EXPECT_EQ(VariantKeys(v, 200), c.keys);
    }
}

TEST(QualityVariant, RefusesUnknownPresetsAndBareWords) {
    for (const char* text : {"x:preset=nosuch", "x:MaxGap", "x:=5", "junk"}) {
        SCOPED_TRACE(text);
        Variant v;
        std::string error;
        EXPECT_FALSE(ParseVariant(text, v, error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace quality
