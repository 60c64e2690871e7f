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

int32_t CFrameDetector::Detect(CRasterImage& page, int32_t left, int32_t top, int32_t right, int32_t bottom) {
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
    if (ExtractLines(true) != 0) {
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

int32_t CFrameDetector::ExtractLines(bool stopOnFailure) {
    formTags.Clear();
    horizontal.pool = pool;
    vertical.pool = pool;
    if (IsParallel(pool)) return ExtractLinesAtOnce(stopOnFailure);
    const int32_t h = horizontal.Detect(*image, area[0], area[1], area[2], area[3]);
    if (h != 0 && stopOnFailure) return h;
    const int32_t v = vertical.Detect(*image, area[0], area[1], area[2], area[3]);
    return h != 0 ? h : v;
}

int32_t CFrameDetector::ExtractLinesAtOnce(bool stopOnFailure) {
    // The vertical extractor reads the page as the horizontal one leaves it, with
    // its gaps bridged: it gets a copy painted alike ahead, unless scanning paints
    // nothing.
    CRasterImage bridged;
    const bool paints = horizontal.ScanPaintsImage(*image);
    if (paints && bridged.CopyFrom(*image) == 0) {
        pool = nullptr;  // no memory for the copy: this page on one thread
        const int32_t status = ExtractLines(stopOnFailure);
        pool = horizontal.pool;
        return status;
    }
    int32_t h = 0;
    int32_t v = 0;
    pool->Run(2, [&](int32_t k) {
        if (k == 0) {
            h = horizontal.Detect(*image, area[0], area[1], area[2], area[3]);
            return;
        }
        CRasterImage& page = paints ? bridged : *image;
        if (paints && horizontal.PaintBridges(page, area[0], area[1], area[2], area[3]) != 0) {
            v = -1;
            return;
        }
        v = vertical.Detect(page, area[0], area[1], area[2], area[3]);
    });
    // A failed horizontal extraction fails the detection whatever the vertical one found.
    if (h != 0 && stopOnFailure) return h;
    return h != 0 ? h : v;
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
