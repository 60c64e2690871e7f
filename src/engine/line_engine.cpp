// The engine's state machine: Unloaded (no detector), Loaded (detector, no frame),
// Detected (frame found). Pages are converted to black and white on their way in and
// handed to the detector; erasure and matching work on the stored result.
#include "engine/line_engine.h"

#include <cstring>
#include <memory>
#include <utility>

#include "erase/bridged_gaps.h"
#include "erase/erase_report.h"
#include "erase/off_tone_ink.h"
#include "erase/ocr_erase_params.h"
#include "image/binarizer.h"
#include "image/frame_binarizer.h"
#include "image/gray_converter.h"
#include "match/match_params.h"
#include "match/normalise.h"
#include "platform/try_alloc.h"

namespace {

// Resolution given to every page handed over by a host.
constexpr int32_t kHostResolution = 300;
// Binarization of gray pages: the frame binarizer (CFrameBinarizer).
constexpr int32_t kFrameBinarizer = 6;
// The one gray conversion that carries state from pixel to pixel across rows, so
// that it cannot be made a few rows at a time.
constexpr int32_t kRunningGrayType = 4;

}  // namespace

CLineEngine::CLineEngine() = default;

CLineEngine::~CLineEngine() {
    FreeTemplates();
}

ResultCode CLineEngine::LoadTemplates(const char* path) {
    if (path == nullptr) return ResultCode::kBadArguments;
    frameDetected = 0;
    skew = 0.0;
    if (ReadTemplateFile(path, templates) == 0) return ResultCode::kFileNotOpened;
    return BeginPage();
}

ResultCode CLineEngine::BeginPage() {
    frameDetected = 0;
    skew = 0.0;
    // Release the replaced objects before making their successors.
    detector.reset();
    workImage.reset();
    binarizedPage.reset();
    loadedCopy.reset();
    scannedPage = HostPage();
    callerBits = nullptr;
    callerStride = 0;
    detector = TryMakeUnique<CFrameDetector>();
    workImage = TryMakeUnique<CRasterImage>();
    if (!detector || !workImage) {
        detector.reset();
        workImage.reset();
        return ResultCode::kNoMemory;
    }
    return ResultCode::kOk;
}

void CLineEngine::FreeTemplates() {
    workImage.reset();
    binarizedPage.reset();
    loadedCopy.reset();
    detector.reset();
    templates.Clear();
}

void CLineEngine::SetProfileSource(ProfileSource source) { profileSource = std::move(source); }

void CLineEngine::SetSettings(const ProfileSettings& settings) { profileSource.settings = settings; }

bool CLineEngine::CanLoadPageRows(uint8_t* const* hostRows, int32_t width, int32_t height, int32_t bitsPerPixel) {
    if (hostRows == nullptr || width <= 0 || height <= 0) return false;
    for (int32_t i = 0; i < height; ++i) {
        if (hostRows[i] == nullptr) return false;
    }
    // A page that could not be held at its own depth is refused, as before any copy.
    return CImageData::CanCreate(width, height, bitsPerPixel);
}

ResultCode CLineEngine::LoadPageRows(uint8_t* const* hostRows, int32_t width, int32_t height, int32_t bitsPerPixel,
                                     CRasterImage& image, int32_t grayType, CTaskPool* pool) {
    if (!CanLoadPageRows(hostRows, width, height, bitsPerPixel)) return ResultCode::kBadRows;
    // A black-and-white page is copied whole, so its image need not be cleared first.
    const int32_t made = bitsPerPixel == 1 ? image.CreateForOverwrite(width, height, 1, kHostResolution)
                                           : image.Create(width, height, 1, kHostResolution);
    if (made == 0) return ResultCode::kNoMemory;
    return WritePageRows(hostRows, width, height, bitsPerPixel, image.rows, image.stride, grayType, pool);
}

ResultCode CLineEngine::WritePageRows(uint8_t* const* hostRows, int32_t width, int32_t height, int32_t bitsPerPixel,
                                      uint8_t* const* out, int32_t outStride, int32_t grayType,
                                      CTaskPool* pool) {
    if (bitsPerPixel == 1) {
        // A black-and-white page is copied as it is, whole rows.
        for (int32_t i = 0; i < height; ++i) std::memcpy(out[i], hostRows[i], static_cast<size_t>(outStride));
        return ResultCode::kOk;
    }
    // Gray is binarized from the host's rows into the white 1-bit page; colour is
    // converted from the host's rows into a gray page, row by row as the binarizer
    // comes to them, so that each gray row is read back while still in cache.
    // Neither conversion changes its source, so no private copy is made.
    if (bitsPerPixel != 24) {
        // A binarizer short of working memory leaves the page white, which is still a page.
        if (pool == nullptr) {
            (void)CBinarizer::RunMethod(kFrameBinarizer, hostRows, out, width, height);
        } else {
            CFrameBinarizer binarizer;
            binarizer.pool = pool;
            (void)binarizer.Run(hostRows, out, width, height);
        }
        return ResultCode::kOk;
    }
    CRasterImage grayPage;
    // The conversion writes every pixel of every row.
    if (grayPage.CreateForOverwrite(width, height, 8, kHostResolution) == 0) return ResultCode::kNoMemory;
    CFrameBinarizer binarizer;
    binarizer.pool = pool;
    if (grayType == kRunningGrayType) {
        CGrayConverter::ConvertPixels(grayType, hostRows, grayPage.rows, width, height);
    } else {
        binarizer.prepareRows = [&](int32_t first, int32_t end) {
            CGrayConverter::ConvertPixels(grayType, hostRows + first, grayPage.rows + first, width, end - first);
        };
    }
    (void)binarizer.Run(grayPage.rows, out, width, height);
    return ResultCode::kOk;
}

void CLineEngine::UseCallerBuffer(uint8_t* bits, int32_t stride) {
    callerBits = bits;
    callerStride = stride;
}

void CLineEngine::ReleaseCallerBuffer() {
    if (WorksInCallerBuffer()) workImage->FreeBits();
    callerBits = nullptr;
    callerStride = 0;
}

void CLineEngine::ViewCallerBuffer(int32_t width, int32_t height) {
    workImage->FreeBits();
    callerRows.resize(static_cast<size_t>(height));
    for (int32_t i = 0; i < height; ++i)
        callerRows[static_cast<size_t>(i)] = callerBits + static_cast<size_t>(i) * static_cast<size_t>(callerStride);
    workImage->width = width;
    workImage->height = height;
    workImage->bitCount = 1;
    workImage->stride = callerStride;
    workImage->xResolution = kHostResolution;
    workImage->yResolution = kHostResolution;
    workImage->rows = callerRows.data();
    workImage->bits = callerBits;
}

ResultCode CLineEngine::LoadPage(const HostPage& page, int32_t grayType, const HostPage* scanned) {
    if (!HasDetector()) return ResultCode::kNoDetector;
    scannedPage = scanned != nullptr ? *scanned : page;
    loadedCopy.reset();
    const ResultCode loaded = KeepsBinarizedPage() ? LoadKeepingCopy(page, grayType) : LoadIntoWorkImage(page, grayType);
    if (loaded != ResultCode::kOk) scannedPage = HostPage();
    return loaded;
}

ResultCode CLineEngine::LoadKeepingCopy(const HostPage& page, int32_t grayType) {
    std::unique_ptr<CRasterImage> copy = TryMakeUnique<CRasterImage>();
    if (!copy) return ResultCode::kNoMemory;
    const ResultCode loaded = LoadPageRows(page.rows, page.width, page.height, page.bitsPerPixel, *copy, grayType, pool);
    if (loaded != ResultCode::kOk) return loaded;
    binarizedPage.reset();
    tonePage.reset();
    toneBinarized.reset();
    toneMargin = 0;
    // The working image is a copy of the 1-bit page, which "ClearBridgedGaps" keeps
    // as it was before detection; whether it is on is known only after detection.
    if (workImage->CopyFrom(*copy) == 0) {
        // The previous page is gone with the failed copy: nothing detected is left.
        frameDetected = 0;
        return ResultCode::kNoMemory;
    }
    loadedCopy = std::move(copy);
    return ResultCode::kOk;
}

ResultCode CLineEngine::LoadIntoWorkImage(const HostPage& page, int32_t grayType) {
    if (!CanLoadPageRows(page.rows, page.width, page.height, page.bitsPerPixel)) return ResultCode::kBadRows;
    binarizedPage.reset();
    tonePage.reset();
    toneBinarized.reset();
    toneMargin = 0;
    // From here the previous page is overwritten, whether or not this one loads.
    frameDetected = 0;
    ResultCode loaded = ResultCode::kOk;
    if (callerBits != nullptr && callerStride == CImageData::StrideFor(page.width, 1)) {
        ViewCallerBuffer(page.width, page.height);
        loaded = WritePageRows(page.rows, page.width, page.height, page.bitsPerPixel, workImage->rows,
                               workImage->stride, grayType, pool);
    } else {
        loaded = LoadPageRows(page.rows, page.width, page.height, page.bitsPerPixel, *workImage, grayType, pool);
    }
    if (loaded != ResultCode::kOk) workImage->FreeBits();
    return loaded;
}

ResultCode CLineEngine::DetectLoaded(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!HasDetector()) return ResultCode::kNoDetector;
    detector->profileSource = profileSource;
    detector->pool = pool;
    const ResultCode detected = detector->Detect(*workImage, left, top, right, bottom);
    if (detected == ResultCode::kOk) {
        if (loadedCopy) KeepForErasure();
        skew = detector->EstimatePageSkew();
        frameDetected = 1;
    }
    loadedCopy.reset();
    scannedPage = HostPage();
    return detected;
}

ResultCode CLineEngine::Detect(const HostPage& page, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const ResultCode loaded = LoadPage(page);
    if (loaded != ResultCode::kOk) return loaded;
    return DetectLoaded(left, top, right, bottom);
}

bool CLineEngine::KeepsBinarizedPage() const {
    if (!profileSource.settings) return true;
    const OcrEraseParams erase = OcrEraseParamsFrom(*profileSource.settings);
    return erase.clearBridgedGaps != 0 || erase.offToneInkMargin > 0;
}

void CLineEngine::KeepForErasure() {
    // The keys are known once the detector has read them.
    const OcrEraseParams erase = OcrEraseParamsFrom(detector->settings);
    if (erase.offToneInkMargin > 0) {
        KeepTonePage(scannedPage);
        toneMargin = tonePage ? erase.offToneInkMargin : 0;
        // The tones tell a stroke's pixels in a rule's band from the rule's, so
        // stroke repair keeps no more of the band under strokes ending there.
        if (toneMargin > 0) detector->settings.strokeEndDepth = 0;
    }
    if (erase.clearBridgedGaps != 0) binarizedPage = std::move(loadedCopy);
    else if (tonePage) toneBinarized = std::move(loadedCopy);
}

void CLineEngine::KeepTonePage(const HostPage& page) {
    const int32_t bitsPerPixel = page.bitsPerPixel;
    if (page.rows == nullptr || (bitsPerPixel != 8 && bitsPerPixel != 24) || page.width != workImage->width ||
        page.height != workImage->height)
        return;
    std::unique_ptr<CRasterImage> tone = TryMakeUnique<CRasterImage>();
    if (!tone || tone->CreateForOverwrite(page.width, page.height, bitsPerPixel, kHostResolution) == 0) return;
    const size_t bytes = static_cast<size_t>(page.width) * static_cast<size_t>(bitsPerPixel / 8);
    for (int32_t i = 0; i < page.height; ++i) {
        if (page.rows[i] == nullptr) return;
        std::memcpy(tone->rows[i], page.rows[i], bytes);
    }
    tonePage = std::move(tone);
}

ResultCode CLineEngine::Erase(uint8_t* const* rows, int32_t rowCount, double* skewOut) {
    if (frameDetected == 0 || !HasDetector() || !workImage->HasPixels()) return ResultCode::kNotDetected;
    // Only the page's own rows exist to be copied; a count of 0 or less copies none.
    const int32_t count = rowCount < 0 ? 0 : (rowCount < workImage->height ? rowCount : workImage->height);
    if (skewOut == nullptr || (count > 0 && rows == nullptr)) return ResultCode::kBadArguments;
    for (int32_t i = 0; i < count; ++i) {
        if (rows[i] == nullptr) return ResultCode::kBadArguments;
    }
    (void)detector->EraseLines();
    // Beyond the defaults: the gaps detection bridged and erasure left go white.
    if (binarizedPage) (void)ClearBridgedPixels(*workImage, *binarizedPage);
    // Beyond the defaults: cleared pixels of another ink than the rule's come back.
    const CRasterImage* binarized = binarizedPage ? binarizedPage.get() : toneBinarized.get();
    if (tonePage && binarized != nullptr) (void)RestoreOffToneInk(*workImage, *binarized, *tonePage, toneMargin);
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(rows[i], workImage->rows[i], static_cast<size_t>(workImage->stride));
    *skewOut = skew;
    return ResultCode::kOk;
}

LineSet CLineEngine::Horizontal() const {
    if (!detector) return LineSet();
    return LineSet{detector->horizontal.lines.data(), detector->horizontal.lineCount};
}

LineSet CLineEngine::Vertical() const {
    if (!detector) return LineSet();
    return LineSet{detector->vertical.lines.data(), detector->vertical.lineCount};
}

DetectedPage CLineEngine::Detected() const {
    DetectedPage page;
    page.frameDetected = frameDetected != 0;
    page.horizontal = Horizontal();
    page.vertical = Vertical();
    if (workImage) {
        page.width = workImage->width;
        page.height = workImage->height;
    }
    page.skew = skew;
    return page;
}

int32_t CLineEngine::ErasedLines() const { return detector ? ErasedLineCount(*detector) : 0; }

ResultCode CLineEngine::Match(int32_t* idOut, double* scoreOut) const {
    if (!HasDetector()) return ResultCode::kNoDetector;
    if (idOut == nullptr || scoreOut == nullptr) return ResultCode::kBadArguments;
    const DetectedPage p = Detected();
    const int32_t matched = MatchTemplates(templates, frameDetected, p.horizontal.lines, p.horizontal.count,
                                           p.vertical.lines, p.vertical.count, p.width, p.height, p.skew, idOut,
                                           scoreOut, MatchAlignmentFrom(detector->settings));
    return matched != 0 ? ResultCode::kOk : ResultCode::kNoMemory;
}

ResultCode CLineEngine::ScoreTemplates(std::vector<double>& scores, const std::vector<double>* expectedScales) const {
    scores.clear();
    if (!HasDetector()) return ResultCode::kNoDetector;
    const DetectedPage p = Detected();
    const int32_t scored = ScoreEveryTemplate(templates, frameDetected, p.horizontal.lines, p.horizontal.count,
                                              p.vertical.lines, p.vertical.count, p.width, p.height, p.skew, scores,
                                              MatchAlignmentFrom(detector->settings), expectedScales);
    return scored != 0 ? ResultCode::kOk : ResultCode::kNoMemory;
}

bool CLineEngine::RegisterOn(int32_t index, double expectedScale, TemplateRegistration& out) const {
    if (!HasDetector() || index < 0 || index >= templates.Count()) return false;
    const DetectedPage p = Detected();
    return RegisterOnTemplate(templates.Record(index), p.horizontal.lines, p.horizontal.count, p.vertical.lines,
                              p.vertical.count, p.width, p.height, p.skew, MatchAlignmentFrom(detector->settings),
                              out, expectedScale);
}
