// The indexed search of the gap extension against the plain walk over every
// entry of a bucket: on noise pages of several densities, on drawn forms, with
// noise over a form, under the default and the small-length parameters, both
// directions give the same items, candidates and lines, field for field.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dirline/candidate_fit.h"
#include "dirline/dir_line.h"
#include "dirline/reference/reference_dir_line.h"
#include "fixtures/page_drawing.h"

namespace {

fixtures::Page SmallForm(uint32_t seed) {
    fixtures::FormLayout layout = fixtures::SmallFormLayout();
    layout.seed = seed;
    return fixtures::DrawForm(layout);
}

// The seed drives both layers: the form takes it directly and the noise takes seed * 7 + 1, so
// seed 4 draws its noise from 29. perMille is in thousandths, so 200 asks for 20% noise.
fixtures::Page NoisyForm(uint32_t perMille, uint32_t seed) {
    fixtures::Page p = SmallForm(seed);
    const fixtures::Page n = fixtures::DrawNoise(p.width, p.height, perMille, seed * 7 + 1);
    // Both pages have the same size, so index k is the same pixel in each. White noise pixels are
    // skipped, and where both pages hold ink the larger label stays, so noise adds to the form and
    // erases none of it.
    for (size_t k = 0; k < p.label.size(); ++k)
        if (n.label[k] != fixtures::kWhite) p.label[k] = std::max(p.label[k], n.label[k]);
    return p;
}

// Compares the first n records byte by byte, which covers each field without naming it, padding
// included. T must therefore be trivially copyable. The vectors may be longer than n; entries past
// the count are ignored, while a vector shorter than n counts as different.
template <class T>
bool SameRecords(const std::vector<T>& a, const std::vector<T>& b, int32_t n) {
    if (static_cast<int32_t>(a.size()) < n || static_cast<int32_t>(b.size()) < n) return false;
    return n == 0 || std::memcmp(a.data(), b.data(), sizeof(T) * static_cast<size_t>(n)) == 0;
}

// One detection on a fresh copy of the page (detection may mark the page it scans).
struct Detection {
    ResultCode status = ResultCode::kBadArguments;
    int32_t itemCount = 0, candidateCount = 0, lineCount = 0, minHor = 0, minVer = 0;
    std::vector<ChainItem> items;
    std::vector<LineCandidate> candidates;
    std::vector<FrameLine> lines;
};

// Extractor is CDirLine or reference::DirLine, whose gap extension is the plain walk.
template <class Extractor>
Detection DetectOnce(const fixtures::Page& page, int32_t dir, const DirLineParams& params) {
    Detection out;
    CRasterImage img = fixtures::ToRaster(page, 1);
    Extractor d;
    d.SetParameters(dir, params);
    out.status = d.Detect(img, 0, 0, img.width - 1, img.height - 1);
    out.itemCount = d.itemCount;
    out.candidateCount = d.candidateCount;
    out.lineCount = d.lineCount;
    out.minHor = d.minHorLength;
    out.minVer = d.minVerLength;
    out.items = d.items;
    out.candidates = d.candidates;
    out.lines = d.lines;
    return out;
}

void ExpectSameDetection(const fixtures::Page& page, const DirLineParams& params) {
    for (int32_t dir : {1, 0}) {
        SCOPED_TRACE(dir == 1 ? "horizontal" : "vertical");
        const Detection plain = DetectOnce<reference::DirLine>(page, dir, params);
        const Detection indexed = DetectOnce<CDirLine>(page, dir, params);
        ASSERT_EQ(plain.status, ResultCode::kOk);
        ASSERT_EQ(indexed.status, ResultCode::kOk);
        ASSERT_EQ(plain.itemCount, indexed.itemCount);
        ASSERT_EQ(plain.candidateCount, indexed.candidateCount);
        ASSERT_EQ(plain.lineCount, indexed.lineCount);
        EXPECT_TRUE(SameRecords(plain.items, indexed.items, plain.itemCount));
        EXPECT_TRUE(SameRecords(plain.candidates, indexed.candidates, plain.candidateCount));
        EXPECT_TRUE(SameRecords(plain.lines, indexed.lines, plain.lineCount));
        EXPECT_EQ(plain.minHor, indexed.minHor);
        EXPECT_EQ(plain.minVer, indexed.minVer);
    }
}

TEST(GapSearch, IndexedSearchGivesThePlainResult) {
    // The second and third values are the minimum vertical and horizontal lengths. They are 0 in
    // the first and last sets and 2 in the two between.
    const DirLineParams defaults{30, 0, 0, 14, 1, 1, 0, 15};
    const DirLineParams smallLengths{30, 2, 2, 30, 1, 1, 0, 15};
    const DirLineParams everyChain{30, 2, 2, 30, 0, 0, 0, 15};
    const DirLineParams slanted{30, 0, 0, 14, 0, 1, 1, 40};
    const fixtures::Page noise10 = fixtures::DrawNoise(240, 430, 100, 11);
    const fixtures::Page noise30 = fixtures::DrawNoise(240, 430, 300, 12);
    const fixtures::Page noise45 = fixtures::DrawNoise(430, 240, 450, 13);
    const fixtures::Page noiseNarrow = fixtures::DrawNoise(160, 430, 300, 14);
    const fixtures::Page form = SmallForm(3);
    const fixtures::Page noisyForm = NoisyForm(200, 4);
    struct Case {
        const char* name;
        // Held by reference, so the page must outlive the table; the parameters are copied into
        // each case.
        const fixtures::Page& page;
        DirLineParams params;
    };
    const Case cases[] = {
        {"noise 10%, defaults", noise10, defaults},
        {"noise 10%, small lengths", noise10, smallLengths},
        {"noise 30%, defaults", noise30, defaults},
        {"noise 30%, small lengths", noise30, smallLengths},
        {"noise 45%, defaults", noise45, defaults},
        {"noise 45%, small lengths", noise45, smallLengths},
        {"noise 30%, every chain kept", noiseNarrow, everyChain},
        {"noise 30%, slanted lines", noiseNarrow, slanted},
        {"form, defaults", form, defaults},
        {"form, small lengths", form, smallLengths},
        {"form, every chain kept", form, everyChain},
        {"form, slanted lines", form, slanted},
        {"form under 20% noise, defaults", noisyForm, defaults},
        {"form under 20% noise, small lengths", noisyForm, smallLengths},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameDetection(c.page, c.params);
    }
}

}  // namespace

namespace {

TEST(CandidateFit, GivesFitCrossAtToTheBit) {
    uint32_t s = 99;
    // A xorshift generator: the state must not be 0, since shifts and xors of 0 give 0 for good.
    // The fixed start of 99 makes each run test the same candidates.
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    };
    for (int32_t k = 0; k < 2000; ++k) {
        LineCandidate c{};
        // Gives 0 to 399 points, one fewer in every fiftieth round, so a draw of 0 there becomes
        // -1. With a count of 0 or less the loop below does not run and the sums stay 0.
        c.pointCount = static_cast<int32_t>(next() % 400) - (k % 50 == 0 ? 1 : 0);
        const double t0 = next() % 3000;
        // Slopes run from -1/3 to 1/3. The cast comes before the subtraction because the draw is
        // unsigned: a draw of 400 gives -600 / 3000 = -0.2.
        const double slope = (static_cast<double>(next() % 2001) - 1000.0) / 3000.0;
        const double c0 = next() % 3000;
        // The sums of points along a line with jitter; some with every point on one t.
        for (int32_t i = 0; i < c.pointCount; ++i) {
            // In every seventh round all points share t0, so they determine no slope: n * sumTT
            // equals sumT * sumT. Three points at t = 10 give 3 * 300 = 30 * 30.
            const double t = k % 7 == 0 ? t0 : t0 + i;
            const double v = c0 + slope * (t - t0) + static_cast<double>(next() % 5);
            c.sumT += t;
            c.sumC += v;
            c.sumTT += t * t;
            c.sumTC += t * v;
        }
        const CandidateFit fit(c);
        // Reads the fit before the first point, at it, a little after it and far beyond the last
        // one, which lies at most 398 past t0.
        for (double t : {t0 - 50.0, t0, t0 + 17.0, t0 + 1000.0}) {
            const double want = FitCrossAt(c, t);
            const double got = fit.At(t);
            // Comparing bytes is stricter than ==, as it tells 0.0 from -0.0. It also accepts two
            // identical NaNs, which == would reject.
            ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << k << " at " << t;
        }
    }
}

}  // namespace
