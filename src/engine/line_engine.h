// The engine behind the five exports: the template store, the working image
// (the last page given to DetectFrame, black and white), the detector that keeps
// that page's line sets, and whether a frame was detected with its page skew.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "detect/frame_detector.h"
#include "image/image_data.h"
#include "match/line_template.h"

class CTaskPool;

class CLineEngine {
public:
    CLineEngine();
    virtual ~CLineEngine();
    CLineEngine(const CLineEngine&) = delete;
    CLineEngine& operator=(const CLineEngine&) = delete;

    // Reads the template file at `path` into the store and makes a new detector and
    // an empty working image. Returns 1 when the file could be opened, else 0.
    int32_t LoadLineTemplate(const char* path);
    // What LoadLineTemplate does after reading the file: a new detector (which may
    // erase once) and an empty working image, the store kept as it is, so that
    // an in-process caller reads its template file once for many pages. Returns
    // 1, or 0 when there is no memory for them (then there is no detector).
    int32_t BeginPage();
    // Binarizes the host's page into the working image and detects it. Returns 1 when a frame was
    // detected; 0 for bad arguments (nothing changed), no detector, or a failed detection.
    int32_t DetectFrame(uint8_t* const* hostRows, int32_t width, int32_t height, int32_t bitsPerPixel,
                        int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Erases the detected lines (once per detector) and hands back the 1-bit page
    // and the skew. Returns 0, writing nothing, when no frame has been detected.
    int32_t EraseLine(uint8_t* const* hostRows, int32_t ignored, int32_t rowCount, double* skewOut);
    // Best template identifier and score. Returns 1; 0 without a detector or outputs.
    int32_t LineMatch(int32_t* idOut, double* scoreOut);
    // Releases the detector and the working image and empties the store.
    void FreeLineTemplate();

    // Makes `image` the host's page at 1 bit per pixel: a copy of a 1-bit page, the
    // frame binarizer's result for an 8-bit page and, through gray luminance, for a
    // 24-bit page. Returns 0 on success, -1 for rows, sizes or depths that cannot
    // be taken or a page that cannot be had in memory. With a pool of several
    // threads the binarization runs in row bands on it, to the same page.
    static int32_t LoadPageRows(uint8_t* const* hostRows, int32_t width, int32_t height, int32_t bitsPerPixel,
                                CRasterImage& image, CTaskPool* pool = nullptr);
    // Whether LoadPageRows would take these rows (it may still run out of memory).
    static bool CanLoadPageRows(uint8_t* const* hostRows, int32_t width, int32_t height, int32_t bitsPerPixel);

    // The page as scanned (8 or 24 bits) of the next DetectFrame whose own rows are
    // already black and white (the pipeline binarizes before it); its rows must
    // stay valid until DetectFrame returns, which clears it. Read only when the
    // profile's "OffToneInkMargin" is on.
    struct ToneRows {
        uint8_t* const* rows = nullptr;
        int32_t width = 0, height = 0, bitsPerPixel = 0;
    } toneRows;

    // Handed to the detector at every detection: with several threads the two
    // directions and the strips of each run on it. Not owned; null in the exports.
    CTaskPool* pool = nullptr;

    // Handed to the detector at every detection; the default reads the profile file
    // found by ProfilePath(), as the exports do.
    ProfileSource profileSource;

    int32_t frameDetected = 0;
    double skew = 0.0;
    CTemplateStore templates;
    std::unique_ptr<CFrameDetector> detector;
    std::unique_ptr<CRasterImage> workImage;
    // The last page as binarized, before detection bridged gaps in the working
    // image; kept only when the profile's "ClearBridgedGaps" is on, else null.
    std::unique_ptr<CRasterImage> binarizedPage;
    // With "OffToneInkMargin": the last page as scanned, the page as binarized
    // (when binarizedPage is not kept) and the margin; else null and 0.
    std::unique_ptr<CRasterImage> tonePage;
    std::unique_ptr<CRasterImage> toneBinarized;
    int32_t toneMargin = 0;

private:
    // Whether detection needs the page as binarized kept beside the working image:
    // always when the keys are read at detection, else only for "ClearBridgedGaps"
    // or "OffToneInkMargin" in the settings record given ahead.
    bool KeepsBinarizedPage() const;
    // DetectFrame without that copy: the page is binarized straight into the
    // working image. Bad rows change nothing; a page that fails to load leaves
    // nothing detected.
    int32_t DetectInWorkImage(uint8_t* const* hostRows, int32_t width, int32_t height, int32_t bitsPerPixel,
                              int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Keeps a copy of the page as scanned for "OffToneInkMargin"; leaves tonePage
    // null for a 1-bit page, a size that is not the working image's, or no memory.
    void KeepTonePage(uint8_t* const* hostRows, int32_t width, int32_t height, int32_t bitsPerPixel);
};
