// The five exports driven by a short program of calls read from the input: a
// profile (any key the reader knows, alone or over the ocr preset) and a
// template file, then up to 12 calls of detection (pages of 1, 8 and
// 24 bits, absurd sizes and depths, rectangles inside, on and outside the page),
// erasure into guarded host rows, matching, loading and freeing. Every call's
// writes are checked against what the host allowed.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <string>

#include "detect/detect_params.h"
#include "fuzz_support.h"
#include "host_page.h"
#include "quillet/quillet.h"

namespace {

using fuzz::ByteReader;
using fuzz::HostRows;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "exports fuzz: %s\n", what);
    std::abort();
}

// What the host knows about the engine: a detector exists after a successful
// LoadLineTemplate, and the working page is the last one handed to a detection
// that the engine could take.
struct HostView {
    bool loaded = false;
    int32_t width = 0;
    int32_t height = 0;
    bool pageKept = false;
};

// The profile: none, picked keys (every key the reader knows, at extremes), raw
// bytes, or picked keys over the ocr preset.
void SetProfile(ByteReader& in) {
    const uint8_t mode = in.U8() % 4;
    if (mode == 0) {
        SetProfilePath(fuzz::ScratchPath("no-such-profile.ini"));
        return;
    }
    const std::string text = mode == 1   ? fuzz::ProfileText(in, in.U8() % 10)
                             : mode == 3 ? fuzz::ProfileTextOverOcrPreset(in, in.U8() % 10)
                                         : in.Bytes(in.U8());
    SetProfilePath(fuzz::WriteScratch("profile.ini", text));
}

void LoadTemplates(ByteReader& in, HostView& view) {
    const uint8_t mode = in.U8() % 4;
    int32_t r = 0;
    if (mode == 0) {
        r = LoadLineTemplate(fuzz::ScratchPath("no-such-templates.tpl").c_str());
        if (r != 0) Fail("a missing template file was loaded");
        return;  // the engine keeps what it had
    }
    if (mode == 1) {
        r = LoadLineTemplate(nullptr);
        if (r != 0) Fail("a null template path was loaded");
        return;
    }
    const std::string bytes = mode == 2 ? in.Bytes(in.U16() % 12000) : fuzz::TemplateFileBytes(in);
    r = LoadLineTemplate(fuzz::WriteScratch("templates.tpl", bytes).c_str());
    if (r != 1) Fail("a readable template file was refused");
    view.loaded = true;
    view.pageKept = false;
    view.width = view.height = 0;
}

// The rectangle of one detection: the whole page, a part, its edges, or outside.
void PickRectangle(ByteReader& in, int32_t w, int32_t h, int32_t rect[4]) {
    const uint8_t kind = in.U8() % 5;
    switch (kind) {
        case 0: rect[0] = 0, rect[1] = 0, rect[2] = w - 1, rect[3] = h - 1; break;
        case 1:
            rect[0] = in.U16() % w, rect[1] = in.U16() % h;
            rect[2] = rect[0] + in.U16() % (w - rect[0]), rect[3] = rect[1] + in.U16() % (h - rect[1]);
            break;
        case 2:  // one pixel past an edge, or a line on the edge
            rect[0] = in.U8() & 1 ? -1 : 0, rect[1] = in.U8() & 1 ? -1 : 0;
            rect[2] = in.U8() & 1 ? w : w - 1, rect[3] = in.U8() & 1 ? h : h - 1;
            if (in.U8() & 1) rect[0] = rect[2];
            if (in.U8() & 1) rect[1] = rect[3];
            break;
        case 3:
            for (int32_t k = 0; k < 4; ++k) rect[k] = fuzz::ExtremeInt(in.U8());
            break;
        default:  // inverted
            rect[0] = w - 1, rect[1] = h - 1, rect[2] = in.U16() % w, rect[3] = in.U16() % h;
            break;
    }
}

void Detect(ByteReader& in, HostView& view) {
    static const int32_t kDepths[] = {1, 8, 24, 0, 2, 4, 16, 32, -1, 25, std::numeric_limits<int32_t>::max()};
    const int32_t depth = kDepths[in.U8() % (sizeof kDepths / sizeof kDepths[0])];
    const uint8_t rowsKind = in.U8() % 8;
    if (rowsKind == 7) {
        // Absurd sizes with no rows: refused before anything is read.
        const int32_t w = fuzz::ExtremeInt(in.U8());
        const int32_t h = fuzz::ExtremeInt(in.U8());
        int32_t rect[4];
        for (int32_t& v : rect) v = fuzz::ExtremeInt(in.U8());
        if (DetectFrame(nullptr, w, h, depth, rect[0], rect[1], rect[2], rect[3]) != 0)
            Fail("a page without rows was detected");
        return;
    }
    int32_t w = 0, h = 0;
    fuzz::PickPageSize(in, w, h);
    HostRows rows(h, fuzz::HostStride(w, depth), 0xFF * (depth != 1));
    fuzz::DrawHostPage(in, w, h, depth, rows);
    int32_t rect[4];
    PickRectangle(in, w, h, rect);
    const bool broken = rowsKind == 6;
    if (broken) rows.DropRow(in.U16() % h);
    HostRows before = rows;
    const int32_t r = DetectFrame(rows.Pointers(), w, h, depth, rect[0], rect[1], rect[2], rect[3]);
    if (r != 0 && r != 1) Fail("detection returned neither 0 nor 1");
    for (int32_t y = 0; y < h; ++y)
        if (!rows.RowEquals(before, y)) Fail("detection wrote into the host's page");
    const bool taken = view.loaded && !broken && (depth == 1 || depth == 8 || depth == 24);
    if (r == 1 && !taken) Fail("a page the engine cannot take was detected");
    if (taken) {
        view.pageKept = true;
        view.width = w;
        view.height = h;
    }
}

void Erase(ByteReader& in, const HostView& view) {
    const int32_t h = view.height;
    const int32_t w = view.width;
    // Row counts around the page's height and at the extremes.
    const int32_t counts[] = {-1, 0, 1, h - 1, h, h + 1, std::numeric_limits<int32_t>::max(),
                              std::numeric_limits<int32_t>::min(), static_cast<int32_t>(in.U16() % (h + 3))};
    const int32_t rowCount = counts[in.U8() % (sizeof counts / sizeof counts[0])];
    const uint8_t flags = in.U8();
    const int32_t given = view.pageKept ? h + 2 : 3;
    HostRows rows(given, fuzz::HostStride(view.pageKept ? w : 64, 1), 0x5A);
    if (flags & 4) rows.DropRow(in.U16() % given);
    const HostRows before = rows;
    double skew = 12345.0;
    const int32_t r = EraseLine(flags & 1 ? nullptr : rows.Pointers(), fuzz::ExtremeInt(in.U8()), rowCount,
                                flags & 2 ? nullptr : &skew);
    if (r != 0 && r != 1) Fail("erasure returned neither 0 nor 1");
    if (!rows.GuardsIntact()) Fail("erasure wrote past the 1-bit stride of a row");
    int32_t written = 0;
    if (r == 1) {
        if (!view.pageKept) Fail("erasure succeeded without a page");
        written = rowCount < 0 ? 0 : std::min(rowCount, h);
    } else if (skew != 12345.0) {
        Fail("a failed erasure wrote the skew");
    }
    for (int32_t y = written; y < given; ++y)
        if (!rows.RowEquals(before, y)) Fail("erasure wrote a row it was not given");
}

void Match(ByteReader& in) {
    const uint8_t flags = in.U8();
    int32_t id = -7;
    double score = -7.0;
    const int32_t r = LineMatch(flags & 1 ? nullptr : &id, flags & 2 ? nullptr : &score);
    if (r != 0 && r != 1) Fail("matching returned neither 0 nor 1");
    if (r == 1 && (flags & 3) == 0 && !(score >= 0.0 && score <= 1.0)) Fail("a score outside 0 .. 1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    HostView view;
    FreeLineTemplate();
    SetProfile(in);
    LoadTemplates(in, view);
    for (int32_t call = 0; call < 12 && !in.Empty(); ++call) {
        switch (in.U8() % 6) {
            case 0:
            case 1: Detect(in, view); break;
            case 2: Erase(in, view); break;
            case 3: Match(in); break;
            case 4: LoadTemplates(in, view); break;
            default:
                FreeLineTemplate();
                view = HostView{};
                break;
        }
    }
    FreeLineTemplate();
    return 0;
}
