// The word-wise reading and scans of stroke repair against their cell-by-cell
// references: the same cells from any window, partly off the page or not, and
// the same repaired page from any erasure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "detect/frame_detector.h"
#include "detect/presets.h"
#include "erase/erase_geometry.h"
#include "erase/reference/reference_stroke_repair.h"
#include "erase/stroke_cells.h"
#include "erase/stroke_repair.h"
#include "fixtures/lcg.h"
#include "fixtures/page_drawing.h"

namespace {

using fixtures::Lcg;
using fixtures::Page;

bool SamePixels(const CRasterImage& a, const CRasterImage& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x)
            if (fixtures::BlackAt(a, x, y) != fixtures::BlackAt(b, x, y)) return false;
    return true;
}

// A window of `count` scan lines from t0 whose base wanders by a cell now and
// then, as along a slanted line, from `base0` on.
BandWindow WanderingWindow(Lcg& rng, int32_t horizontal, int32_t t0, int32_t count, int32_t span, int32_t base0) {
    BandWindow w;
    w.horizontal = horizontal;
    w.t0 = t0;
    w.count = count;
    w.span = span;
    w.base.resize(static_cast<size_t>(count));
    w.before.resize(static_cast<size_t>(count) * static_cast<size_t>(span));
    int32_t base = base0;
    for (int32_t i = 0; i < count; ++i) {
        if (rng.Chance(0.15)) base += rng.Range(-1, 1);
        w.base[static_cast<size_t>(i)] = base;
    }
    return w;
}

TEST(StrokeCells, WordReaderMatchesTheCellReader) {
    // Page sizes off the byte grid; windows inside, across the page's edges, and
    // beyond its ends along and across.
    struct Case {
        const char* name;
        int32_t horizontal;
        int32_t t0;      // first scan line
        int32_t count;   // scan lines
        int32_t span;
        int32_t base0;   // first cell across
    };
    const Case cases[] = {
        {"RowsInside", 1, 13, 150, 17, 40},
        {"RowsOverTheTop", 1, 0, 203, 25, -12},
        {"RowsOverTheBottom", 1, 5, 190, 33, 140},
        {"RowsPastBothEnds", 1, -20, 250, 21, 60},
        {"RowsWide", 1, 3, 64, 101, 20},
        {"ColumnsInside", 0, 9, 120, 17, 50},
        {"ColumnsOverTheLeft", 0, 0, 157, 23, -9},
        {"ColumnsOverTheRight", 0, 30, 100, 29, 185},
        {"ColumnsPastBothEnds", 0, -7, 180, 19, 90},
        {"ColumnsWide", 0, 2, 40, 97, 30},
        {"OffThePage", 1, 300, 20, 17, 10},
    };
    const CRasterImage img = fixtures::ToRaster(fixtures::DrawNoise(203, 157, 400, 11), 1);
    Lcg rng(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t trial = 0; trial < 20; ++trial) {
            const BandWindow w = WanderingWindow(rng, c.horizontal, c.t0, c.count, c.span, c.base0);
            std::vector<uint8_t> plain(w.before.size(), 7);
            std::vector<uint8_t> words(w.before.size(), 9);
            reference::ReadBandCells(img, w, plain.data());
            ReadBandCells(img, w, words.data());
            ASSERT_EQ(words, plain) << "trial " << trial;
        }
    }
}

// A detector that has found the lines of `page` with the ocr preset's keys.
struct Found {
    explicit Found(const Page& page) : img(fixtures::ToRaster(page, 1)) {}
    CRasterImage img;
    CFrameDetector detector;
};

void Detect(Found& f) {
    f.detector.profileSource.path = "/nonexistent/quillet-profile.ini";
    const ProfileOverrides* ocr = FindPreset("ocr");
    ASSERT_NE(ocr, nullptr);
    f.detector.profileSource.overrides = *ocr;
    ASSERT_EQ(f.detector.Detect(f.img, 0, 0, f.img.width - 1, f.img.height - 1), kDetectDone);
    ASSERT_GT(f.detector.horizontal.lineCount + f.detector.vertical.lineCount, 0);
}

// Forms slanted both ways, with text and strokes over the rules, and a page of
// noise over a form.
std::vector<std::pair<std::string, Page>> RepairPages() {
    std::vector<std::pair<std::string, Page>> pages;
    fixtures::FormLayout layout = fixtures::SmallFormLayout();
    const Page form = fixtures::DrawForm(layout);
    pages.emplace_back("Form", form);
    pages.emplace_back("FormTurnedLeft", fixtures::Rotate(form, 0.012));
    pages.emplace_back("FormTurnedRight", fixtures::Rotate(form, -0.02));
    layout.seed = 19;
    Page noisy = fixtures::DrawForm(layout);
    const Page noise = fixtures::DrawNoise(noisy.width, noisy.height, 30, 3);
    for (size_t i = 0; i < noisy.label.size(); ++i)
        if (noise.label[i] != fixtures::kWhite && noisy.label[i] == fixtures::kWhite) noisy.label[i] = fixtures::kTextInk;
    pages.emplace_back("FormUnderNoise", fixtures::Rotate(noisy, 0.006));
    return pages;
}

TEST(StrokeCells, WordScansRepairAsTheCellScans) {
    for (const auto& [name, page] : RepairPages()) {
        SCOPED_TRACE(name);
        Found f(page);
        Detect(f);
        CRasterImage plain = f.img;
        CRasterImage words = f.img;
        CRasterImage erasedOnly = f.img;
        int32_t lines = 0;
        for (int32_t dir = 0; dir < 2; ++dir) {
            const CDirLine& ex = dir == 0 ? f.detector.horizontal : f.detector.vertical;
            const int32_t offset = dir == 0 ? 0 : f.detector.horizontal.lineCount;
            for (int32_t i = 0; i < ex.lineCount; ++i) {
                const FrameLine& l = ex.lines[static_cast<size_t>(i)];
                const LinePiece piece{offset + i, {l.x1, l.y1}, {l.x2, l.y2}};
                EXPECT_EQ(reference::EraseLinePieceKeepingStrokes(ex, plain, piece, i), 0);
                EXPECT_EQ(EraseLinePieceKeepingStrokes(ex, words, piece, i), 0);
                (void)EraseLinePiece(ex, erasedOnly, piece, i, 1);
                ASSERT_TRUE(SamePixels(words, plain)) << "line " << offset + i;
                ++lines;
            }
        }
        EXPECT_GT(lines, 10);
        // The repair did work on these pages: the pages differ from plain erasure.
        EXPECT_FALSE(SamePixels(words, erasedOnly));
    }
}

TEST(StrokeCells, WordScansMatchAfterAnyClearing) {
    // Erasure stands in for runs cleared at random across and along the window,
    // so that bands, restorations and arrivals come in every shape.
    Lcg rng(23);
    for (const auto& [name, page] : RepairPages()) {
        SCOPED_TRACE(name);
        Found f(page);
        Detect(f);
        for (int32_t dir = 0; dir < 2; ++dir) {
            const CDirLine& ex = dir == 0 ? f.detector.horizontal : f.detector.vertical;
            for (int32_t i = 0; i < ex.lineCount; ++i) {
                const FrameLine& l = ex.lines[static_cast<size_t>(i)];
                const int32_t from = dir == 0 ? l.x1 - 10 : l.y1 - 10;
                const int32_t to = dir == 0 ? l.x2 + 10 : l.y2 + 10;
                BandWindow plainWindow;
                BandWindow window;
                ASSERT_TRUE(reference::SnapshotBand(ex, f.img, i, from, to, plainWindow));
                ASSERT_TRUE(SnapshotBand(ex, f.img, i, from, to, window));
                ASSERT_EQ(window.before, plainWindow.before);
                CRasterImage cleared = f.img;
                for (int32_t s = 0; s < window.count; ++s) {
                    if (!rng.Chance(0.7)) continue;
                    const int32_t k0 = rng.Range(0, window.span - 1);
                    const int32_t k1 = std::min(window.span - 1, k0 + rng.Range(0, 8));
                    for (int32_t k = k0; k <= k1; ++k) {
                        const int32_t t = window.t0 + s;
                        const int32_t c = window.base[static_cast<size_t>(s)] + k;
                        const int32_t x = dir == 0 ? t : c;
                        const int32_t y = dir == 0 ? c : t;
                        if (x >= 0 && y >= 0 && x < cleared.width && y < cleared.height)
                            cleared.bits[static_cast<size_t>(y) * cleared.stride + static_cast<size_t>(x / 8)] &=
                                static_cast<uint8_t>(~(0x80u >> (x % 8)));
                    }
                }
                CRasterImage plain = cleared;
                CRasterImage words = cleared;
                const double width = rng.Between(1.0, 6.0);
                EXPECT_EQ(RepairStrokes(words, window, width), reference::RepairStrokes(plain, window, width));
                ASSERT_TRUE(SamePixels(words, plain)) << "line " << i << " of direction " << dir;
            }
        }
    }
}

}  // namespace
