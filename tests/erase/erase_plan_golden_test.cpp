// The erasure plan against the plan as first written
// (erase/reference/reference_erase_plan.h), piece for piece: on the lines detected
// on pages of noise with bridging off and slant lines kept (thousands of crossings
// and merges), and on random line sets crowded into one spot, spread past the
// page's edges, marked off the skew, with tolerance caps from none to one that
// reaches every node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detect/frame_detector.h"
#include "erase/crossing_partners.h"
#include "erase/reference/reference_erase_plan.h"
#include "fixtures/lcg.h"
#include "fixtures/page_drawing.h"
#include "image/frame_binarizer.h"

namespace {

struct Plan {
    int32_t status;
    std::vector<LinePiece> pieces;
};

bool SamePlan(const Plan& a, const Plan& b) {
    if (a.status != b.status || a.pieces.size() != b.pieces.size()) return false;
    for (size_t i = 0; i < a.pieces.size(); ++i) {
        const LinePiece& x = a.pieces[i];
        const LinePiece& y = b.pieces[i];
        if (x.line != y.line || x.from.x != y.from.x || x.from.y != y.from.y || x.to.x != y.to.x || x.to.y != y.to.y)
            return false;
    }
    return true;
}

// Both plans of the detector's lines, for every cap and both end rules.
void ExpectSamePlans(CFrameDetector& d) {
    for (const int32_t cap : {30, 15, 1, 0, -5, 100000}) {
        for (const bool ownEnds : {false, true}) {
            SCOPED_TRACE("cap " + std::to_string(cap) + (ownEnds ? ", own crossing ends" : ""));
            Plan fast{d.BuildErasePieces(cap, ownEnds), d.pieceList};
            EXPECT_EQ(fast.pieces.size(), static_cast<size_t>(d.pieceCount));
            Plan plain{reference::PlainErasePieces(d, cap, ownEnds), d.pieceList};
            EXPECT_EQ(plain.pieces.size(), static_cast<size_t>(d.pieceCount));
            EXPECT_TRUE(SamePlan(fast, plain)) << fast.pieces.size() << " pieces against " << plain.pieces.size();
        }
    }
}

FrameLine RandomLine(fixtures::Lcg& rng, int32_t x0, int32_t y0, int32_t spread, int32_t longest, bool horizontal) {
    FrameLine l{};
    l.candidate = -1;
    const int32_t along = rng.Range(1, longest);
    const int32_t lean = rng.Range(-longest / 12, longest / 12);
    l.x1 = x0 + rng.Range(-spread, spread);
    l.y1 = y0 + rng.Range(-spread, spread);
    l.x2 = horizontal ? l.x1 + along : l.x1 + lean;
    l.y2 = horizontal ? l.y1 + lean : l.y1 + along;
    // Now and then a line of no length or one running backwards.
    if (rng.Chance(0.03)) {
        l.x2 = l.x1;
        l.y2 = l.y1;
    }
    if (rng.Chance(0.05)) std::swap(l.x1, l.x2);
    l.angle = LineAngle(l.x1, l.y1, l.x2, l.y2);
    l.width = 2.0;
    l.quality = 0.97;
    l.offSkew = rng.Chance(0.2) ? 1 : 0;
    return l;
}

TEST(ErasePlanGolden, DetectedNoiseLinesPlanAsTheReference) {
    // The 8-bit page with bridging off gives enough lines for the filed boxes of
    // the crossing search; the others try every pair.
    struct Case {
        int32_t bitCount;
        const char* rls;
        uint32_t seed;
        bool manyLines;
    };
    for (const Case c : {Case{8, "0", 5u, true}, Case{1, "2", 7u, false}, Case{8, "1", 11u, false}}) {
        SCOPED_TRACE(std::string("RLS=") + c.rls + " bpp " + std::to_string(c.bitCount));
        // The noise as the engine hands it to the detector: binarized, 1 bit.
        const CRasterImage drawn = fixtures::ToRaster(fixtures::DrawNoise(420, 520, 300, c.seed), c.bitCount);
        CRasterImage page;
        if (c.bitCount == 1) {
            ASSERT_EQ(page.CopyFrom(drawn), 1);
        } else {
            ASSERT_EQ(page.Create(drawn.width, drawn.height, 1, 300), 1);
            ASSERT_EQ(CFrameBinarizer().Run(drawn.rows, page.rows, drawn.width, drawn.height), 1);
        }
        CFrameDetector d;
        d.profileSource.path = "/nonexistent/quillet-golden.ini";
        d.profileSource.overrides = {{"RLS", c.rls}, {"HasSlantLine", "1"}};
        ASSERT_EQ(d.Detect(page, 0, 0, page.width - 1, page.height - 1), kDetectDone);
        ASSERT_GT(d.horizontal.lineCount + d.vertical.lineCount, 20);
        if (c.manyLines) {
            EXPECT_GT(static_cast<size_t>(d.horizontal.lineCount + d.vertical.lineCount),
                      CCrossingPartners::kAllPairsUpTo);
        }
        ExpectSamePlans(d);
    }
}

TEST(ErasePlanGolden, RandomLineSetsPlanAsTheReference) {
    struct Case {
        int32_t lines;
        int32_t x0, y0, spread, longest;
    };
    // Crowded into one spot (nodes of many lines merge), spread over a page, and
    // around the origin and far beyond any page (negative and huge coordinates).
    // Sets of more than a few hundred lines take the filed boxes of the crossing
    // search, smaller ones try every pair.
    const Case cases[] = {{60, 200, 200, 12, 36},
                          {150, 500, 700, 400, 1200},
                          {80, 0, 0, 60, 180},
                          {40, -300, -300, 150, 450},
                          {40, 2000000000, -2000000000, 100, 300},
                          {300, 300, 300, 100, 60},
                          {500, 1200, 1700, 1200, 300},
                          {400, -500, 300, 300, 200},
                          {300, 2000000000, -2000000000, 300, 200}};
    uint32_t seed = 1;
    for (const Case& c : cases) {
        for (int32_t round = 0; round < 4; ++round, ++seed) {
            SCOPED_TRACE("set " + std::to_string(c.lines) + " at " + std::to_string(c.x0) + ", seed " +
                         std::to_string(seed));
            fixtures::Lcg rng(seed);
            std::vector<FrameLine> h;
            std::vector<FrameLine> v;
            for (int32_t i = 0; i < c.lines; ++i) {
                const bool horizontal = rng.Chance(0.5);
                (horizontal ? h : v).push_back(RandomLine(rng, c.x0, c.y0, c.spread, c.longest, horizontal));
            }
            CFrameDetector d;
            d.horizontal.direction = 1;
            d.vertical.direction = 0;
            d.horizontal.lines = h;
            d.horizontal.lineCount = static_cast<int32_t>(h.size());
            d.vertical.lines = v;
            d.vertical.lineCount = static_cast<int32_t>(v.size());
            d.skewValid = 1;  // keep the offSkew marks as drawn
            ExpectSamePlans(d);
        }
    }
}

}  // namespace
