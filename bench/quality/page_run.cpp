// The engine run and the variant syntax of the command line.
#include "page_run.h"

#include <chrono>
#include <cstring>
#include <utility>

#include "engine/line_engine.h"

namespace quality {

namespace {

// Turns a command-line variant into profile overrides and runs one page through a fresh engine
// with them. ParseVariant fills a Variant that holds no resolution yet; RunEngine has VariantKeys
// add it for the page at hand, then detects, erases and copies the results out of the local
// engine. BinarizedPage needs no variant and gives the image that a cleaned page can be compared
// with.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

}  // namespace

bool ParseVariant(const std::string& text, Variant& out, std::string& error) {
    out = Variant();
    std::string body = text;
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
        out.name = Trim(text.substr(0, colon));
        body = text.substr(colon + 1);
    } else {
        out.name = Trim(text);
    }
    // The two shorthands are swapped in before splitting and only when they are the whole body:
    // "x:ocr" expands, while "default,dpi" fails because the item "default" has no '='.
    if (Trim(body) == "default") body = "";
    else if (Trim(body) == "ocr") body = "preset=ocr,dpi";
    size_t start = 0;
    // The step to end + 1 after the last item moves start past body.size() and ends the loop.
    // Empty items, as in "a=1,,dpi", are skipped, so an empty body yields no keys.
    while (start <= body.size()) {
        size_t end = body.find(',', start);
        if (end == std::string::npos) end = body.size();
        const std::string item = Trim(body.substr(start, end - start));
        start = end + 1;
        if (item.empty()) continue;
        if (item == "dpi") {
            out.pageDpi = true;
            continue;
        }
        const size_t eq = item.find('=');
        // "=5" is refused for its missing key, but "KEY=" passes with an empty value.
        if (eq == std::string::npos || eq == 0) {
            error = "'" + item + "' is not KEY=VALUE, preset=NAME or dpi";
            return false;
        }
        const std::string key = Trim(item.substr(0, eq)), value = Trim(item.substr(eq + 1));
        if (key == "preset") {
            const ProfileOverrides* keys = FindPreset(value);
            if (keys == nullptr) {
                error = "unknown preset '" + value + "'";
                return false;
            }
            // Keys are appended in the order written and repeats are kept, so a later item never
            // replaces an earlier entry here.
            out.keys.insert(out.keys.end(), keys->begin(), keys->end());
        } else {
            out.keys.emplace_back(key, value);
        }
    }
    if (out.name.empty()) out.name = "default";
    return true;
}

ProfileOverrides VariantKeys(const Variant& v, int32_t dpi) {
    ProfileOverrides keys = v.keys;
    if (v.pageDpi) keys.emplace_back("PageDpi", std::to_string(dpi));
    return keys;
}

CRasterImage BinarizedPage(const CRasterImage& page) {
    CRasterImage out;
    if (CLineEngine::LoadPageRows(page.rows, page.width, page.height, page.bitCount, out) != ResultCode::kOk)
        return CRasterImage();
    return out;
}

EngineRun RunEngine(const CRasterImage& page, int32_t dpi, const Variant& v, const std::string& profilePath) {
    EngineRun run;
    CLineEngine engine;
    if (engine.LoadLineTemplate("/dev/null") == 0) return run;
    ProfileSource profile;
    profile.path = profilePath;
    profile.overrides = VariantKeys(v, dpi);
    engine.SetProfileSource(std::move(profile));
    const int32_t stride = static_cast<int32_t>(CImageData::StrideFor(page.width, 1));
    std::vector<uint8_t> out(static_cast<size_t>(stride) * page.height);
    std::vector<uint8_t*> outRows(page.height);
    for (int32_t y = 0; y < page.height; ++y) outRows[y] = out.data() + static_cast<size_t>(y) * stride;

    const auto t0 = std::chrono::steady_clock::now();
    run.detected = engine.DetectFrame(page.rows, page.width, page.height, page.bitCount, 0, 0, page.width - 1,
                                      page.height - 1);
    run.erased = engine.EraseLine(outRows.data(), 0, page.height, &run.skewRadians);
    const auto t1 = std::chrono::steady_clock::now();
    run.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();

    run.after = std::make_unique<CRasterImage>();
    if (run.after->Create(page.width, page.height, 1, dpi) == 1) {
        for (int32_t y = 0; y < page.height; ++y) std::memcpy(run.after->rows[y], outRows[y], static_cast<size_t>(stride));
    }
    {
        const LineSet sets[2] = {engine.Horizontal(), engine.Vertical()};
        for (int32_t s = 0; s < 2; ++s) {
            for (int32_t i = 0; i < sets[s].count; ++i) {
                const FrameLine& l = sets[s].lines[i];
                run.lines.push_back({static_cast<double>(l.x1), static_cast<double>(l.y1), static_cast<double>(l.x2),
                                     static_cast<double>(l.y2), s == 0});
            }
        }
    }
    return run;
}

}  // namespace quality
