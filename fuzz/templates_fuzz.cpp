// Template file bytes through the store and matching: the bytes are read as a
// file and from memory (both must give the same records, which encode back to
// the same bytes), matched against the lines of a drawn form and against lines
// picked from the input, and a record is built from those lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "detect/frame_detector.h"
#include "fixtures/page_drawing.h"
#include "fuzz_support.h"
#include "match/normalise.h"
#include "match/score.h"
#include "match/template_builder.h"

namespace {

using fuzz::ByteReader;

// Prints before aborting, since the abort is what makes the fuzzer keep the input as a crash, and
// the text is all that tells one broken rule from another.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "templates fuzz: %s\n", what);
    std::abort();
}

// The lines of a small drawn form, detected once.
struct FormLines {
    // Both lists stay empty and the skew stays 0 when the detection does not succeed; matching
    // then simply runs with no lines.
    std::vector<FrameLine> horizontal;
    std::vector<FrameLine> vertical;
    int32_t width = 0;
    int32_t height = 0;
    double skew = 0.0;
};

const FormLines& DetectedForm() {
    // A function-local static runs the lambda on the first call only, so later inputs reuse the
    // same lines. Nothing from the fuzz input may enter here, or a crash would depend on which
    // input came first.
    static const FormLines form = [] {
        FormLines f;
        fixtures::FormLayout layout = fixtures::SmallFormLayout();
        layout.text = false;
        CRasterImage page = fixtures::ToRaster(fixtures::DrawForm(layout), 1);
        CFrameDetector detector;
        // Points at a scratch name that is not written here, so a profile lying in the working
        // directory does not change the drawn form's lines.
        detector.profileSource.path = fuzz::ScratchPath("no-such-profile.ini");
        if (detector.Detect(page, 0, 0, page.width - 1, page.height - 1) == kDetectDone) {
            // Copies the first lineCount entries rather than the whole container, because
            // lineCount is what tells how many are found lines.
            f.horizontal.assign(detector.horizontal.lines.begin(),
                                detector.horizontal.lines.begin() + detector.horizontal.lineCount);
            f.vertical.assign(detector.vertical.lines.begin(),
                              detector.vertical.lines.begin() + detector.vertical.lineCount);
            f.skew = detector.EstimatePageSkew();
        }
        // Set outside the success branch, so matching gets the real page size even without lines.
        f.width = page.width;
        f.height = page.height;
        return f;
    }();
    return form;
}

// Takes eleven bytes, one per field, in this fixed order. Reordering the reads gives saved inputs
// another meaning.
FrameLine PickLine(ByteReader& in) {
    FrameLine l{};
    auto coord = [&in] {
        const uint8_t b = in.U8();
        // A byte below 128 gives an ordinary coordinate from 0 to 1270 in steps of 10 (37 becomes
        // 370); the others go to the extreme values.
        return b < 128 ? static_cast<int32_t>(b) * 10 : fuzz::ExtremeInt(b);
    };
    l.candidate = fuzz::ExtremeInt(in.U8());
    l.kind = fuzz::ExtremeInt(in.U8());
    l.x1 = coord();
    l.y1 = coord();
    l.x2 = coord();
    l.y2 = coord();
    l.angle = fuzz::ExtremeDouble(in.U8());
    l.width = fuzz::ExtremeDouble(in.U8());
    l.quality = fuzz::ExtremeDouble(in.U8());
    l.offSkew = fuzz::ExtremeInt(in.U8());
    l.reliable = fuzz::ExtremeInt(in.U8());
    return l;
}

void CheckMatch(const CTemplateStore& store, const FrameLine* h, int32_t nh, const FrameLine* v, int32_t nv,
                int32_t width, int32_t height, double skew) {
    // Neither start value is a legal result, so a call that returns 1 without writing its outputs
    // fails the checks below.
    int32_t id = -7;
    double score = -7.0;
    if (MatchTemplates(store, 1, h, nh, v, nv, width, height, skew, &id, &score) == 1) {
        // Written as a negated range so that NaN fails too: every comparison with NaN is false.
        if (!(score >= 0.0 && score <= 1.0)) Fail("a score outside 0 .. 1");
        if (store.Count() == 0 && id != -1) Fail("an empty store matched an identifier");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    const uint8_t mode = in.U8();
    const std::string bytes = mode & 1 ? fuzz::TemplateFileBytes(in) : in.Bytes(in.U16());

    CTemplateStore fromFile;
    CTemplateStore fromMemory;
    if (ReadTemplateFile(fuzz::WriteScratch("templates.tpl", bytes), fromFile) != 1) Fail("a file was not read");
    if (ReadTemplateBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), fromMemory) != 1)
        Fail("bytes were not read");
    if (fromFile.Count() != static_cast<int32_t>(bytes.size() / kTemplateRecordBytes) ||
        fromMemory.Count() != fromFile.Count())
        Fail("a record count differs from the whole blocks");
    for (int32_t i = 0; i < fromFile.Count(); ++i) {
        uint8_t encoded[kTemplateRecordBytes];
        EncodeTemplateRecord(fromFile.Record(i), encoded);
        if (std::memcmp(encoded, bytes.data() + static_cast<size_t>(i) * kTemplateRecordBytes, sizeof encoded) != 0)
            Fail("a record does not encode back to its bytes");
        if (UsedHorizontalCount(fromFile.Record(i)) < 0 || UsedHorizontalCount(fromFile.Record(i)) > kTemplateSlots ||
            UsedVerticalCount(fromFile.Record(i)) < 0 || UsedVerticalCount(fromFile.Record(i)) > kTemplateSlots)
            Fail("a used count outside the slots");
    }

    const FormLines& form = DetectedForm();
    CheckMatch(fromFile, form.horizontal.data(), static_cast<int32_t>(form.horizontal.size()), form.vertical.data(),
               static_cast<int32_t>(form.vertical.size()), form.width, form.height, form.skew);

    // Detected lines picked from the input, on a page of picked size and skew.
    std::vector<FrameLine> h(in.U8() % 60);
    std::vector<FrameLine> v(in.U8() % 60);
    for (FrameLine& l : h) l = PickLine(in);
    for (FrameLine& l : v) l = PickLine(in);
    const int32_t width = fuzz::ExtremeInt(in.U8());
    const int32_t height = fuzz::ExtremeInt(in.U8());
    const double skew = fuzz::ExtremeDouble(in.U8());
    CheckMatch(fromFile, h.data(), static_cast<int32_t>(h.size()), v.data(), static_cast<int32_t>(v.size()), width,
               height, skew);

    LineTemplate built{};
    int32_t droppedH = 0, droppedV = 0;
    const ResultCode r = BuildTemplateRecord(fuzz::ExtremeInt(in.U8()), h.data(), static_cast<int32_t>(h.size()),
                                          v.data(), static_cast<int32_t>(v.size()), width, height, skew, built,
                                          &droppedH, &droppedV);
    if (r == kBuildDone) {
        if (UsedHorizontalCount(built) + droppedH != static_cast<int32_t>(h.size()) ||
            UsedVerticalCount(built) + droppedV != static_cast<int32_t>(v.size()))
            Fail("a built record lost lines it did not report");
        CTemplateStore one;
        if (!one.Append(built)) return 0;
        CheckMatch(one, h.data(), static_cast<int32_t>(h.size()), v.data(), static_cast<int32_t>(v.size()), width,
                   height, skew);
    }
    return 0;
}
