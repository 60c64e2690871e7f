// The engine core: a template store and a profile source held across pages, and
// per page a working image (the page in black and white, erased in place), the
// detector that keeps the page's line sets, and whether a frame was detected with
// its page skew. The five C exports are a shell over it (engine/exports.cpp); the
// page pipeline calls it directly, loading a page, reading it, then detecting.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "detect/frame_detector.h"
#include "engine/export_results.h"
#include "image/image_data.h"
#include "match/line_template.h"
#include "match/registration.h"
#include "platform/result_code.h"
#include "settings/profile_settings.h"

// A page handed over as rows of 1, 8 or 24 bits per pixel, not owned.
struct HostPage {
    uint8_t* const* rows = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
};

// One direction's lines of the last detection, as the detector holds them; valid
// until the next page begins.
struct LineSet {
    const FrameLine* lines = nullptr;
    int32_t count = 0;
};

// What matching reads of a detected page: its line sets, size and skew.
struct DetectedPage {
    bool frameDetected = false;
    LineSet horizontal;
    LineSet vertical;
    int32_t width = 0;
    int32_t height = 0;
    double skew = 0.0;
};

class CTaskPool;

class CLineEngine {
public:
    CLineEngine();
    virtual ~CLineEngine();
    CLineEngine(const CLineEngine&) = delete;
    CLineEngine& operator=(const CLineEngine&) = delete;

    // ---- store and profile ----
    // Reads the template file at `path` into the store, then begins a page.
    // kFileNotOpened (store empty, the detector kept) when it cannot be read,
    // kBadArguments for a null path.
    ResultCode LoadTemplates(const char* path);
    // A new detector (which may erase once) and an empty working image, the store
    // kept as it is, so that an in-process caller reads its template file once for
    // many pages. kNoMemory when there is no memory for them (then no detector).
    ResultCode BeginPage();
    // Releases the detector and the working image and empties the store.
    void FreeTemplates();
    // Where the next detections read their keys; the default reads the profile
    // file found by ProfilePath(), as the exports do.
    void SetProfileSource(ProfileSource source);
    // The keys read ahead, taken by the next detections as they are.
    void SetSettings(const ProfileSettings& settings);
    // The pool the next pages are binarized and detected on (null: one thread).
    void SetPool(CTaskPool* taskPool) { pool = taskPool; }
    const ProfileSource& Profile() const { return profileSource; }

    // ---- one page ----
    // Makes the host's page the working image at 1 bit per pixel, binarized straight
    // from its rows (a colour page through gray conversion `grayType`), so that the
    // page is copied once on its way in. `scanned`, when given, is the page as
    // scanned whose tones the erasure keys read when `page` is already converted.
    // kNoDetector, kBadRows (nothing changed) or kNoMemory.
    ResultCode LoadPage(const HostPage& page, int32_t grayType = 0, const HostPage* scanned = nullptr);
    // Detects the frame of the loaded page inside the inclusive rectangle. kOk when a
    // frame was detected; kNoDetector, kNoPixels or kExtractionFailed when not.
    ResultCode DetectLoaded(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Has the next LoadPage put the page into the caller's memory instead of the
    // engine's own: a white 1-bit page of the page's size, rows `stride` bytes apart
    // from `bits` on, that then is the working image, so that Erase erases the
    // caller's page in place and nothing is copied out. Taken only when no copy of
    // the page is kept for the erasure keys (see WorksInCallerBuffer). The buffer
    // must stay where it is until ReleaseCallerBuffer or the next BeginPage.
    void UseCallerBuffer(uint8_t* bits, int32_t stride);
    // Whether the working image is the caller's buffer.
    bool WorksInCallerBuffer() const {
        return workImage != nullptr && callerBits != nullptr && workImage->bits == callerBits;
    }
    // Lets go of the caller's buffer: the working image keeps its size (matching
    // reads it) and has no pixels, so Erase answers kNotDetected.
    void ReleaseCallerBuffer();
    // LoadPage with the engine's own gray conversion, then DetectLoaded.
    ResultCode Detect(const HostPage& page, int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Erases the detected lines (once per detector), copies the first `rowCount`
    // rows of the 1-bit page into `rows` and hands back the skew. kNotDetected or
    // kBadArguments, writing nothing, when there is nothing to erase or no output.
    ResultCode Erase(uint8_t* const* rows, int32_t rowCount, double* skewOut);
    // Best template identifier and score, as the store is ranked. kNoDetector or
    // kBadArguments without a detector or outputs, kNoMemory (-1 and 0.0) when the
    // copies cannot be had.
    ResultCode Match(int32_t* idOut, double* scoreOut) const;
    // Every record's score in store order (see ScoreEveryTemplate), with the
    // record's expected scale when `expectedScales` is given. kNoDetector, or
    // kNoMemory with `scores` empty.
    ResultCode ScoreTemplates(std::vector<double>& scores, const std::vector<double>* expectedScales) const;
    // The detected lines registered on record `index` of the store. False when there
    // is no such record or detector, or the lines cannot be registered.
    bool RegisterOn(int32_t index, double expectedScale, TemplateRegistration& out) const;

    // ---- the five calls as a host makes them ----
    // The exports' calls with their return values, for in-process hosts (tests,
    // benchmarks): the core's calls above, mapped as the export shell maps them.
    int32_t LoadLineTemplate(const char* path) { return ExportResult(LoadTemplates(path)); }
    int32_t DetectFrame(uint8_t* const* hostRows, int32_t width, int32_t height, int32_t bitsPerPixel,
                        int32_t left, int32_t top, int32_t right, int32_t bottom) {
        return ExportResult(Detect(HostPage{hostRows, width, height, bitsPerPixel}, left, top, right, bottom));
    }
    int32_t EraseLine(uint8_t* const* hostRows, int32_t /*ignored*/, int32_t rowCount, double* skewOut) {
        return ExportResult(Erase(hostRows, rowCount, skewOut));
    }
    int32_t LineMatch(int32_t* idOut, double* scoreOut) const { return ExportResult(Match(idOut, scoreOut)); }
    void FreeLineTemplate() { FreeTemplates(); }

    // ---- results of the page ----
    bool HasDetector() const { return detector != nullptr && workImage != nullptr; }
    bool FrameDetected() const { return frameDetected != 0; }
    double Skew() const { return skew; }
    DetectedPage Detected() const;
    LineSet Horizontal() const;
    LineSet Vertical() const;
    // The working image: the loaded page in black and white, after detection with
    // the gaps it bridged, after Erase erased; null without a detector.
    const CImageData* WorkingPage() const { return workImage.get(); }
    // The page as binarized, kept beside the working image for "ClearBridgedGaps";
    // null when that key is off.
    const CImageData* BinarizedPage() const { return binarizedPage.get(); }
    // The settings record of the last detection; null without a detector.
    const ProfileSettings* Settings() const { return detector ? &detector->settings : nullptr; }
    // How many lines the last erasure erased; 0 before it or without a detector.
    int32_t ErasedLines() const;
    const CTemplateStore& Templates() const { return templates; }

    // Makes `image` the host's page at 1 bit per pixel: a copy of a 1-bit page, the
    // frame binarizer's result for an 8-bit page and, through gray conversion
    // `grayType` (0: luminance, the exports'), for a 24-bit page. kBadRows for rows,
    // sizes or depths that cannot be taken, kNoMemory for a page that cannot be had.
    // With a pool of several threads the binarization runs in row bands on it, to
    // the same page.
    static ResultCode LoadPageRows(uint8_t* const* hostRows, int32_t width, int32_t height, int32_t bitsPerPixel,
                                   CRasterImage& image, int32_t grayType = 0, CTaskPool* pool = nullptr);
    // Writes the host's page into the rows of a white 1-bit page of its size (as
    // LoadPageRows makes it, without making the image). kNoMemory when the gray
    // page a colour page goes through cannot be had.
    static ResultCode WritePageRows(uint8_t* const* hostRows, int32_t width, int32_t height, int32_t bitsPerPixel,
                                    uint8_t* const* out, int32_t outStride, int32_t grayType,
                                    CTaskPool* pool = nullptr);
    // Whether LoadPageRows would take these rows (it may still run out of memory).
    static bool CanLoadPageRows(uint8_t* const* hostRows, int32_t width, int32_t height, int32_t bitsPerPixel);

private:
    // Whether detection needs the page as binarized kept beside the working image:
    // always when the keys are read at detection, else only for "ClearBridgedGaps"
    // or "OffToneInkMargin" in the settings record given ahead.
    bool KeepsBinarizedPage() const;
    // LoadPage with the copy kept: the page is binarized into `loadedCopy` and the
    // working image made a copy of it. A page that fails to binarize changes
    // nothing; a failed copy leaves nothing detected.
    ResultCode LoadKeepingCopy(const HostPage& page, int32_t grayType);
    // LoadPage without that copy: the page is binarized straight into the working
    // image. A page that fails to load leaves nothing detected.
    ResultCode LoadIntoWorkImage(const HostPage& page, int32_t grayType);
    // Makes the working image a view of the caller's buffer for a page of this size.
    void ViewCallerBuffer(int32_t width, int32_t height);
    // After a detection with the copy kept: keeps what the erasure keys read.
    void KeepForErasure();
    // Keeps a copy of the page as scanned for "OffToneInkMargin"; leaves tonePage
    // null for a 1-bit page, a size that is not the working image's, or no memory.
    void KeepTonePage(const HostPage& page);

    // Handed to the binarizer and the detector of every page: with several threads
    // the binarizer's rows, the two directions and the strips of each run on it.
    // Not owned; null in the exports.
    CTaskPool* pool = nullptr;
    ProfileSource profileSource;
    int32_t frameDetected = 0;
    double skew = 0.0;
    CTemplateStore templates;
    std::unique_ptr<CFrameDetector> detector;
    std::unique_ptr<CRasterImage> workImage;
    // Between LoadPage and DetectLoaded: the page as binarized, when kept, and the
    // page as scanned (valid only until DetectLoaded returns).
    std::unique_ptr<CRasterImage> loadedCopy;
    HostPage scannedPage;
    // The caller's buffer for the next page (UseCallerBuffer) and its row table.
    uint8_t* callerBits = nullptr;
    int32_t callerStride = 0;
    std::vector<uint8_t*> callerRows;
    // The last page as binarized, before detection bridged gaps in the working
    // image; kept only when the profile's "ClearBridgedGaps" is on, else null.
    std::unique_ptr<CRasterImage> binarizedPage;
    // With "OffToneInkMargin": the last page as scanned, the page as binarized
    // (when binarizedPage is not kept) and the margin; else null and 0.
    std::unique_ptr<CRasterImage> tonePage;
    std::unique_ptr<CRasterImage> toneBinarized;
    int32_t toneMargin = 0;
};
