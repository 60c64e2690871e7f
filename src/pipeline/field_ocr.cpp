// Field OCR on Tesseract: one engine per thread, started on first use; the crop
// goes in as an 8-bit page with a white border, read as a single line.
#include "pipeline/field_ocr.h"

#include <vector>

#ifdef QUILLET_HAVE_TESSERACT
#include <tesseract/baseapi.h>

#include <memory>
#endif

namespace quillet {

#ifdef QUILLET_HAVE_TESSERACT
namespace {

// White border around the crop, pixels: the engine reads glyphs touching the
// image edge poorly.
constexpr int32_t kBorder = 10;

struct TessEngine {
    tesseract::TessBaseAPI api;
    bool ready = false;
    bool tried = false;
    ~TessEngine() {
        if (ready) api.End();
    }
};

TessEngine& ThreadEngine() {
    thread_local TessEngine engine;
    if (!engine.tried) {
        engine.tried = true;
        engine.ready = engine.api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) == 0;
        if (engine.ready) engine.api.SetVariable("debug_file", "/dev/null");
    }
    return engine;
}

std::vector<uint8_t> GrayWithBorder(const PageImage& crop, int32_t& w, int32_t& h) {
    w = crop.width + 2 * kBorder;
    h = crop.height + 2 * kBorder;
    std::vector<uint8_t> gray(static_cast<size_t>(w) * static_cast<size_t>(h), 255);
    for (int32_t y = 0; y < crop.height; ++y) {
        const uint8_t* row = crop.Row(y);
        uint8_t* out = gray.data() + static_cast<size_t>(y + kBorder) * static_cast<size_t>(w) + kBorder;
        for (int32_t x = 0; x < crop.width; ++x)
            if ((row[x >> 3] >> (7 - (x & 7))) & 1) out[x] = 0;
    }
    return gray;
}

}  // namespace
#endif

bool FieldOcrBuilt() {
#ifdef QUILLET_HAVE_TESSERACT
    return true;
#else
    return false;
#endif
}

bool ReadFieldLine(const PageImage& crop, int32_t dpi, bool digits, std::string& text, double& confidence,
                   std::string& reason) {
    text.clear();
    confidence = 0.0;
#ifdef QUILLET_HAVE_TESSERACT
    if (crop.bitsPerPixel != 1 || crop.Empty()) return true;
    TessEngine& engine = ThreadEngine();
    if (!engine.ready) {
        reason = "OCR cannot start: Tesseract's English data (tesseract-ocr-eng) is missing";
        return false;
    }
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> gray = GrayWithBorder(crop, w, h);
    tesseract::TessBaseAPI& api = engine.api;
    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    api.SetVariable("tessedit_char_whitelist", digits ? "0123456789" : "");
    api.SetImage(gray.data(), w, h, 1, w);
    api.SetSourceResolution(dpi > 0 ? dpi : 300);
    std::unique_ptr<char[]> utf8(api.GetUTF8Text());
    if (utf8) {
        text = utf8.get();
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    }
    confidence = text.empty() ? 0.0 : static_cast<double>(api.MeanTextConf());
    api.Clear();
    return true;
#else
    (void)crop;
    (void)dpi;
    (void)digits;
    reason = "this build has no OCR (Tesseract's library was not found when it was built)";
    return false;
#endif
}

}  // namespace quillet
