// The detection flow of the frame detector: parameters, both extractors, a skew
// pass with the off-skew filter, the cross-direction cleanup, a second skew
// pass; and the combined line list that erasure planning walks.
#include "detect/frame_detector.h"

#include <algorithm>

#include "detect/detect_params.h"
#include "platform/task_pool.h"
#include "platform/try_alloc.h"

namespace {

// Gap bridged by the cleanup when the horizontal extractor made no length estimate.
constexpr int32_t kDefaultJoinLength = 50;

}  // namespace

CFrameDetector::CFrameDetector() = default;

CFrameDetector::~CFrameDetector() {
    pieceList.clear();
    pieceCount = 0;
    horizontal.Clear();
    vertical.Clear();
}

void CFrameDetector::ReadParameters() {
    settings = profileSource.settings ? *profileSource.settings : SettingsFromProfile(LoadProfile(profileSource));
    params = ParametersFrom(settings);
}

// The fresh read must come before the scaling, which rewrites `params` in place. Scaling the same
// block twice at 150 dpi would take a width of 14 to 7 and then to 4.
void CFrameDetector::PrepareExtractors() {
    ReadParameters();
    ApplyOcrDetectParams();
    (void)horizontal.SetParameters(1, params);
    (void)vertical.SetParameters(0, params);
}

void CFrameDetector::ApplyOcrDetectParams() {
    params = ScaledParameters(params, settings);
    horizontal.options = ExtractorOptions(settings, 1);
    vertical.options = ExtractorOptions(settings, 0);
    // A page guard rather than a detection key of the preset's kind: a density
    // of runs, the same at every resolution.
    horizontal.options.denseStripRuns = settings.denseStripRuns;
    vertical.options.denseStripRuns = settings.denseStripRuns;
}

ResultCode CFrameDetector::Detect(CRasterImage& page, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!page.HasPixels()) {
        return kDetectNoPixels;  // the detector keeps its state, `detected` included
    }
    detected = 0;
    image = &page;
    area[0] = left;
    area[1] = top;
    area[2] = right;
    area[3] = bottom;
    PrepareExtractors();
    if (ExtractLines(true) != ResultCode::kOk) {
        return kDetectExtractionFailed;  // after a failed horizontal one the vertical extractor is not run
    }
    auto skewPass = [this] {
        const double s = EstimateSkew();
        skew = s;
        skewValid = 1;
        if (params.hasSlantLine == 0) {
            (void)horizontal.KeepNearSkew(s);
            (void)vertical.KeepNearSkew(s);
        }
    };
    skewPass();
    RunFormPasses(FormStage::kBeforeCleanup);
    const int32_t m = horizontal.minHorLength;
    (void)CleanCrossLines(m == 0 ? kDefaultJoinLength : std::max(m, horizontal.minVerLength));
    RunFormPasses(FormStage::kAfterCleanup);
    skewPass();
    detected = 1;
    return kDetectDone;
}

ResultCode CFrameDetector::ExtractLines(bool stopOnFailure) {
    formTags.Clear();
    horizontal.pool = pool;
    vertical.pool = pool;
    if (IsParallel(pool)) return ExtractLinesAtOnce(stopOnFailure);
    const ResultCode h = horizontal.Detect(*image, area[0], area[1], area[2], area[3]);
    if (h != ResultCode::kOk && stopOnFailure) return h;
    const ResultCode v = vertical.Detect(*image, area[0], area[1], area[2], area[3]);
    return h != ResultCode::kOk ? h : v;
}

ResultCode CFrameDetector::ExtractLinesAtOnce(bool stopOnFailure) {
    // Scanning for horizontal lines bridges gaps in the page, strip after strip,
    // and the vertical extractor reads the page as it leaves it. So the bridges
    // are painted first, as the strips would in order, keeping the columns each
    // strip would read and a copy of the page as it was; then both directions, and
    // the strips of each, run at once without painting.
    CRasterImage unpainted;
    CDirLine::PaintedStrips painted;
    if (horizontal.ScanPaintsImage(*image)) {
        if (unpainted.CopyFrom(*image) == 0 ||
            horizontal.PaintBridges(*image, area[0], area[1], area[2], area[3], painted) != ResultCode::kOk) {
            // No memory for them (the page is left unpainted): this page on one thread.
            CTaskPool* const own = pool;
            pool = nullptr;
            const ResultCode status = ExtractLines(stopOnFailure);
            pool = own;
            return status;
        }
        painted.unpainted = &unpainted;
        horizontal.painted_ = &painted;
    }
    ResultCode h = ResultCode::kOk;
    ResultCode v = ResultCode::kOk;
    pool->Run(2, [&](int32_t k) {
        if (k == 0) h = horizontal.Detect(*image, area[0], area[1], area[2], area[3]);
        else v = vertical.Detect(*image, area[0], area[1], area[2], area[3]);
    });
    horizontal.painted_ = nullptr;
    // A failed horizontal extraction fails the detection whatever the vertical one found.
    if (h != ResultCode::kOk && stopOnFailure) return h;
    return h != ResultCode::kOk ? h : v;
}

int32_t CFrameDetector::AllLines(std::vector<FrameLine>& out) const {
    out.clear();
    const int32_t nH = std::max(horizontal.lineCount, 0);
    const int32_t nV = std::max(vertical.lineCount, 0);
    const int64_t total = int64_t{nH} + nV;
    if (total == 0 || !TryResize(out, static_cast<std::size_t>(total))) {
        return -1;
    }
    std::copy_n(horizontal.lines.begin(), nH, out.begin());
    std::copy_n(vertical.lines.begin(), nV, out.begin() + nH);
    return static_cast<int32_t>(total);
}
