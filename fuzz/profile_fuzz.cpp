// Profile text through the reader and the parameter block, then a detection and
// an erasure with those parameters on a small page picked from the input, with
// key overrides on top of the file as presets give them. The text and the
// overrides pick from every key the reader knows, at extremes, alone or over
// the ocr preset.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "detect/detect_params.h"
#include "detect/presets.h"
#include "engine/line_engine.h"
#include "fixtures/page_drawing.h"
#include "fuzz_support.h"
#include "platform/profile.h"

namespace {

using fuzz::ByteReader;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "profile fuzz: %s\n", what);
    std::abort();
}

// A 360 x 280 page: a small ruled table, a patch of dense noise, text, the shapes
// the preset's keys look for (check boxes, one ticked; a row of character boxes; a
// comb), or several. The patch is small because the smallest parameters make
// noise the slowest page.
CRasterImage SmallPage(uint8_t kind) {
    fixtures::Page page(360, 280);
    if (kind & 16) {
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t x = 30 + 50 * k;
            fixtures::HLine(page, x, x + 34, 30, 2);
            fixtures::HLine(page, x, x + 34, 64, 2);
            fixtures::VLine(page, x, 30, 65, 2);
            fixtures::VLine(page, x + 34, 30, 65, 2);
        }
        fixtures::Segment(page, 88, 40, 100, 58, 2, fixtures::kTextInk);
        fixtures::HLine(page, 30, 330, 120, 2);
        fixtures::HLine(page, 30, 330, 166, 2);
        for (int32_t x = 30; x <= 330; x += 30) fixtures::VLine(page, x, 120, 167, 2);
        fixtures::HLine(page, 30, 330, 250, 2);
        for (int32_t x = 30; x <= 330; x += 25) fixtures::VLine(page, x, 232, 250, 2);
    }
    if (kind & 1) {
        for (int32_t k = 0; k < 5; ++k) fixtures::HLine(page, 20, 340, 20 + 60 * k, 1 + k % 3);
        for (int32_t k = 0; k < 4; ++k) fixtures::VLine(page, 20 + 100 * k, 20, 260, 1 + k % 2);
    }
    if (kind & 2) {
        uint32_t state = 12345u + kind;
        for (int32_t y = 100; y < 200; ++y)
            for (int32_t x = 100; x < 220; ++x) {
                state = state * 1103515245u + 12345u;
                if ((state >> 24) < 77) page.Set(x, y, fixtures::kTextInk);
            }
    }
    if (kind & 4) {
        for (int32_t r = 0; r < 4; ++r) fixtures::TextRow(page, 30, 35 + 60 * r, 12, 24, 3u + r);
    }
    return fixtures::ToRaster(page, kind & 8 ? 8 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    const uint8_t mode = in.U8();
    const uint8_t pageKind = in.U8();
    const std::string text = mode & 8   ? fuzz::ProfileTextOverOcrPreset(in, in.U8() % 12)
                             : mode & 1 ? fuzz::ProfileText(in, in.U8() % 12)
                                        : in.Bytes(in.U16() % 4096);

    CProfileFile profile;
    profile.LoadText(text);
    const DirLineParams fromText = ParametersFrom(SettingsFromProfile(profile));
    const std::string path = fuzz::WriteScratch("profile.ini", text);
    const DirLineParams fromFile = ReadParametersFrom(path);
    if (std::memcmp(&fromText, &fromFile, sizeof fromText) != 0) Fail("text and file give different parameters");
    if (fromText.filterSmallDscc > 1 || fromText.rls > 1 || fromText.hasSlantLine > 1 || fromText.filterSmallDscc < 0 ||
        fromText.rls < 0 || fromText.hasSlantLine < 0)
        Fail("a switch other than 0 or 1");

    CLineEngine engine;
    ProfileSource source;
    source.path = path;
    // Overrides as a preset gives them (the ocr preset itself now and then), then
    // picked keys at picked values, which win over both.
    if (mode & 4) source.overrides = *FindPreset("ocr");
    const int32_t overrides = in.U8() % 8;
    for (int32_t k = 0; k < overrides; ++k)
        source.overrides.emplace_back(fuzz::PickedProfileKey(in.U8()), fuzz::ProfileValue(in));
    engine.SetProfileSource(std::move(source));
    if (engine.LoadLineTemplate(fuzz::WriteScratch("empty.tpl", "").c_str()) != 1) Fail("an empty store was refused");
    CRasterImage page = SmallPage(pageKind);
    int32_t left = 0, top = 0, right = page.width - 1, bottom = page.height - 1;
    if (mode & 2) {
        left = in.U8() % 100;
        top = in.U8() % 100;
        right = page.width - 1 - in.U8() % 100;
        bottom = page.height - 1 - in.U8() % 100;
    }
    if (engine.DetectFrame(page.rows, page.width, page.height, page.bitCount, left, top, right, bottom) == 1) {
        CRasterImage out;
        if (out.Create(page.width, page.height, 1, 300) != 1) return 0;
        double skew = 0.0;
        if (engine.EraseLine(out.rows, 0, out.height, &skew) != 1) Fail("a detected page was not erased");
        int32_t id = 0;
        double score = 0.0;
        (void)engine.LineMatch(&id, &score);
    }
    return 0;
}
