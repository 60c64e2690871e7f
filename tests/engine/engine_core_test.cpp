// The engine core's interface: the C exports answer what the core answers, a page
// loaded and read before detection detects as one handed to Detect, and the core's
// result codes map to the exports' return values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/export_results.h"
#include "engine/line_engine.h"
#include "fixtures/page_drawing.h"
#include "fixtures/temp_files.h"
#include "image/binarizer.h"
#include "match/line_template.h"
#include "match/template_builder.h"
#include "quillet/quillet.h"

namespace {

std::vector<uint8_t> BytesOf(const CImageData& img) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < img.height; ++y) out.insert(out.end(), img.rows[y], img.rows[y] + img.stride);
    return out;
}

// Rows for a 1-bit page of the size of `page`, to erase into.
struct OutPage {
    std::vector<uint8_t> bits;
    std::vector<uint8_t*> rows;
    explicit OutPage(const CImageData& page) {
        const size_t stride = CImageData::StrideFor(page.width, 1);
        bits.assign(stride * static_cast<size_t>(page.height), 0);
        for (int32_t y = 0; y < page.height; ++y) rows.push_back(bits.data() + stride * static_cast<size_t>(y));
    }
};

// What a page gives through the five calls.
struct PageOutcome {
    int32_t detected = 0, erased = 0, matched = 0, id = 0;
    double skew = 0.0, score = 0.0;
    std::vector<uint8_t> cleaned;
    bool operator==(const PageOutcome& o) const {
        return detected == o.detected && erased == o.erased && matched == o.matched && id == o.id &&
               skew == o.skew && score == o.score && cleaned == o.cleaned;
    }
};

PageOutcome ThroughExports(const CRasterImage& page, const std::string& store) {
    PageOutcome r;
    OutPage out(page);
    EXPECT_EQ(LoadLineTemplate(store.c_str()), 1);
    r.detected = DetectFrame(page.rows, page.width, page.height, page.bitCount, 0, 0, page.width - 1, page.height - 1);
    r.erased = EraseLine(out.rows.data(), 0, page.height, &r.skew);
    r.matched = LineMatch(&r.id, &r.score);
    r.cleaned = out.bits;
    FreeLineTemplate();
    return r;
}

PageOutcome ThroughCore(const CRasterImage& page, const std::string& store) {
    PageOutcome r;
    OutPage out(page);
    CLineEngine engine;
    EXPECT_EQ(engine.LoadTemplates(store.c_str()), ResultCode::kOk);
    r.detected = ExportResult(
        engine.Detect(HostPage{page.rows, page.width, page.height, page.bitCount}, 0, 0, page.width - 1,
                      page.height - 1));
    r.erased = ExportResult(engine.Erase(out.rows.data(), page.height, &r.skew));
    r.matched = ExportResult(engine.Match(&r.id, &r.score));
    r.cleaned = out.bits;
    return r;
}

// A store of one record, made by the core from `page`.
std::string StoreOf(const CRasterImage& page, int32_t id) {
    CLineEngine engine;
    EXPECT_EQ(engine.BeginPage(), ResultCode::kOk);
    EXPECT_EQ(engine.Detect(HostPage{page.rows, page.width, page.height, page.bitCount}, 0, 0, page.width - 1,
                            page.height - 1),
              ResultCode::kOk);
    const DetectedPage p = engine.Detected();
    LineTemplate record{};
    EXPECT_EQ(BuildTemplateRecord(id, p.horizontal.lines, p.horizontal.count, p.vertical.lines, p.vertical.count,
                                  p.width, p.height, p.skew, record, nullptr, nullptr),
              kBuildDone);
    const std::string path = fixtures::ProcessTempPrefix() + "core-store.tpl";
    std::remove(path.c_str());
    EXPECT_EQ(WriteTemplateRecord(path, record, false), kTemplateWriteDone);
    return path;
}

TEST(EngineCore, ExportsAnswerWhatTheCoreAnswers) {
    const fixtures::Page drawn = fixtures::DrawForm(fixtures::SmallFormLayout());
    const std::string store = StoreOf(fixtures::ToRaster(drawn, 1), 7);
    for (const int32_t bpp : {1, 8, 24}) {
        SCOPED_TRACE(bpp);
        const CRasterImage page = fixtures::ToRaster(drawn, bpp, 30, 225, bpp == 1 ? 0 : 12, 3);
        const PageOutcome core = ThroughCore(page, store);
        EXPECT_EQ(core.detected, 1);
        EXPECT_EQ(core.erased, 1);
        EXPECT_EQ(core.id, 7);
        EXPECT_GT(core.score, 0.0);
        EXPECT_TRUE(ThroughExports(page, store) == core);
    }
    std::remove(store.c_str());
}

// The pipeline's way: the page loaded, its black-and-white page read (for the
// resolution estimate), then detected; the same lines, skew and cleaned page as
// one call to Detect, for the copy kept ("ClearBridgedGaps") and not.
TEST(EngineCore, LoadedPageReadBeforeDetectionDetectsAsDetect) {
    const CRasterImage page = fixtures::ToRaster(fixtures::DrawForm(fixtures::SmallFormLayout()), 8, 30, 225, 12, 3);
    const HostPage host{page.rows, page.width, page.height, 8};
    for (const bool keepCopy : {false, true}) {
        SCOPED_TRACE(keepCopy);
        ProfileSource source;
        source.noFile = true;
        if (keepCopy) source.overrides = {{"ClearBridgedGaps", "1"}};
        source.settings = SettingsFromProfile(LoadProfile(source));

        CLineEngine once;
        once.SetProfileSource(source);
        ASSERT_EQ(once.BeginPage(), ResultCode::kOk);
        ASSERT_EQ(once.Detect(host, 0, 0, page.width - 1, page.height - 1), ResultCode::kOk);

        CLineEngine split;
        split.SetProfileSource(source);
        ASSERT_EQ(split.BeginPage(), ResultCode::kOk);
        ASSERT_EQ(split.LoadPage(host), ResultCode::kOk);
        CRasterImage binarized;
        ASSERT_EQ(CLineEngine::LoadPageRows(page.rows, page.width, page.height, 8, binarized), ResultCode::kOk);
        EXPECT_EQ(BytesOf(*split.WorkingPage()), BytesOf(binarized));
        ASSERT_EQ(split.DetectLoaded(0, 0, page.width - 1, page.height - 1), ResultCode::kOk);
        EXPECT_EQ(split.BinarizedPage() != nullptr, keepCopy);

        ASSERT_GT(once.Horizontal().count, 0);
        ASSERT_EQ(split.Horizontal().count, once.Horizontal().count);
        ASSERT_EQ(split.Vertical().count, once.Vertical().count);
        for (int32_t i = 0; i < once.Horizontal().count; ++i)
            EXPECT_EQ(std::memcmp(&split.Horizontal().lines[i], &once.Horizontal().lines[i], sizeof(FrameLine)), 0);
        EXPECT_EQ(split.Skew(), once.Skew());
        OutPage a(page), b(page);
        double skewA = 0.0, skewB = 0.0;
        ASSERT_EQ(once.Erase(a.rows.data(), page.height, &skewA), ResultCode::kOk);
        ASSERT_EQ(split.Erase(b.rows.data(), page.height, &skewB), ResultCode::kOk);
        EXPECT_EQ(a.bits, b.bits);
        EXPECT_EQ(split.ErasedLines(), once.ErasedLines());
        EXPECT_GT(split.ErasedLines(), 0);
    }
}

// A page loaded into the caller's buffer is erased there: the same page as the
// engine's own working image gives out, with nothing copied. A buffer of another
// stride, or a page kept as binarized for "ClearBridgedGaps", leaves the engine
// working in its own image.
TEST(EngineCore, CallersBufferIsErasedInPlace) {
    const CRasterImage page = fixtures::ToRaster(fixtures::DrawForm(fixtures::SmallFormLayout()), 8, 30, 225, 12, 3);
    const HostPage host{page.rows, page.width, page.height, 8};
    ProfileSource ahead;
    ahead.noFile = true;
    ahead.settings = SettingsFromProfile(LoadProfile(ahead));

    CLineEngine own;
    own.SetProfileSource(ahead);
    ASSERT_EQ(own.BeginPage(), ResultCode::kOk);
    ASSERT_EQ(own.Detect(host, 0, 0, page.width - 1, page.height - 1), ResultCode::kOk);
    OutPage want(page);
    double wantSkew = 0.0;
    ASSERT_EQ(own.Erase(want.rows.data(), page.height, &wantSkew), ResultCode::kOk);

    OutPage buffer(page);
    const int32_t stride = static_cast<int32_t>(CImageData::StrideFor(page.width, 1));
    CLineEngine inPlace;
    inPlace.SetProfileSource(ahead);
    ASSERT_EQ(inPlace.BeginPage(), ResultCode::kOk);
    inPlace.UseCallerBuffer(buffer.bits.data(), stride);
    ASSERT_EQ(inPlace.Detect(host, 0, 0, page.width - 1, page.height - 1), ResultCode::kOk);
    EXPECT_TRUE(inPlace.WorksInCallerBuffer());
    double skew = 0.0;
    ASSERT_EQ(inPlace.Erase(nullptr, 0, &skew), ResultCode::kOk);
    EXPECT_EQ(buffer.bits, want.bits);
    EXPECT_EQ(skew, wantSkew);
    inPlace.ReleaseCallerBuffer();
    EXPECT_FALSE(inPlace.WorksInCallerBuffer());
    EXPECT_EQ(inPlace.Detected().width, page.width);
    EXPECT_EQ(inPlace.Detected().height, page.height);
    EXPECT_EQ(inPlace.Erase(nullptr, 0, &skew), ResultCode::kNotDetected);

    ProfileSource keeping = ahead;
    keeping.overrides = {{"ClearBridgedGaps", "1"}};
    keeping.settings = SettingsFromProfile(LoadProfile(keeping));
    for (const bool keepCopy : {false, true}) {
        SCOPED_TRACE(keepCopy);
        CLineEngine other;
        other.SetProfileSource(keepCopy ? keeping : ahead);
        ASSERT_EQ(other.BeginPage(), ResultCode::kOk);
        other.UseCallerBuffer(buffer.bits.data(), keepCopy ? stride : stride + 4);
        ASSERT_EQ(other.Detect(host, 0, 0, page.width - 1, page.height - 1), ResultCode::kOk);
        EXPECT_FALSE(other.WorksInCallerBuffer());
    }
}

// Every conversion type turns a colour page gray on its way in as the page's own
// conversion does it whole (type 4 carries state from row to row).
TEST(EngineCore, ColourPagesLoadThroughEveryGrayType) {
    fixtures::Page drawn = fixtures::DrawForm(fixtures::SmallFormLayout());
    CRasterImage colour = fixtures::ToRaster(drawn, 24, 30, 225, 12, 3);
    for (int32_t y = 0; y < colour.height; ++y)
        for (int32_t x = 0; x < colour.width; ++x) colour.rows[y][3 * x + (x + y) % 3] ^= 0x3F;
    for (int32_t type = 0; type <= 12; ++type) {
        SCOPED_TRACE(type);
        CRasterImage gray(colour);
        ASSERT_EQ(gray.ConvertToGray(nullptr, type), 1);
        ASSERT_EQ(gray.bitCount, 8);
        CRasterImage want;
        ASSERT_EQ(CLineEngine::LoadPageRows(gray.rows, gray.width, gray.height, 8, want), ResultCode::kOk);
        CRasterImage got;
        ASSERT_EQ(CLineEngine::LoadPageRows(colour.rows, colour.width, colour.height, 24, got, type),
                  ResultCode::kOk);
        EXPECT_EQ(BytesOf(got), BytesOf(want));
    }
}

// Each failure the core reports, and what the matching export returns in the
// same state: 1 for kOk alone, 0 otherwise, LineMatch included.
TEST(EngineCore, ResultCodesMapToTheExportsReturnValues) {
    const CRasterImage page = fixtures::ToRaster(fixtures::DrawForm(fixtures::SmallFormLayout()), 1);
    const HostPage host{page.rows, page.width, page.height, 1};
    const HostPage noRows{nullptr, page.width, page.height, 1};
    const int32_t r = page.width - 1, b = page.height - 1;
    OutPage out(page);
    double skew = 0.0, score = 0.0;
    int32_t id = 0;
    const std::string missing = fixtures::ProcessTempPrefix() + "no-such-store.tpl";

    CLineEngine engine;
    FreeLineTemplate();
    EXPECT_EQ(engine.Detect(host, 0, 0, r, b), ResultCode::kNoDetector);
    EXPECT_EQ(DetectFrame(page.rows, page.width, page.height, 1, 0, 0, r, b), 0);
    EXPECT_EQ(engine.Match(&id, &score), ResultCode::kNoDetector);
    EXPECT_EQ(LineMatch(&id, &score), 0);
    EXPECT_EQ(engine.LoadTemplates(nullptr), ResultCode::kBadArguments);
    EXPECT_EQ(LoadLineTemplate(nullptr), 0);
    EXPECT_EQ(engine.LoadTemplates(missing.c_str()), ResultCode::kFileNotOpened);
    EXPECT_EQ(LoadLineTemplate(missing.c_str()), 0);

    ASSERT_EQ(engine.LoadTemplates("/dev/null"), ResultCode::kOk);
    ASSERT_EQ(LoadLineTemplate("/dev/null"), 1);
    EXPECT_EQ(engine.Erase(out.rows.data(), page.height, &skew), ResultCode::kNotDetected);
    EXPECT_EQ(EraseLine(out.rows.data(), 0, page.height, &skew), 0);
    EXPECT_EQ(engine.Detect(noRows, 0, 0, r, b), ResultCode::kBadRows);
    EXPECT_EQ(DetectFrame(nullptr, page.width, page.height, 1, 0, 0, r, b), 0);
    EXPECT_EQ(engine.Detect(host, 0, 100, r, 100), ResultCode::kExtractionFailed);
    EXPECT_EQ(DetectFrame(page.rows, page.width, page.height, 1, 0, 100, r, 100), 0);
    EXPECT_EQ(engine.Match(nullptr, &score), ResultCode::kBadArguments);
    EXPECT_EQ(LineMatch(nullptr, &score), 0);

    ASSERT_EQ(engine.Detect(host, 0, 0, r, b), ResultCode::kOk);
    ASSERT_EQ(DetectFrame(page.rows, page.width, page.height, 1, 0, 0, r, b), 1);
    EXPECT_EQ(engine.Erase(out.rows.data(), page.height, nullptr), ResultCode::kBadArguments);
    EXPECT_EQ(EraseLine(out.rows.data(), 0, page.height, nullptr), 0);
    EXPECT_EQ(engine.Erase(out.rows.data(), page.height, &skew), ResultCode::kOk);
    EXPECT_EQ(EraseLine(out.rows.data(), 0, page.height, &skew), 1);
    EXPECT_EQ(engine.Match(&id, &score), ResultCode::kOk);
    EXPECT_EQ(LineMatch(&id, &score), 1);
    FreeLineTemplate();

    const ResultCode failures[] = {ResultCode::kNoPixels,      ResultCode::kExtractionFailed, ResultCode::kStripTooDense,
                                   ResultCode::kNoMemory,      ResultCode::kBadDepth,         ResultCode::kOutsideImage,
                                   ResultCode::kBadRows,       ResultCode::kBadArguments,     ResultCode::kNoDetector,
                                   ResultCode::kNotDetected,   ResultCode::kFileNotOpened,    ResultCode::kWriteFailed,
                                   ResultCode::kNotRecords};
    EXPECT_EQ(ExportResult(ResultCode::kOk), 1);
    for (const ResultCode code : failures) EXPECT_EQ(ExportResult(code), 0) << ResultName(code);
}

}  // namespace
