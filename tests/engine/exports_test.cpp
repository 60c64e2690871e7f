// The five exported functions driven as a host drives them: row tables with guard
// bytes after every stride, pages of 1, 8 and 24 bits, every engine state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/page_drawing.h"
#include "fixtures/temp_files.h"
#include "quillet/quillet.h"

namespace {

// Differs from the fills used for pages here (0, 0x3C, 0x5A, 200), so a fill or page byte written
// past a stride shows up as a changed guard. A stray write of 0xA5 itself would go unnoticed.
constexpr uint8_t kGuard = 0xA5;
constexpr int32_t kGuardBytes = 16;

// A host's page: one separately allocated buffer per row, each followed by guard bytes.
struct HostPage {
    // stride counts the bytes of one row without its guard bytes.
    int32_t width = 0, height = 0, bpp = 0, stride = 0;
    std::vector<std::vector<uint8_t>> buffers;
    // Points into the heap storage of buffers. Moving a HostPage keeps these pointers valid,
    // because the row vectors keep their storage, but a copy's table would still point at the rows
    // of the original.
    std::vector<uint8_t*> table;

    HostPage(int32_t w, int32_t h, int32_t bitsPerPixel, uint8_t fill) : width(w), height(h), bpp(bitsPerPixel) {
        // A 1-bit page 64 pixels wide has a stride of 8 bytes, so each row buffer is 24 bytes long
        // with its guard.
        stride = static_cast<int32_t>(CImageData::StrideFor(w, bitsPerPixel));
        buffers.assign(h, std::vector<uint8_t>(stride + kGuardBytes, kGuard));
        // Only the stride is filled; the 16 bytes after it keep kGuard from the assign above.
        for (auto& b : buffers) std::memset(b.data(), fill, stride);
        for (auto& b : buffers) table.push_back(b.data());
    }
    static HostPage From(const CRasterImage& img) {
        HostPage p(img.width, img.height, img.bitCount, 0);
        // Copies the raster's own stride, which must equal the one computed by the constructor: a
        // longer one would run into the guard bytes.
        for (int32_t y = 0; y < img.height; ++y) std::memcpy(p.table[y], img.rows[y], img.stride);
        return p;
    }
    bool GuardsIntact() const {
        for (const auto& b : buffers)
            for (int32_t i = stride; i < stride + kGuardBytes; ++i)
                if (b[i] != kGuard) return false;
        return true;
    }
    // The rectangle's corners are inclusive, so the last column and row are width - 1 and height -
    // 1.
    int32_t Detect() { return DetectFrame(table.data(), width, height, bpp, 0, 0, width - 1, height - 1); }
};

std::string TempFile(const std::string& name, const std::string& content) {
    const std::string path = fixtures::ProcessTempPrefix() + name;
    // The stream is a temporary, destroyed at the end of the statement, so the content is flushed
    // and the file closed before the path is handed out. A failed open is not reported here.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// A ruled form small enough for quick tests.
fixtures::Page SmallForm() { return fixtures::DrawForm(fixtures::SmallFormLayout()); }

class ExportsTest : public ::testing::Test {
protected:
    // The exports keep their detector between calls, so it is released after each test; otherwise
    // the next test would start with the page and templates of this one.
    void TearDown() override { FreeLineTemplate(); }
    std::string emptyStore = TempFile("empty.tpl", "");
};

TEST_F(ExportsTest, CallsWithoutADetectorFailAndTouchNothing) {
    FreeLineTemplate();
    HostPage page(64, 16, 1, 0x3C);
    // The three start values are markers: a failing call must leave its output arguments as they
    // were.
    double skew = 42.0;
    int32_t id = 7;
    double score = 3.0;
    EXPECT_EQ(page.Detect(), 0);
    EXPECT_EQ(EraseLine(page.table.data(), 0, page.height, &skew), 0);
    EXPECT_EQ(LineMatch(&id, &score), 0);
    EXPECT_EQ(skew, 42.0);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(score, 3.0);
    for (const auto& b : page.buffers) EXPECT_EQ(b[0], 0x3C);
    EXPECT_TRUE(page.GuardsIntact());
    FreeLineTemplate();  // twice in a row does nothing
    FreeLineTemplate();
}

TEST_F(ExportsTest, LoadingReportsWhetherTheFileOpened) {
    EXPECT_EQ(LoadLineTemplate(nullptr), 0);
    EXPECT_EQ(LoadLineTemplate((fixtures::ProcessTempPrefix() + "no-such-file.tpl").c_str()), 0);
    HostPage page(64, 16, 1, 0);
    double skew = 0.0;
    EXPECT_EQ(EraseLine(page.table.data(), 0, page.height, &skew), 0);
    // An empty file opens, so loading succeeds with no templates; matching then also succeeds and
    // reports id -1 with score 0.
    ASSERT_EQ(LoadLineTemplate(emptyStore.c_str()), 1);
    int32_t id = 5;
    double score = 9.0;
    EXPECT_EQ(LineMatch(&id, &score), 1);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(score, 0.0);
    // Before any detection nothing is handed back.
    EXPECT_EQ(EraseLine(page.table.data(), 0, page.height, &skew), 0);
}

TEST_F(ExportsTest, PathsLongerThan256CharactersLoad) {
    // File names are limited per component, so the length comes from nested folders.
    std::string rel;
    // Four folders of 90 letters and a slash give 4 * 91 = 364 characters, past 256 even before
    // the prefix and file name are added.
    for (int i = 0; i < 4; ++i) rel += std::string(90, static_cast<char>('a' + i)) + "/";
    // The folders must exist first, since opening an output stream creates the file but no
    // directories.
    ASSERT_EQ(std::system(("mkdir -p " + fixtures::ProcessTempPrefix() + rel).c_str()), 0);
    const std::string path = TempFile(rel + "store.tpl", "");
    ASSERT_GT(path.size(), 256u);
    EXPECT_EQ(LoadLineTemplate(path.c_str()), 1);
}

TEST_F(ExportsTest, BadPagesAreRefusedAndTheEarlierPageStays) {
    ASSERT_EQ(LoadLineTemplate(emptyStore.c_str()), 1);
    CRasterImage img = fixtures::ToRaster(SmallForm(), 1);
    HostPage good = HostPage::From(img);
    ASSERT_EQ(good.Detect(), 1);
    HostPage out(img.width, img.height, 1, 0);
    double firstSkew = 0.0;
    ASSERT_EQ(EraseLine(out.table.data(), 0, out.height, &firstSkew), 1);

    HostPage small(40, 10, 8, 200);
    // Copies the pointers only, so the null entry does not disturb small.table, which the other
    // cases use. The null sits at row 5, where a check of the first entry alone would miss it.
    std::vector<uint8_t*> withNull = small.table;
    withNull[5] = nullptr;
    struct Case {
        const char* name;
        uint8_t** rows;
        int32_t width, height, bpp;
    } cases[] = {
        {"null table", nullptr, 40, 10, 8},
        {"zero width", small.table.data(), 0, 10, 8},
        {"negative height", small.table.data(), 40, -1, 8},
        {"16 bits per pixel", small.table.data(), 40, 10, 16},
        {"null row entry", withNull.data(), 40, 10, 8},
        {"size that overflows", small.table.data(), 0x7FFFFFF0, 10, 24},
    };
    // Each case changes one thing about an otherwise valid 40 x 10 page. The buffers hold just 40
    // pixels a row, so the oversized width has to be refused before any row is read at that width.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetectFrame(c.rows, c.width, c.height, c.bpp, 0, 0, 5, 5), 0);
        // The earlier detection still stands.
        double skew = 99.0;
        EXPECT_EQ(EraseLine(out.table.data(), 0, out.height, &skew), 1);
        EXPECT_EQ(skew, firstSkew);
    }
    // A rectangle one row high fails in the detector; the earlier skew is kept.
    EXPECT_EQ(DetectFrame(good.table.data(), good.width, good.height, 1, 0, 10, good.width - 1, 10), 0);
    double skew = 99.0;
    EXPECT_EQ(EraseLine(out.table.data(), 0, out.height, &skew), 1);
    EXPECT_EQ(skew, firstSkew);
}

struct DepthCase {
    const char* name;
    int32_t bpp;
};

// Deriving from ExportsTest brings its empty store and its TearDown, so each depth starts without
// a detector.
class ExportsDepthTest : public ExportsTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(ExportsDepthTest, FindsAndErasesTheFrameOfEveryDepth) {
    ASSERT_EQ(LoadLineTemplate(emptyStore.c_str()), 1);
    const fixtures::Page drawn = SmallForm();
    CRasterImage img = fixtures::ToRaster(drawn, GetParam().bpp, 20, 235, 8);
    HostPage page = HostPage::From(img);
    ASSERT_EQ(page.Detect(), 1);

    // The host gets a 1-bit page; rows past rowCount and bytes past the stride stay.
    HostPage out(img.width, img.height + 3, 1, 0x5A);
    double skew = 99.0;
    // The row count is three more than the page has, which is what lets the loop below check that
    // the surplus rows are left alone.
    ASSERT_EQ(EraseLine(out.table.data(), 12345, out.height, &skew), 1);
    EXPECT_TRUE(out.GuardsIntact());
    EXPECT_NEAR(skew, 0.0, 0.002);
    for (int32_t y = img.height; y < out.height; ++y) EXPECT_EQ(out.buffers[y][0], 0x5A);

    int64_t lineInk = 0, lineKept = 0, textInk = 0, textKept = 0;
    for (int32_t y = 0; y < drawn.height; ++y) {
        for (int32_t x = 0; x < drawn.width; ++x) {
            const uint8_t l = drawn.At(x, y);
            // The leftmost pixel is the highest bit and a set bit is black: x = 10 is in byte 1,
            // shifted right by 7 - 2 = 5.
            const bool black = (out.table[y][x >> 3] >> (7 - (x & 7))) & 1;
            if (l == fixtures::kLineInk) { ++lineInk; lineKept += black; }
            if (l == fixtures::kTextInk) { ++textInk; textKept += black; }
        }
    }
    // If the drawing held no line ink the quotient would be NaN and the comparison would fail, so
    // an empty form cannot pass.
    EXPECT_LT(static_cast<double>(lineKept) / lineInk, 0.1) << "most ruling-line ink is erased";
    EXPECT_GT(static_cast<double>(textKept) / textInk, 0.9) << "the text survives";

    // A second page on the same detector comes back binarized, lines in place.
    ASSERT_EQ(page.Detect(), 1);
    HostPage again(img.width, img.height, 1, 0);
    ASSERT_EQ(EraseLine(again.table.data(), 0, again.height, &skew), 1);
    int64_t kept = 0;
    for (int32_t y = 0; y < drawn.height; ++y)
        for (int32_t x = 0; x < drawn.width; ++x)
            if (drawn.At(x, y) == fixtures::kLineInk) kept += (again.table[y][x >> 3] >> (7 - (x & 7))) & 1;
    // lineInk is still the count from the first pass, valid here because both passes compare
    // against the same drawing.
    EXPECT_GT(static_cast<double>(kept) / lineInk, 0.95);
}

TEST_F(ExportsTest, RowCountsOfZeroOrLessCopyNoRowButErase) {
    ASSERT_EQ(LoadLineTemplate(emptyStore.c_str()), 1);
    CRasterImage img = fixtures::ToRaster(SmallForm(), 1);
    HostPage page = HostPage::From(img);
    ASSERT_EQ(page.Detect(), 1);
    HostPage out(img.width, img.height, 1, 0x5A);
    double skew = 99.0;
    EXPECT_EQ(EraseLine(out.table.data(), 0, out.height, nullptr), 0) << "no place for the skew";
    EXPECT_EQ(EraseLine(nullptr, 0, 5, &skew), 0) << "rows to copy but no row table";
    EXPECT_EQ(skew, 99.0);
    // With no rows to copy a null table is accepted. This is the first call to succeed after the
    // detection, so it does the erasing, and the changed skew shows that it ran.
    EXPECT_EQ(EraseLine(nullptr, 0, 0, &skew), 1);
    EXPECT_NE(skew, 99.0);
    skew = 99.0;
    EXPECT_EQ(EraseLine(out.table.data(), 0, -5, &skew), 1);
    EXPECT_NE(skew, 99.0);
    for (const auto& b : out.buffers) EXPECT_EQ(b[0], 0x5A);
    // The erasure happened on the first call: the page now comes back without its lines.
    ASSERT_EQ(EraseLine(out.table.data(), 0, out.height, &skew), 1);
    int64_t lineInk = 0, kept = 0;
    const fixtures::Page drawn = SmallForm();
    for (int32_t y = 0; y < drawn.height; ++y)
        for (int32_t x = 0; x < drawn.width; ++x)
            if (drawn.At(x, y) == fixtures::kLineInk) {
                ++lineInk;
                kept += (out.table[y][x >> 3] >> (7 - (x & 7))) & 1;
            }
    EXPECT_LT(static_cast<double>(kept) / lineInk, 0.1);
}

// The name of each case becomes the suffix of its test, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Depths, ExportsDepthTest,
                         ::testing::Values(DepthCase{"bits1", 1}, DepthCase{"bits8", 8}, DepthCase{"bits24", 24}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportsTest, SkewOfATurnedPageHasItsSign) {
    ASSERT_EQ(LoadLineTemplate(emptyStore.c_str()), 1);
    for (double degrees : {1.0, -1.0}) {
        SCOPED_TRACE(degrees);
        const double angle = degrees * 3.1415926535 / 180.0;
        CRasterImage img = fixtures::ToRaster(fixtures::Rotate(SmallForm(), angle), 1);
        HostPage page = HostPage::From(img);
        ASSERT_EQ(page.Detect(), 1);
        HostPage out(img.width, img.height, 1, 0);
        double skew = 0.0;
        ASSERT_EQ(EraseLine(out.table.data(), 0, out.height, &skew), 1);
        // The skew is in radians: one degree is about 0.01745, and a result with the wrong sign
        // would be off by about 0.035, far beyond the tolerance of 0.002.
        EXPECT_NEAR(skew, angle, 0.002);
    }
}

}  // namespace
