// Writes the seed corpora of the fuzz targets into OUT_DIR/<target>/: small image
// files of every format the codec reads (multi-page TIFF and group 4 included),
// template files, profile texts, and call programs for the exports target in the
// byte layout its reader takes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <leptonica/allheaders.h>
#include <tiffio.h>

#include "dirline/frame_line.h"
#include "fixtures/page_drawing.h"
#include "fuzz_support.h"
#include "image/image_codec.h"
#include "match/line_template.h"
#include "pipeline/page_convert.h"
#include "quillet/page_files.hpp"

namespace {

namespace fs = std::filesystem;

// Appends values in the little-endian layout of fuzz::ByteReader.
struct Program {
    std::string bytes;
    Program& U8(uint32_t v) {
        bytes += static_cast<char>(v & 0xFF);
        return *this;
    }
    Program& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    Program& Raw(const std::string& s) {
        bytes += s;
        return *this;
    }
};

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A small page with a few ruled lines and text.
fixtures::Page SmallForm(int32_t w, int32_t h) {
    fixtures::Page p(w, h);
    fixtures::HLine(p, 4, w - 5, 4, 2);
    fixtures::HLine(p, 4, w - 5, h / 2, 1);
    fixtures::HLine(p, 4, w - 5, h - 6, 3);
    fixtures::VLine(p, 4, 4, h - 5, 2);
    fixtures::VLine(p, w - 6, 4, h - 5, 1);
    fixtures::TextRow(p, 10, h / 4, 4, 10, 5);
    return p;
}

// A tiled TIFF of two 16 x 16 tiles of 8-bit gray.
bool TiledSeed(const std::string& path) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 30);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 12);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    uint8_t tile[256];
    bool ok = true;
    for (uint32_t t = 0; t < 2 && ok; ++t) {
        for (int i = 0; i < 256; ++i) tile[i] = static_cast<uint8_t>(i * (t + 3));
        ok = TIFFWriteEncodedTile(tif, t, tile, sizeof tile) >= 0;
    }
    ok = ok && TIFFWriteDirectory(tif) != 0;
    TIFFClose(tif);
    return ok;
}

// A BMP of 6 x 3 palette pixels in RLE8: runs, a literal run, a jump, the ends.
std::string RleBmpSeed() {
    const std::string codes = std::string("\x03\x01\x03\x02\x00\x00", 6) +          // row 0: runs
                              std::string("\x00\x04\x05\x06\x07\x08\x00\x00", 8) +  // row 1: literal
                              std::string("\x00\x02\x02\x00\x02\x03\x00\x01", 8);   // jump, run, end
    std::string s = "BM";
    const auto le32 = [&s](uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const uint32_t offset = 14 + 40 + 4 * 16;
    le32(offset + static_cast<uint32_t>(codes.size()));
    le32(0);
    le32(offset);
    le32(40);
    le32(6);
    le32(3);
    le32(1 | 8u << 16);  // planes, bits
    le32(1);             // RLE8
    le32(static_cast<uint32_t>(codes.size()));
    le32(2835);
    le32(2835);
    le32(16);
    le32(0);
    for (uint32_t i = 0; i < 16; ++i) le32(i * 0x100F0Bu);
    return s + codes;
}

bool CodecSeeds(const fs::path& dir) {
    CImageCodec codec;
    const fixtures::Page page = SmallForm(64, 48);
    struct Item {
        int32_t depth;
        const char* name;
        int32_t option;
    };
    const Item items[] = {{1, "g4.tif", 3},   {1, "lzw1.tif", 0}, {8, "gray.tif", 0}, {24, "rgb.tif", 0},
                          {1, "bw.png", 0},   {8, "gray.png", 0}, {24, "rgb.png", 0}, {1, "bw.bmp", 0},
                          {8, "gray.bmp", 0}, {24, "rgb.bmp", 0}, {8, "gray.jpg", 0}, {24, "rgb.jpg", 0},
                          {1, "bw.pbm", 0},   {8, "gray.pgm", 0}, {24, "rgb.ppm", 0}};
    for (const Item& it : items) {
        CRasterImage img = fixtures::ToRaster(page, it.depth, 20, 235, it.depth == 1 ? 0 : 10, 3);
        std::string reason;
        if (codec.SaveFile(img, (dir / it.name).string(), it.option, reason) != 1) {
            std::fprintf(stderr, "make_seeds: %s: %s\n", it.name, reason.c_str());
            return false;
        }
    }
    // Three pages in one TIFF, group 4, of different sizes.
    const std::string multi = (dir / "pages3.tif").string();
    for (int32_t k = 0; k < 3; ++k) {
        PIX* pix = pixCreate(40 + 8 * k, 30 + 4 * k, 1);
        if (pix == nullptr) return false;
        pixRasterop(pix, 2, 2 + 6 * k, 30, 2, PIX_SET, nullptr, 0, 0);
        const l_int32 failed = pixWriteTiff(multi.c_str(), pix, IFF_TIFF_G4, k == 0 ? "w" : "a");
        pixDestroy(&pix);
        if (failed != 0) return false;
    }
    // Two pages of a ruled form in one TIFF, 1 bit and 8 bits.
    const std::string forms = (dir / "forms2.tif").string();
    for (int32_t k = 0; k < 2; ++k) {
        CRasterImage img = fixtures::ToRaster(SmallForm(320, 240), k == 0 ? 1 : 8);
        PIX* pix = pixCreate(img.width, img.height, img.bitCount);
        if (pix == nullptr) return false;
        for (int32_t y = 0; y < img.height; ++y)
            for (int32_t x = 0; x < img.width; ++x) {
                const l_uint32 v = img.bitCount == 1 ? (img.rows[y][x >> 3] >> (7 - (x & 7))) & 1 : img.rows[y][x];
                pixSetPixel(pix, x, y, v);
            }
        const l_int32 failed = pixWriteTiff(forms.c_str(), pix, k == 0 ? IFF_TIFF_G4 : IFF_TIFF_LZW, k == 0 ? "w" : "a");
        pixDestroy(&pix);
        if (failed != 0) return false;
    }
    // Many pages in one TIFF, as batches of scans come: 300 and 2000 small pages.
    for (const int32_t count : {300, 2000}) {
        CTiffPageWriter writer;
        std::string reason;
        if (writer.Open((dir / ("pages" + std::to_string(count) + ".tif")).string(), reason) == 0) return false;
        for (int32_t k = 0; k < count; ++k) {
            CRasterImage img = fixtures::ToRaster(SmallForm(24 + k % 9, 16 + k % 5), k % 3 == 0 ? 8 : 1);
            if (writer.Append(img, reason) == 0) return false;
        }
        if (writer.Commit(reason) == 0) return false;
    }
    if (!TiledSeed((dir / "tiled.tif").string())) return false;
    WriteFile(dir / "rle8.bmp", RleBmpSeed());
    // Plain-text PNM kinds and a header that claims far more pixels than it holds.
    WriteFile(dir / "ascii.pbm", "P1\n4 2\n1 0 1 0\n0 1 0 1\n");
    WriteFile(dir / "ascii.pgm", "P2\n3 2\n255\n0 128 255\n255 128 0\n");
    WriteFile(dir / "ascii.ppm", "P3\n2 1\n255\n255 0 0 0 0 255\n");
    WriteFile(dir / "huge.pgm", "P5\n60000 60000\n255\n" + std::string(64, '\x80'));
    // Binary PNM kinds the codec's own reader takes: rows starting with white-space
    // bytes, comments between the fields, levels of 2, 4 and 16 bits.
    WriteFile(dir / "blank.pbm", "P4 #w\n16 #h\n3\n" + std::string("\x20\x81\x09\xff\x0a\x0d", 6));
    WriteFile(dir / "levels2.pgm", "P5 4 2 3\n" + std::string("\x00\x01\x02\x03\x03\x02\x01\x00", 8));
    WriteFile(dir / "levels4.pgm", "P5 4 1 15\n" + std::string("\x00\x05\x0a\x0f", 4));
    WriteFile(dir / "deep.pgm", "P5\n2 2\n65535\n" + std::string("\x20\x00\x80\x40\xff\xff\x00\x10", 8));
    WriteFile(dir / "deep.ppm", "P6\n2 1\n65535\n" + std::string("\x20\x00\x80\x40\xff\xff\x00\x10\x12\x34\x56\x78", 12));
    // A progressive JPEG.
    {
        PIX* pix = pixCreate(48, 32, 8);
        if (pix == nullptr) return false;
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 48; ++x) pixSetPixel(pix, x, y, static_cast<l_uint32>((x * 5 + y * 3) & 255));
        const l_int32 failed = pixWriteJpeg((dir / "progressive.jpg").string().c_str(), pix, 75, 1);
        pixDestroy(&pix);
        if (failed != 0) return false;
    }
    return true;
}

std::string TemplateOfForm() {
    // Two records with a few lines in the coordinates of a small page.
    std::string file;
    for (int32_t id = 1; id <= 2; ++id) {
        LineTemplate t{};
        t.id = id;
        t.horizontalCount = 3;
        t.verticalCount = 2;
        for (int32_t k = 0; k < 3; ++k)
            t.horizontalLines[k] = {k, 1, 20, 20 + 100 * k + id, 1300, 22 + 100 * k, 0.001, 2.0, 1.0, 0, 1};
        for (int32_t k = 0; k < 2; ++k)
            t.verticalLines[k] = {k, 1, 20 + 600 * k, 20, 20 + 600 * k, 300, 1.57, 2.0, 1.0, 0, 1};
        uint8_t bytes[kTemplateRecordBytes];
        EncodeTemplateRecord(t, bytes);
        file.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    return file;
}

// Plans of the writes target: kind, depth, width, height, pages, fault, the byte
// at which the disk fills (u32), seed: every format, a full disk early, late,
// and not at all; a failing sync and close.
void WritesSeeds(const fs::path& dir) {
    int32_t k = 0;
    for (uint32_t kind = 0; kind < 9; ++kind) {
        for (const uint32_t fill : {0u, 9u, 300u, 39999u}) {
            Program p;
            p.U8(kind).U8(kind % 3).U8(40).U8(30).U8(kind == 0 ? 3 : 0).U8(0).U16(fill & 0xFFFF).U16(fill >> 16);
            p.U16(7).U16(kind);
            WriteFile(dir / ("plan" + std::to_string(k++)), p.bytes);
        }
    }
    for (const uint32_t fault : {1u, 2u})
        WriteFile(dir / ("fault" + std::to_string(fault)), Program().U8(0).U8(1).U8(20).U8(20).U8(2).U8(fault).U16(0).U16(1).bytes);
}

void TemplateSeeds(const fs::path& dir) {
    const std::string form = TemplateOfForm();
    WriteFile(dir / "form", Program().U8(0).U16(static_cast<uint32_t>(form.size())).Raw(form).U8(5).U8(3).bytes);
    WriteFile(dir / "empty", Program().U8(0).U16(0).bytes);
    WriteFile(dir / "partial", Program().U8(0).U16(100).Raw(std::string(100, '\x01')).bytes);
    // Picked records: extreme counts (2147483647, -1, 50) and a few lines.
    WriteFile(dir / "extremes", Program().U8(1).U8(2).U8(0).U8(14).U8(2).U8(3).Raw(std::string(33, '\x10'))
                                    .U8(1).U8(16).U8(5).U8(4).Raw(std::string(44, '\x90')).U8(3).Raw("xyz")
                                    .U8(2).U8(1).Raw(std::string(22, '\x20')).bytes);
}

void ProfileSeeds(const fs::path& dir) {
    const std::string texts[] = {
        "[Parameters]\nMinHorLineLength=2147483647\n",
        "[Parameters]\nMinHorLineLength=-2147483648\nMinVerLineLength=-2147483648\n",
        "[Parameters]\nMinHorLineLength=2\nMinVerLineLength=2\nMaxLineWidth=30\n",
        "[Parameters]\nValleyGrayDepth=0\nMaxLineWidth=1\nMaxGap=-1\nRLS=0\nFilterSmallDSCC=0\nHasSlantLine=1\n",
        "; comment\n[parameters]\n maxgap = \"40px\" \nmaxlinewidth=2147483647\n[Parameters]\nMaxGap=3\n",
    };
    int32_t k = 0;
    for (const std::string& t : texts) {
        for (uint8_t page : {1, 3, 13}) {
            WriteFile(dir / ("text" + std::to_string(k++)),
                      Program().U8(0).U8(page).U16(static_cast<uint32_t>(t.size())).Raw(t).U8(0).bytes);
        }
    }
    // Picked keys: every key at 2147483647 and at -2147483648 in turn.
    Program picked;
    picked.U8(1).U8(1).U8(8);
    for (uint32_t key = 0; key < 8; ++key) picked.U8(key).U8(0).U8(key % 2 ? 14 : 16);
    picked.U8(0);
    WriteFile(dir / "picked", picked.bytes);
    // Every key the reader knows at 2147483647 and at -2147483648, eleven keys a
    // seed, in front of the ocr preset's keys (so they win over them), on the
    // table with check boxes, boxes and a comb.
    const uint32_t keys = static_cast<uint32_t>(fuzz::ProfileKeys().size());
    for (uint32_t first = 0, n = 0; first < keys; first += 11, ++n) {
        for (uint32_t pick : {14u, 16u}) {
            Program all;
            const uint32_t count = std::min(11u, keys - first);
            all.U8(8).U8(1 | 16).U8(count);
            for (uint32_t key = first; key < first + count; ++key) all.U8(key).U8(0).U8(pick);
            all.U8(0);
            WriteFile(dir / ("every-key-" + std::to_string(n) + "-" + std::to_string(pick)), all.bytes);
        }
    }
    // The keys whose lengths overflowed at the int32 limit, each alone, on the
    // page of their shapes at 1 and 8 bits.
    for (const char* key : {"GlyphChainSize", "CombTickLength", "CheckBoxSide"}) {
        const std::string limit = std::string("[Parameters]\n") + key + "=2147483647\n";
        for (uint8_t page : {1 | 16, 1 | 8 | 16})
            WriteFile(dir / (std::string("limit-") + key + "-" + std::to_string(page)),
                      Program().U8(0).U8(page).U16(static_cast<uint32_t>(limit.size())).Raw(limit).U8(0).bytes);
    }
}

// One detection of a drawn page: depth index (0: 1 bit, 1: 8, 2: 24), size, shapes.
Program& DetectForm(Program& p, uint32_t depthIndex, uint32_t w, uint32_t h, uint32_t content) {
    p.U8(0).U8(depthIndex).U8(0).U16(w - 1).U16(h - 1).U8(content);
    if (content == 1) return p.U8(77).U16(9).U8(20).U8(40).U8(5).U8(1).U8(0);
    p.U8(6);
    p.U8(0).U16(10).U16(10).U16(w - 10).U16(10).U8(2);
    p.U8(0).U16(10).U16(h / 2).U16(w - 10).U16(h / 2).U8(1);
    p.U8(0).U16(10).U16(h - 12).U16(w - 10).U16(h - 12).U8(3);
    p.U8(1).U16(10).U16(10).U16(10).U16(h - 10).U8(2);
    p.U8(1).U16(w - 12).U16(10).U16(w - 12).U16(h - 10).U8(1);
    p.U8(4).U16(30).U16(h / 4).U16(0).U16(14).U8(8).U8(7);
    if (content == 3) p.U8(40).U16(3);
    return p.U8(20).U8(40).U8(8).U8(2);
}

void ExportSeeds(const fs::path& dir) {
    const std::string form = TemplateOfForm();
    struct Seed {
        const char* name;
        uint32_t depth, w, h, content;
    };
    const Seed seeds[] = {{"form1", 0, 640, 400, 2}, {"form8", 1, 500, 360, 2}, {"form24", 2, 300, 200, 2},
                          {"noise1", 0, 300, 300, 1}, {"noisyform8", 1, 400, 300, 3}};
    for (const Seed& s : seeds) {
        Program p;
        p.U8(0);                                                            // no profile file
        p.U8(2).U16(static_cast<uint32_t>(form.size())).Raw(form);          // templates
        DetectForm(p, s.depth, s.w, s.h, s.content).U8(0);                  // whole page
        p.U8(2).U16(0).U8(4).U8(0).U8(0);                                   // erase all rows
        p.U8(3).U8(0);                                                      // match
        WriteFile(dir / s.name, p.bytes);
    }
    // Small-length profile, a rectangle partly outside, row counts past the page.
    Program p;
    p.U8(1).U8(3).U8(1).U8(1).U8(2).U8(2).U8(1).U8(2).U8(3).U8(1).U8(30);
    p.U8(3).U8(1);
    DetectForm(p, 0, 400, 300, 2).U8(2).U8(1).U8(0).U8(1).U8(1);
    p.U8(2).U16(0).U8(6).U8(0).U8(0);
    p.U8(2).U16(0).U8(5).U8(4).U16(2).U8(0);
    p.U8(5).U8(2).U16(0).U8(3).U8(0);
    WriteFile(dir / "edges", p.bytes);
}

}  // namespace

// PDF files for the page pipeline (after its two option bytes): pages of every
// depth from the page writer (group 4 and Flate images), and a page of vector
// ink written by hand for the renderer (no cross-reference table: the reader rebuilds it).
void PdfSeeds(const fs::path& dir) {
    const std::string prefix(2, '\0');
    std::vector<quillet::PageImage> pages(3);
    const int32_t depths[] = {1, 8, 24};
    for (int32_t i = 0; i < 3; ++i)
        (void)quillet::CopyFromRaster(fixtures::ToRaster(SmallForm(96, 64), depths[i]), pages[i], 100 + 50 * i);
    const fs::path scratch = dir / "scratch.pdf";
    for (int32_t n = 1; n <= 3; ++n) {
        quillet::PageFileWriter writer;
        std::string reason;
        bool ok = writer.Open(scratch.string(), reason) == quillet::Status::kOk;
        for (int32_t i = 0; ok && i < n; ++i) ok = writer.Append(pages[3 - n + i], reason) == quillet::Status::kOk;
        if (!ok || writer.Commit(reason) != quillet::Status::kOk) continue;
        std::ifstream in(scratch, std::ios::binary);
        WriteFile(dir / ("pdf-" + std::to_string(n) + "-pages"),
                  prefix + std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    fs::remove(scratch);
    const std::string content = "0 g 10 10 180 6 re f 10 10 6 80 re f\n";
    WriteFile(dir / "pdf-vector",
              prefix + "%PDF-1.4\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
                       "2 0 obj <</Type /Pages /Kids [3 0 R] /Count 1>> endobj\n"
                       "3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R>> endobj\n"
                       "4 0 obj <</Length " + std::to_string(content.size()) + ">> stream\n" + content +
                       "endstream endobj\ntrailer <</Root 1 0 R>>\n%%EOF\n");
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds OUT_DIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    for (const char* t : {"exports", "codec", "templates", "profile", "pipeline", "writes"}) fs::create_directories(out / t);
    if (!CodecSeeds(out / "codec")) return 1;
    // The page pipeline takes the same files after its option bytes: flags (bit 0 no
    // erasure, 1 deskew, 2 keep the binarized page, 3 preset, 5 a small rectangle
    // given in four more bytes) and the gray type.
    const std::string prefixes[] = {std::string(2, '\0'), std::string("\x02\x00", 2), std::string("\x0C\x03", 2),
                                    std::string("\x01\x00", 2), std::string("\x20\x05\x05\x40\x40\x00", 6)};
    size_t k = 0;
    for (const auto& e : fs::directory_iterator(out / "codec")) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        WriteFile(out / "pipeline" / e.path().filename(), prefixes[k++ % 5] + bytes);
    }
    PdfSeeds(out / "pipeline");
    WritesSeeds(out / "writes");
    TemplateSeeds(out / "templates");
    ProfileSeeds(out / "profile");
    ExportSeeds(out / "exports");
    return 0;
}
