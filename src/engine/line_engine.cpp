// The engine's state machine: Unloaded (no detector), Loaded (detector, no frame),
// Detected (frame found). Pages are converted to black and white on their way in and
// handed to the detector; erasure and matching work on the stored result.
#include "engine/line_engine.h"

#include <cstring>
#include <memory>
#include <utility>

#include "erase/bridged_gaps.h"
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
// Gray conversion of colour pages: standard luminance.
constexpr int32_t kGrayLuminance = 0;
// Binarization of gray pages: the frame binarizer (CFrameBinarizer).
constexpr int32_t kFrameBinarizer = 6;

}  // namespace

CLineEngine::CLineEngine() = default;

CLineEngine::~CLineEngine() {
    FreeLineTemplate();
}

int32_t CLineEngine::LoadLineTemplate(const char* path) {
    if (path == nullptr) return 0;
    frameDetected = 0;
    skew = 0.0;
    if (ReadTemplateFile(path, templates) == 0) return 0;
    return BeginPage();
}

int32_t CLineEngine::BeginPage() {
    frameDetected = 0;
    skew = 0.0;
    // Release the replaced objects before making their successors.
    detector.reset();
    workImage.reset();
    binarizedPage.reset();
    detector = TryMakeUnique<CFrameDetector>();
    workImage = TryMakeUnique<CRasterImage>();
    if (!detector || !workImage) {
        detector.reset();
        workImage.reset();
        return 0;
    }
    return 1;
}

bool CLineEngine::CanLoadPageRows(uint8_t* const* hostRows, int32_t width, int32_t height, int32_t bitsPerPixel) {
    if (hostRows == nullptr || width <= 0 || height <= 0) return false;
    for (int32_t i = 0; i < height; ++i) {
        if (hostRows[i] == nullptr) return false;
    }
    // A page that could not be held at its own depth is refused, as before any copy.
    return CImageData::CanCreate(width, height, bitsPerPixel);
}

int32_t CLineEngine::LoadPageRows(uint8_t* const* hostRows, int32_t width, int32_t height, int32_t bitsPerPixel,
                                  CRasterImage& image, CTaskPool* pool) {
    if (!CanLoadPageRows(hostRows, width, height, bitsPerPixel)) return -1;
    if (bitsPerPixel == 1) {
        // A black-and-white page is copied as it is, whole rows.
        if (image.CreateForOverwrite(width, height, 1, kHostResolution) == 0) return -1;
        for (int32_t i = 0; i < height; ++i)
            std::memcpy(image.rows[i], hostRows[i], static_cast<size_t>(image.stride));
        return 0;
    }
    // Gray is binarized from the host's rows into the white 1-bit image; colour is
    // converted from the host's rows into a gray page, row by row as the binarizer
    // comes to them, so that each gray row is read back while still in cache.
    // Neither conversion changes its source, so no private copy is made.
    if (image.Create(width, height, 1, kHostResolution) == 0) return -1;
    if (bitsPerPixel != 24) {
        // A binarizer short of working memory leaves the page white, which is still a page.
        if (pool == nullptr) {
            (void)CBinarizer::RunMethod(kFrameBinarizer, hostRows, image.rows, width, height);
        } else {
            CFrameBinarizer binarizer;
            binarizer.pool = pool;
            (void)binarizer.Run(hostRows, image.rows, width, height);
        }
        return 0;
    }
    CRasterImage grayPage;
    // The conversion writes every pixel of every row.
    if (grayPage.CreateForOverwrite(width, height, 8, kHostResolution) == 0) return -1;
    CFrameBinarizer binarizer;
    binarizer.pool = pool;
    binarizer.prepareRows = [&](int32_t first, int32_t end) {
        CGrayConverter::ConvertPixels(kGrayLuminance, hostRows + first, grayPage.rows + first, width, end - first);
    };
    (void)binarizer.Run(grayPage.rows, image.rows, width, height);
    return 0;
}

int32_t CLineEngine::DetectFrame(uint8_t* const* hostRows, int32_t width, int32_t height, int32_t bitsPerPixel,
                                 int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!detector || !workImage) return 0;
    const ToneRows scanned = toneRows;
    toneRows = ToneRows();
    if (!KeepsBinarizedPage()) return DetectInWorkImage(hostRows, width, height, bitsPerPixel, left, top, right, bottom);
    std::unique_ptr<CRasterImage> page = TryMakeUnique<CRasterImage>();
    if (!page || LoadPageRows(hostRows, width, height, bitsPerPixel, *page) != 0) return 0;
    binarizedPage.reset();
    tonePage.reset();
    toneBinarized.reset();
    toneMargin = 0;
    // The working image is a copy of the 1-bit page, which "ClearBridgedGaps" keeps
    // as it was before detection; whether it is on is known only after detection.
    if (workImage->CopyFrom(*page) == 0) {
        // The previous page is gone with the failed copy: nothing detected is left.
        frameDetected = 0;
        return 0;
    }
    detector->profileSource = profileSource;
    detector->pool = pool;
    if (detector->Detect(*workImage, left, top, right, bottom) != 0) return 0;
    // The keys are known once the detector has read them.
    const OcrEraseParams erase = OcrEraseParamsFrom(detector->settings);
    if (erase.offToneInkMargin > 0) {
        if (scanned.rows != nullptr) KeepTonePage(scanned.rows, scanned.width, scanned.height, scanned.bitsPerPixel);
        else KeepTonePage(hostRows, width, height, bitsPerPixel);
        toneMargin = tonePage ? erase.offToneInkMargin : 0;
    }
    if (erase.clearBridgedGaps != 0) binarizedPage = std::move(page);
    else if (tonePage) toneBinarized = std::move(page);
    skew = detector->EstimatePageSkew();
    frameDetected = 1;
    return 1;
}

bool CLineEngine::KeepsBinarizedPage() const {
    if (!profileSource.settings) return true;
    const OcrEraseParams erase = OcrEraseParamsFrom(*profileSource.settings);
    return erase.clearBridgedGaps != 0 || erase.offToneInkMargin > 0;
}

int32_t CLineEngine::DetectInWorkImage(uint8_t* const* hostRows, int32_t width, int32_t height,
                                       int32_t bitsPerPixel, int32_t left, int32_t top, int32_t right,
                                       int32_t bottom) {
    if (!CanLoadPageRows(hostRows, width, height, bitsPerPixel)) return 0;
    binarizedPage.reset();
    tonePage.reset();
    toneBinarized.reset();
    toneMargin = 0;
    // From here the previous page is overwritten, whether or not this one loads.
    frameDetected = 0;
    if (LoadPageRows(hostRows, width, height, bitsPerPixel, *workImage) != 0) {
        workImage->FreeBits();
        return 0;
    }
    detector->profileSource = profileSource;
    detector->pool = pool;
    if (detector->Detect(*workImage, left, top, right, bottom) != 0) return 0;
    skew = detector->EstimatePageSkew();
    frameDetected = 1;
    return 1;
}

void CLineEngine::KeepTonePage(uint8_t* const* hostRows, int32_t width, int32_t height, int32_t bitsPerPixel) {
    if (hostRows == nullptr || (bitsPerPixel != 8 && bitsPerPixel != 24) || width != workImage->width ||
        height != workImage->height)
        return;
    std::unique_ptr<CRasterImage> tone = TryMakeUnique<CRasterImage>();
    if (!tone || tone->CreateForOverwrite(width, height, bitsPerPixel, kHostResolution) == 0) return;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel / 8);
    for (int32_t i = 0; i < height; ++i) {
        if (hostRows[i] == nullptr) return;
        std::memcpy(tone->rows[i], hostRows[i], bytes);
    }
    tonePage = std::move(tone);
}

int32_t CLineEngine::EraseLine(uint8_t* const* hostRows, int32_t, int32_t rowCount, double* skewOut) {
    if (frameDetected == 0 || !detector || !workImage || !workImage->HasPixels()) return 0;
    // Only the page's own rows exist to be copied; a count of 0 or less copies none.
    const int32_t count = rowCount < 0 ? 0 : (rowCount < workImage->height ? rowCount : workImage->height);
    if (skewOut == nullptr || (count > 0 && hostRows == nullptr)) return 0;
    for (int32_t i = 0; i < count; ++i) {
        if (hostRows[i] == nullptr) return 0;
    }
    (void)detector->EraseLines();
    // Beyond the defaults: the gaps detection bridged and erasure left go white.
    if (binarizedPage) (void)ClearBridgedPixels(*workImage, *binarizedPage);
    // Beyond the defaults: cleared pixels of another ink than the rule's come back.
    const CRasterImage* binarized = binarizedPage ? binarizedPage.get() : toneBinarized.get();
    if (tonePage && binarized != nullptr) (void)RestoreOffToneInk(*workImage, *binarized, *tonePage, toneMargin);
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(hostRows[i], workImage->rows[i], static_cast<size_t>(workImage->stride));
    *skewOut = skew;
    return 1;
}

int32_t CLineEngine::LineMatch(int32_t* idOut, double* scoreOut) {
    if (!detector || !workImage || idOut == nullptr || scoreOut == nullptr) return 0;
    const CDirLine& h = detector->horizontal;
    const CDirLine& v = detector->vertical;
    return MatchTemplates(templates, frameDetected, h.lines.data(), h.lineCount, v.lines.data(), v.lineCount,
                          workImage->width, workImage->height, skew, idOut, scoreOut,
                          MatchAlignmentFrom(detector->settings));
}

void CLineEngine::FreeLineTemplate() {
    workImage.reset();
    binarizedPage.reset();
    detector.reset();
    templates.Clear();
}
