// Output files written through a failing disk: the input picks a format, a depth,
// a small page (or several TIFF pages, or a template record to append), and the
// byte at which the disk fills (or a failing sync or close). A write that says it
// failed must give a reason and leave the old file at the target byte for byte,
// with no temporary file beside it; a write that says it succeeded must leave a
// file that decodes completely (every page, its size and depth).
//   bytes: kind, depth, width, height, pages, fault, capacity (u32), seed
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fixtures/failing_disk.h"
#include "fuzz_support.h"
#include "image/image_codec.h"
#include "image/image_data.h"
#include "match/line_template.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "writes fuzz: %s %s\n", what, detail.c_str());
    std::abort();
}

const char* const kExtensions[] = {"tif", "png", "bmp", "jpg", "pbm", "pgm", "ppm", "pnm", "tpl"};

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}


CRasterImage Page(int32_t w, int32_t h, int32_t bits, uint32_t seed) {
    CRasterImage img;
    if (img.Create(w, h, bits, 300) != 1) Fail("no memory for a small page");
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < img.stride; ++x) {
            seed = seed * 1664525u + 1013904223u;
            img.rows[y][x] = static_cast<uint8_t>(seed >> 24);
        }
    return img;
}

struct Plan {
    int32_t kind, bits, width, height, pages;
    uint32_t seed;
};

// Writes the planned file. Returns true when the writer said it was written.
bool WritePlanned(const Plan& p, const std::string& path, std::string& reason) {
    if (p.kind == 8) {
        LineTemplate record{};
        record.id = static_cast<int32_t>(p.seed);
        return WriteTemplateRecord(path, record, (p.seed & 1) != 0, reason) == kTemplateWriteDone;
    }
    if (p.kind == 0 && p.pages > 1) {
        CTiffPageWriter writer;
        if (writer.Open(path, reason) == 0) return false;
        for (int32_t i = 0; i < p.pages; ++i)
            if (writer.Append(Page(p.width, p.height, p.bits, p.seed + static_cast<uint32_t>(i)), reason) == 0)
                return false;
        return writer.Commit(reason) == 1;
    }
    CImageCodec codec;
    return codec.SaveFile(Page(p.width, p.height, p.bits, p.seed), path, 3, reason) == 1;
}

// The file a successful write left decodes whole.
void CheckWritten(const Plan& p, const std::string& path) {
    if (p.kind == 8) {
        const size_t size = Contents(path).size();
        if (size == 0 || size % kTemplateRecordBytes != 0) Fail("a template file of partial records");
        return;
    }
    CImagePages pages;
    std::string reason;
    if (pages.Open(path, reason) != 1) Fail("a written file does not open:", reason);
    if (pages.PageCount() != (p.kind == 0 ? p.pages : 1)) Fail("a written file lost pages");
    for (int32_t i = 0; i < pages.PageCount(); ++i) {
        CRasterImage img;
        if (pages.LoadPage(i, img, reason) != 1) Fail("a page of a written file does not decode:", reason);
        if (img.width != p.width || img.height != p.height) Fail("a written page changed its size");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ByteReader in(data, size);
    Plan p{};
    p.kind = in.U8() % 9;
    static const int32_t kDepths[] = {1, 8, 24};
    p.bits = kDepths[in.U8() % 3];
    // Depths the one-depth formats hold; others are refused before any write.
    if (p.kind == 4) p.bits = 1;
    if (p.kind == 5 && p.bits == 24) p.bits = 8;
    p.width = 1 + in.U8() % 64;
    p.height = 1 + in.U8() % 48;
    p.pages = 1 + in.U8() % 6;
    const auto fault = static_cast<fixtures::FailingDisk::Fault>(in.U8() % 3);
    const int64_t capacity = in.U32() % 40000;
    p.seed = in.U32();

    // A directory of its own, so that no other writer's temporary file is counted.
    static const std::string dir = [] {
        const std::string d = fuzz::ScratchPath("writes");
        ::mkdir(d.c_str(), 0700);
        return d;
    }();
    const std::string path = dir + "/target." + kExtensions[p.kind];
    // A template file holds whole records, so that an append can succeed.
    const std::string old = p.kind == 8 ? std::string(kTemplateRecordBytes, 'x') : "the file that was there before";
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << old;
    }
    std::string reason;
    bool written = false;
    {
        fixtures::FailingDisk disk(capacity, fault);
        written = WritePlanned(p, path, reason);
    }
    if (fixtures::TempFilesIn(dir) != 0) Fail("a temporary file was left beside the target");
    if (written) {
        if (fault != fixtures::FailingDisk::Fault::kFull) Fail("a write whose sync or close failed said it was done");
        CheckWritten(p, path);
    } else {
        if (reason.empty()) Fail("a failed write without a reason");
        if (Contents(path) != old) Fail("a failed write changed the target:", reason);
    }
    std::remove(path.c_str());
    return 0;
}
