// One corpus page through the engine as a host drives it: LoadLineTemplate,
// DetectFrame over the whole page, EraseLine, with a variant's profile overrides.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "detect/presets.h"
#include "image/image_data.h"
#include "line_scores.h"

namespace quality {

// A named set of profile overrides. With `pageDpi` the page's resolution is
// passed as the PageDpi key after the listed keys.
struct Variant {
    std::string name;
    ProfileOverrides keys;
    bool pageDpi = false;
};

// Parses a variant: "[NAME:]ITEM,ITEM,..." where an item is KEY=VALUE, preset=NAME
// (that preset's keys), or dpi (PageDpi = the page's resolution). "default" is no
// keys, "ocr" is "preset=ocr,dpi". Without a NAME the text itself names it.
// Returns false with `error` set for an unknown preset or an item of another form.
bool ParseVariant(const std::string& text, Variant& out, std::string& error);

// The overrides a variant hands to the engine for a page of `dpi`.
ProfileOverrides VariantKeys(const Variant& v, int32_t dpi);

struct EngineRun {
    int32_t detected = 0;  // DetectFrame's result
    int32_t erased = 0;    // EraseLine's result
    std::unique_ptr<CRasterImage> after;   // the cleaned page EraseLine handed back
    std::vector<FoundLine> lines;
    double skewRadians = 0.0;
    double ms = 0.0;  // DetectFrame + EraseLine, wall time
};

// The page binarized as the engine binarizes a host's page (before detection,
// which may fill small white gaps of the work image). Empty when it cannot be made.
CRasterImage BinarizedPage(const CRasterImage& page);

// Runs the page. `profilePath` is the profile file under the overrides ("/dev/null"
// for none, so a form.ini in the working directory never leaks in).
EngineRun RunEngine(const CRasterImage& page, int32_t dpi, const Variant& v, const std::string& profilePath);

}  // namespace quality
