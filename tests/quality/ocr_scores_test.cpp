// Tesseract's error rate as the bench measures it: the edit distance in
// characters, and the printed text of a drawn page read back from the sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corpus.h"
#include "fixtures/temp_files.h"
#include "ocr_scores.h"
#include "page_run.h"
#include "pixel_scores.h"

namespace quality {
namespace {

TEST(QualityOcr, EditDistanceCountsCharactersNotBytes) {
    struct Case {
        const char* a;
        const char* b;
        int64_t distance;
    };
    const Case cases[] = {
        {"", "", 0},
        {"Oakwood", "Oakwood", 0},
        {"Oakwood", "Nakwnnd", 3},
        {"555-0142", "445-0142", 2},
        {"Ugly", "Ligly", 2},
        {"", "abc", 3},
        {"cafe", "caf\xc3\xa9", 1},  // one accented letter of two bytes is one character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(EditDistance(c.a, c.b), c.distance);
        EXPECT_EQ(EditDistance(c.b, c.a), c.distance);
    }
}

// The printed text is real text: Tesseract reads the page erased with the masks
// almost without errors, each line from its own cut of the sheet. Skipped where
// tesseract is not installed.
TEST(QualityOcr, TesseractReadsThePrintedText) {
    if (!TesseractAvailable()) GTEST_SKIP() << "tesseract not installed";
    PageRecipe r;
    r.layout = Layout::kFields;
    r.dpi = 300;
    r.bits = 1;
    r.skewDegrees = 0.5;
    r.seed = 77;
    r.height300 = 900;
    const CorpusPage page = DrawPage(r);
    const CRasterImage binarized = BinarizedPage(RenderPage(page));
    ASSERT_TRUE(binarized.HasPixels());
    const CRasterImage ideal = EraseWithMasks(page, binarized);
    const fixtures::TempDir dir;
    std::vector<std::string> read;
    std::string error;
    ASSERT_TRUE(ReadPrintedLines(page, ideal, dir.Path("sheet.png"), false, read, error)) << error;
    ASSERT_EQ(read.size(), page.textLines.size());
    const OcrScore s = ScoreReading(page, read);
    ASSERT_GT(s.chars[0], 50);
    EXPECT_LT(static_cast<double>(s.errors[0]) / s.chars[0], 0.05);
}

}  // namespace
}  // namespace quality
