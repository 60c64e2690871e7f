// The image file codec: round trips of every format and depth, the extension
// rules, palettes and photometric conventions, resolution, multi-page files,
// thumbnails, and damaged or missing files.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/image_codec.h"
#include "image/image_data.h"

namespace {

namespace fs = std::filesystem;

// Writes image files into a scratch directory, reads them back through the codec and compares
// pixels, sizes, resolution and failure reasons. Test images come from a repeatable pattern, so
// the expected picture can be generated again instead of being kept. Files the codec would not
// write itself are assembled byte by byte or made with Leptonica, which also serves as an
// independent check of the format on disk. The later tests add the multi-page side: a writer takes
// Open, Append and Commit in that order, and a reader opens the result and loads pages by index.
class ImageCodecTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // Process id, suite and test name together keep tests that run at the same time out of
        // each other's files.
        dir = fs::temp_directory_path() /
              ("quillet_codec_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        // Process ids are reused, so an aborted run may have left a directory of this name; some
        // tests count the files in it and need it empty.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
    // GoogleTest builds a new fixture for each test, so a pixel limit changed in one does not
    // carry over to the next.
    CImageCodec codec;
};

// An asymmetric pattern: no row or column repeats, widths not a multiple of 8.
CRasterImage Pattern(int32_t w, int32_t h, int32_t bits) {
    CRasterImage img;
    EXPECT_EQ(img.Create(w, h, bits, 300), 1);
    // The start value depends on the depth alone, so a second call with the same arguments gives
    // the same picture. Tests use this to get the expected image after the first one is gone.
    uint32_t s = 12345u + static_cast<uint32_t>(bits);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            const uint8_t v = static_cast<uint8_t>(s >> 24);
            if (bits == 1) {
                // Only black pixels are written, which counts on Create handing out cleared rows.
                // Pixel (0, 0) is forced black so that no 1-bit pattern is entirely white.
                if ((v & 1) != 0 || (x == 0 && y == 0)) img.rows[y][x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
            } else if (bits == 8) {
                img.rows[y][x] = v;
            } else {
                img.rows[y][3 * x] = v;
                // The three bytes of a pixel differ from one another for any v, so a codec that
                // swaps two channels cannot pass unnoticed.
                img.rows[y][3 * x + 1] = static_cast<uint8_t>(v ^ 0x5A);
                img.rows[y][3 * x + 2] = static_cast<uint8_t>(255 - v);
            }
        }
    }
    return img;
}

// Pixel value of (x, y): the bit, the gray level or the B, G, R triple packed.
int32_t PixelAt(const CImageData& img, int32_t x, int32_t y) {
    const uint8_t* r = img.rows[y];
    // The leftmost pixel is the highest bit: x = 9 is in byte 1 and is shifted down by 6.
    if (img.bitCount == 1) return (r[x >> 3] >> (7 - (x & 7))) & 1;
    if (img.bitCount == 8) return r[x];
    return r[3 * x] | r[3 * x + 1] << 8 | r[3 * x + 2] << 16;
}

bool SamePixels(const CImageData& a, const CImageData& b) {
    // The sizes are compared first because the loops index both images with the bounds of a.
    // Padding, stride and resolution are not part of the comparison.
    if (a.width != b.width || a.height != b.height || a.bitCount != b.bitCount) return false;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x)
            if (PixelAt(a, x, y) != PixelAt(b, x, y)) return false;
    return true;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    // A file that cannot be opened gives an empty vector, not an error.
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

int32_t FileFormatOf(const std::string& path) {
    l_int32 format = IFF_UNKNOWN;
    // Leptonica looks at the first bytes of the file and not at its name, so this shows which
    // encoder really ran.
    findFileFormat(path.c_str(), &format);
    return format;
}

// A little-endian, uncompressed 1-bit TIFF with the given photometric convention
// (0: 0 is white, 1: 0 is black) and resolutions as rationals.
std::vector<uint8_t> Tiff1Bit(int32_t w, int32_t h, const std::vector<uint8_t>& packedRows, uint16_t photometric,
                              uint32_t xNum, uint32_t xDen, uint32_t yNum, uint32_t yDen) {
    std::vector<uint8_t> t;
    auto u16 = [&](uint32_t v) {
        t.push_back(static_cast<uint8_t>(v));
        t.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    // Must equal the number of entry calls below, because the offsets are computed from it. With
    // 12 entries of 12 bytes the directory starts at 8, the two resolutions at 8 + 2 + 144 + 4 =
    // 158 and the pixels at 174.
    const uint16_t entries = 12;
    const uint32_t ifd = 8;
    const uint32_t rationals = ifd + 2 + entries * 12 + 4;
    const uint32_t pixels = rationals + 16;
    t.push_back('I');
    t.push_back('I');
    u16(42);
    u32(ifd);
    u16(entries);
    // TIFF wants the entries in ascending order of tag, so a new one has to go in at its place.
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        u16(tag);
        u16(type);
        u32(count);
        // A single 16-bit value sits in the first half of the 4-byte value field, and the other
        // half is filled with zeros.
        if (type == 3 && count == 1) {
            u16(value);
            u16(0);
        } else {
            u32(value);
        }
    };
    entry(256, 4, 1, static_cast<uint32_t>(w));
    entry(257, 4, 1, static_cast<uint32_t>(h));
    entry(258, 3, 1, 1);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, photometric);
    // All rows form one strip: its offset here, h rows per strip and the byte count below describe
    // the same block.
    entry(273, 4, 1, pixels);
    entry(277, 3, 1, 1);
    entry(278, 4, 1, static_cast<uint32_t>(h));
    // The count is that of the bytes given, not of what w and h would need. A caller can therefore
    // declare a huge page and supply only a few bytes.
    entry(279, 4, 1, static_cast<uint32_t>(packedRows.size()));
    // A rational takes 8 bytes and does not fit in the value field, so the entry holds the offset
    // of the numerator and denominator.
    entry(282, 5, 1, rationals);
    entry(283, 5, 1, rationals + 8);
    entry(296, 3, 1, 2);
    // Offset of the next directory; 0 ends the chain, so the file has one page.
    u32(0);
    u32(xNum);
    u32(xDen);
    u32(yNum);
    u32(yDen);
    t.insert(t.end(), packedRows.begin(), packedRows.end());
    return t;
}

// For a lossy format exact is false and the pixels are only held to a tolerance. keepsResolution
// is false for the PNM family, whose header has no field for it.
struct RoundTrip {
    const char* name;
    const char* file;
    int32_t bits;
    int32_t loadedBits;  // what the file gives back
    bool exact;
    bool keepsResolution;
};

TEST_F(ImageCodecTest, EveryFormatRoundTripsEveryDepth) {
    const RoundTrip cases[] = {
        {"bmp1", "a.bmp", 1, 1, true, true},     {"bmp8", "a.bmp", 8, 8, true, true},
        {"bmp24", "a.bmp", 24, 24, true, true},  {"tif1", "a.tif", 1, 1, true, true},
        {"tif8", "a.tif", 8, 8, true, true},     {"tif24", "a.tif", 24, 24, true, true},
        {"tiff1", "a.tiff", 1, 1, true, true},   {"png1", "a.png", 1, 1, true, true},
        {"png8", "a.png", 8, 8, true, true},     {"png24", "a.png", 24, 24, true, true},
        {"pnm1", "a.pnm", 1, 1, true, false},    {"pnm8", "a.pnm", 8, 8, true, false},
        {"pnm24", "a.pnm", 24, 24, true, false}, {"pbm1", "a.pbm", 1, 1, true, false},
        {"pgm8", "a.pgm", 8, 8, true, false},    {"ppm24", "a.ppm", 24, 24, true, false},
        {"jpg8", "a.jpg", 8, 8, false, true},    {"jpeg24", "a.jpeg", 24, 24, false, true},
        {"jpg1", "a.jpg", 1, 8, false, true},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        CRasterImage src = Pattern(37, 11, c.bits);
        // The ramp has equal channels and reaches at most 4 * 36 + 10 = 154 inside the picture, so
        // it does not wrap and has no sharp edges. The 1-bit case gets two full bytes, 16 black
        // columns, followed by white.
        if (!c.exact) {
            // Smooth content for the lossy format: a ramp.
            for (int32_t y = 0; y < src.height; ++y)
                for (int32_t x = 0; x < src.stride; ++x)
                    src.rows[y][x] = c.bits == 1 ? (x < 2 ? 0xFF : 0)
                                                 : static_cast<uint8_t>(4 * (c.bits == 24 ? x / 3 : x) + y);
        }
        // The two values differ so that an exchange of the axes would be noticed.
        src.xResolution = 200;
        src.yResolution = 400;
        const std::string path = Path(c.file);
        ASSERT_EQ(codec.Save(src, path, 0), 1);
        CRasterImage back;
        ASSERT_EQ(codec.Load(back, path), 1);
        EXPECT_EQ(back.width, 37);
        EXPECT_EQ(back.height, 11);
        EXPECT_EQ(back.bitCount, c.loadedBits);
        // The stride is that of the loaded depth: a 1-bit page saved as JPEG comes back with one
        // byte per pixel.
        EXPECT_EQ(back.stride, CImageData::StrideFor(37, c.loadedBits));
        if (c.exact) {
            EXPECT_TRUE(SamePixels(src, back));
        }
        if (c.keepsResolution) {
            EXPECT_EQ(back.resolutionKnown, 1);
            EXPECT_EQ(back.xResolution, 200);
            EXPECT_EQ(back.yResolution, 400);
        } else {
            EXPECT_EQ(back.resolutionKnown, 0);
        }
        if (!c.exact && c.bits != 1) {
            // Lossy, but close to the ramp.
            int32_t worst = 0;
            // Compares bytes, not pixels, and stops before the row padding.
            for (int32_t y = 0; y < 11; ++y)
                for (int32_t x = 0; x < 37 * (c.bits / 8); ++x)
                    worst = std::max(worst, std::abs(back.rows[y][x] - src.rows[y][x]));
            EXPECT_LT(worst, 40);
        }
        if (c.bits == 1 && c.loadedBits == 8) {
            EXPECT_LT(back.rows[5][0], 64);    // black stays dark
            EXPECT_GT(back.rows[5][30], 192);  // white stays light
        }
    }
}

TEST_F(ImageCodecTest, RoundTripOfALargerOneBitPageKeepsEveryBit) {
    // Many words per row, width 1001: the word order of the file side must hold.
    CRasterImage src = Pattern(1001, 67, 1);
    // These four formats store 1-bit pixels without loss, so an exact comparison holds for all of
    // them.
    for (const char* name : {"big.tif", "big.png", "big.bmp", "big.pbm"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(codec.Save(src, Path(name), 3), 1);
        CRasterImage back;
        ASSERT_EQ(codec.Load(back, Path(name)), 1);
        EXPECT_TRUE(SamePixels(src, back));
        // The bits after the last pixel of a row come back clear.
        EXPECT_EQ(back.rows[3][125] & 0x7F, 0);
    }
}

TEST_F(ImageCodecTest, OneBitTiffWithOption3IsGroup4) {
    CRasterImage bw = Pattern(64, 20, 1);
    CRasterImage gray = Pattern(64, 20, 8);
    ASSERT_EQ(codec.Save(bw, Path("g4.tif"), 3), 1);
    ASSERT_EQ(codec.Save(bw, Path("plain.tif"), 0), 1);
    // Group 4 exists only for 1-bit pixels. With option 3 a gray page must still be saved, just
    // with another compression.
    ASSERT_EQ(codec.Save(gray, Path("gray.tif"), 3), 1);
    EXPECT_EQ(FileFormatOf(Path("g4.tif")), IFF_TIFF_G4);
    EXPECT_NE(FileFormatOf(Path("plain.tif")), IFF_TIFF_G4);
    EXPECT_NE(FileFormatOf(Path("gray.tif")), IFF_TIFF_G4);
}

TEST_F(ImageCodecTest, ExtensionChoosesTheEncoderWithoutRegardToCase) {
    const CRasterImage img = Pattern(20, 10, 8);
    const struct {
        const char* file;
        int32_t format;  // 0: no file may be written
    } cases[] = {
        {"a.TIF", IFF_TIFF_LZW}, {"a.TiFf", IFF_TIFF_LZW}, {"a.PNG", IFF_PNG}, {"a.Bmp", IFF_BMP},
        {"a.JPG", IFF_JFIF_JPEG}, {"a.JPEG", IFF_JFIF_JPEG}, {"a.PGM", IFF_PNM}, {"a.gif", 0},
        {"a.xyz", 0},            {"noextension", 0},     {"dir.png.d/x", 0},  {"a.", 0},
    };
    // The directory has to exist, otherwise saving to dir.png.d/x would fail for want of a folder.
    // The case is about the dot in a directory name not counting as an extension.
    fs::create_directories(dir / "dir.png.d");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Path(c.file);
        EXPECT_EQ(codec.Save(img, path, 0), c.format != 0 ? 1 : 0);
        if (c.format != 0) {
            EXPECT_EQ(FileFormatOf(path), c.format);
        } else {
            EXPECT_FALSE(fs::exists(path));
        }
        // The question asked beforehand and the result of Save have to agree for each name.
        EXPECT_EQ(CImageCodec::IsKnownExtension(path), c.format != 0);
    }
}

TEST_F(ImageCodecTest, SaveReportsFailureAndLeavesNothingBehind) {
    CRasterImage empty;
    // The extension is a good one here, so the refusal is due to the image having no pixels.
    EXPECT_EQ(codec.Save(empty, Path("empty.png"), 0), 0);
    EXPECT_FALSE(fs::exists(Path("empty.png")));
    const CRasterImage img = Pattern(20, 10, 8);
    std::string reason;
    EXPECT_EQ(codec.SaveFile(img, Path("missing/dir/a.png"), 0, reason), 0);
    EXPECT_EQ(reason, "no such file");
    // Kinds a PNM flavour cannot hold without loss are refused.
    EXPECT_EQ(codec.SaveFile(img, Path("a.pbm"), 0, reason), 0);
    EXPECT_NE(reason.find(".pbm"), std::string::npos);
    // Gray cannot hold colour, just as a bitmap cannot hold the gray image above.
    EXPECT_EQ(codec.Save(Pattern(9, 9, 24), Path("a.pgm"), 0), 0);
    EXPECT_FALSE(fs::exists(Path("a.pbm")));
    EXPECT_FALSE(fs::exists(Path("a.pgm")));
}

TEST_F(ImageCodecTest, PnmFlavoursWidenWithoutLoss) {
    const CRasterImage bw = Pattern(13, 5, 1);
    ASSERT_EQ(codec.Save(bw, Path("bw.pgm"), 0), 1);
    CRasterImage gray;
    ASSERT_EQ(codec.Load(gray, Path("bw.pgm")), 1);
    ASSERT_EQ(gray.bitCount, 8);
    // The meaning turns over on widening: a set bit is black, which is level 0 in gray.
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 13; ++x) EXPECT_EQ(gray.rows[y][x], PixelAt(bw, x, y) ? 0 : 255);
    const CRasterImage g8 = Pattern(13, 5, 8);
    ASSERT_EQ(codec.Save(g8, Path("g.ppm"), 0), 1);
    CRasterImage colour;
    ASSERT_EQ(codec.Load(colour, Path("g.ppm")), 1);
    ASSERT_EQ(colour.bitCount, 24);
    // The green byte of the last pixel in the last row, at 3 * 12 + 1 = 37.
    EXPECT_EQ(colour.rows[4][3 * 12 + 1], g8.rows[4][12]);
}

TEST_F(ImageCodecTest, OneBitLoadsWithSetBlackWhateverTheFileConvention) {
    // Rows of 3 pixels: black, white, black / white, black, white.
    // As 0-is-white TIFF the bits are 101 / 010, as 0-is-black 010 / 101.
    const std::vector<uint8_t> whiteZero = {0xA0, 0x40};
    const std::vector<uint8_t> blackZero = {0x40, 0xA0};
    WriteBytes(Path("mw.tif"), Tiff1Bit(3, 2, whiteZero, 0, 300, 1, 300, 1));
    WriteBytes(Path("mb.tif"), Tiff1Bit(3, 2, blackZero, 1, 300, 1, 300, 1));
    WriteBytes(Path("ascii.pbm"), {'P', '1', '\n', '3', ' ', '2', '\n', '1', ' ', '0', ' ', '1', '\n',
                                   '0', ' ', '1', ' ', '0', '\n'});
    for (const char* name : {"mw.tif", "mb.tif", "ascii.pbm"}) {
        SCOPED_TRACE(name);
        CRasterImage img;
        ASSERT_EQ(codec.Load(img, Path(name)), 1);
        ASSERT_EQ(img.bitCount, 1);
        // The whole byte is compared, padding included. In the 0-is-black file the row is 0x40;
        // inverting all of it would give 0xBF, so the five bits after the pixels have to be
        // cleared as well to reach 0xA0.
        EXPECT_EQ(img.rows[0][0], 0xA0);
        EXPECT_EQ(img.rows[1][0], 0x40);
    }
}

// Writes a colormapped Pix of depth d with the given palette and index pattern.
void WritePalettePng(const std::string& path, int32_t d, const std::vector<uint32_t>& rgb,
                     const std::vector<int32_t>& indices, int32_t w) {
    const int32_t h = static_cast<int32_t>(indices.size()) / w;
    PIX* pix = pixCreate(w, h, d);
    PIXCMAP* cmap = pixcmapCreate(d);
    // Colours are given as 0xRRGGBB, and the order in which they are added fixes their index.
    for (const uint32_t c : rgb) pixcmapAddColor(cmap, (c >> 16) & 255, (c >> 8) & 255, c & 255);
    // The Pix now owns the colormap, so destroying the Pix at the end frees both.
    pixSetColormap(pix, cmap);
    for (int32_t i = 0; i < static_cast<int32_t>(indices.size()); ++i)
        pixSetPixel(pix, i % w, i / w, static_cast<l_uint32>(indices[i]));
    ASSERT_EQ(pixWrite(path.c_str(), pix, IFF_PNG), 0);
    pixDestroy(&pix);
}

TEST_F(ImageCodecTest, PaletteImagesLoadThroughTheirPalette) {
    // Gray palette in scrambled order: levels, not indices.
    WritePalettePng(Path("gray4.png"), 4, {0xC8C8C8, 0x101010, 0x808080}, {0, 1, 2, 1, 0, 2}, 3);
    CRasterImage gray;
    ASSERT_EQ(codec.Load(gray, Path("gray4.png")), 1);
    ASSERT_EQ(gray.bitCount, 8);
    EXPECT_EQ(gray.rows[0][0], 0xC8);
    EXPECT_EQ(gray.rows[0][1], 0x10);
    EXPECT_EQ(gray.rows[1][2], 0x80);
    // Colour palette: 24 bits, bytes blue, green, red.
    WritePalettePng(Path("colour.png"), 8, {0xFF0000, 0x00FF00, 0x0000FF}, {2, 1, 0, 0}, 2);
    CRasterImage colour;
    ASSERT_EQ(codec.Load(colour, Path("colour.png")), 1);
    ASSERT_EQ(colour.bitCount, 24);
    const uint8_t* r0 = colour.rows[0];
    // The colour page is two pixels wide with rows 2 1 and 0 0, so bytes 0 to 2 belong to index 2
    // and bytes 3 to 5 to index 1.
    EXPECT_EQ(r0[0], 255);  // index 2 is pure blue
    EXPECT_EQ(r0[2], 0);
    EXPECT_EQ(r0[4], 255);  // index 1 is pure green
    EXPECT_EQ(colour.rows[1][5], 255);  // index 0 is pure red
    // Black-and-white palettes in both orders stay 1 bit with set = black.
    for (const bool blackFirst : {true, false}) {
        SCOPED_TRACE(blackFirst);
        const uint32_t first = blackFirst ? 0x000000 : 0xFFFFFF;
        const uint32_t second = blackFirst ? 0xFFFFFF : 0x000000;
        const int32_t black = blackFirst ? 0 : 1;
        // Indices are chosen through black, so both files show the same row: black, white, white,
        // black. That is 1001, or 0x90, whichever entry comes first in the palette.
        WritePalettePng(Path("bw.png"), 1, {first, second}, {black, 1 - black, 1 - black, black}, 4);
        CRasterImage bw;
        ASSERT_EQ(codec.Load(bw, Path("bw.png")), 1);
        ASSERT_EQ(bw.bitCount, 1);
        EXPECT_EQ(bw.rows[0][0], 0x90);
    }
}

TEST_F(ImageCodecTest, TransparentAreasLoadAsPaper) {
    // RGBA: one opaque dark red pixel, one fully transparent black pixel.
    PIX* pix = pixCreate(2, 1, 32);
    // Four samples per pixel make Leptonica write the alpha channel; without this the file would
    // hold only red, green and blue.
    pixSetSpp(pix, 4);
    pixSetPixel(pix, 0, 0, 0x800000FF);  // red 128, alpha 255
    pixSetPixel(pix, 1, 0, 0x00000000);  // alpha 0
    ASSERT_EQ(pixWrite(Path("alpha.png").c_str(), pix, IFF_PNG), 0);
    pixDestroy(&pix);
    CRasterImage img;
    ASSERT_EQ(codec.Load(img, Path("alpha.png")), 1);
    ASSERT_EQ(img.bitCount, 24);
    EXPECT_EQ(img.rows[0][2], 128);
    EXPECT_EQ(img.rows[0][0], 0);
    // The stored colour of this pixel is black, so 255 in all three channels shows that alpha was
    // used and the pixel laid over white.
    EXPECT_EQ(img.rows[0][3], 255);
    EXPECT_EQ(img.rows[0][4], 255);
    EXPECT_EQ(img.rows[0][5], 255);
}

TEST_F(ImageCodecTest, MultiPageTiffLoadsItsFirstPage) {
    // The two pages differ in size, so the width and height alone tell which of them was loaded.
    PIX* first = pixCreate(30, 10, 1);
    PIX* second = pixCreate(50, 20, 1);
    pixSetPixel(first, 2, 3, 1);
    ASSERT_EQ(pixWriteTiff(Path("pages.tif").c_str(), first, IFF_TIFF_G4, "w"), 0);
    // Mode "a" adds a directory to the existing file, where "w" would replace the first page.
    ASSERT_EQ(pixWriteTiff(Path("pages.tif").c_str(), second, IFF_TIFF_G4, "a"), 0);
    pixDestroy(&first);
    pixDestroy(&second);
    CRasterImage img;
    ASSERT_EQ(codec.Load(img, Path("pages.tif")), 1);
    EXPECT_EQ(img.width, 30);
    EXPECT_EQ(img.height, 10);
    EXPECT_EQ(PixelAt(img, 2, 3), 1);
    EXPECT_EQ(PixelAt(img, 3, 3), 0);
}

TEST_F(ImageCodecTest, ResolutionComesFromTheFile) {
    WriteBytes(Path("res.tif"), Tiff1Bit(8, 1, {0x81}, 0, 300, 1, 599, 2));
    CRasterImage img;
    ASSERT_EQ(codec.Load(img, Path("res.tif")), 1);
    EXPECT_EQ(img.resolutionKnown, 1);
    EXPECT_EQ(img.xResolution, 300);
    EXPECT_EQ(img.yResolution, 299);  // 299.5 truncated
    CRasterImage noRes = Pattern(5, 5, 8);
    // Zero stands for an unset resolution. The file then carries none, and loading has to report
    // it as unknown.
    noRes.xResolution = 0;
    noRes.yResolution = 0;
    ASSERT_EQ(codec.Save(noRes, Path("nores.png"), 0), 1);
    CRasterImage back;
    ASSERT_EQ(codec.Load(back, Path("nores.png")), 1);
    EXPECT_EQ(back.resolutionKnown, 0);
}

TEST_F(ImageCodecTest, BrokenOrMissingFilesFailQuietlyAndChangeNothing) {
    const CRasterImage good = Pattern(40, 30, 8);
    ASSERT_EQ(codec.Save(good, Path("good.png"), 0), 1);
    ASSERT_EQ(codec.Save(Pattern(40, 30, 1), Path("good.tif"), 3), 1);
    ASSERT_EQ(codec.Save(good, Path("good.bmp"), 0), 1);
    ASSERT_EQ(codec.Save(Pattern(40, 30, 24), Path("good.jpg"), 0), 1);
    const std::vector<uint8_t> png = ReadBytes(Path("good.png"));
    const std::vector<uint8_t> tif = ReadBytes(Path("good.tif"));
    const std::vector<uint8_t> bmp = ReadBytes(Path("good.bmp"));
    WriteBytes(Path("text.png"), {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n', 'x', 'y'});
    WriteBytes(Path("empty.tif"), {});
    // 20 bytes are the signature, the length and type of the first chunk and 4 bytes of its data,
    // so the header itself is cut short.
    WriteBytes(Path("head.png"), std::vector<uint8_t>(png.begin(), png.begin() + 20));
    WriteBytes(Path("half.png"), std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2));
    WriteBytes(Path("head.tif"), std::vector<uint8_t>(tif.begin(), tif.begin() + 12));
    // 60 bytes reach just past the two fixed headers of 14 and 40 bytes, so the size is readable
    // but the pixels are not there.
    WriteBytes(Path("half.bmp"), std::vector<uint8_t>(bmp.begin(), bmp.begin() + 60));
    std::vector<uint8_t> badIfd = tif;
    for (size_t i = 4; i < 8; ++i) badIfd[i] = 0xFF;  // first directory far beyond the file
    WriteBytes(Path("badifd.tif"), badIfd);
    fs::create_directories(dir / "folder.png");
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"nothing.png", "no such file"},
        {"folder.png", "is a directory"},
        {"text.png", "not an image file"},
        {"empty.tif", "empty file"},
        {"head.png", "damaged or unsupported image file"},
        {"half.png", "damaged or unsupported image file"},
        {"head.tif", "damaged or unsupported image file"},
        {"half.bmp", "damaged or unsupported image file"},
        {"badifd.tif", "damaged or unsupported image file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The image starts with pixels, odd resolutions and a known flag of its own, so that any
        // partial update during a failed load can be seen.
        CRasterImage img = Pattern(9, 7, 24);
        img.xResolution = 123;
        img.yResolution = 456;
        img.resolutionKnown = 1;
        // Keeping the address shows more than equal content would: the buffer must not even be
        // exchanged for an identical one.
        const uint8_t* bits = img.bits;
        std::string reason;
        // Image libraries report errors on stderr by themselves. Capturing it around the call
        // proves that a failed load prints nothing and that the reason string is the only message.
        testing::internal::CaptureStderr();
        const int32_t loaded = codec.LoadFile(img, Path(c.file), reason);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(printed, "");
        EXPECT_EQ(img.bits, bits);
        EXPECT_EQ(img.width, 9);
        EXPECT_EQ(img.height, 7);
        EXPECT_EQ(img.bitCount, 24);
        // 9 pixels of 3 bytes are 27 bytes, padded to 28.
        EXPECT_EQ(img.stride, 28);
        EXPECT_EQ(img.xResolution, 123);
        EXPECT_EQ(img.yResolution, 456);
        EXPECT_EQ(img.resolutionKnown, 1);
        EXPECT_TRUE(SamePixels(img, Pattern(9, 7, 24)));
        // Thumbnails have to obey the same rule: on failure the target keeps its old size.
        CRasterImage thumb = Pattern(3, 3, 8);
        EXPECT_EQ(codec.LoadThumbnail(thumb, Path(c.file), 10, 10), 0);
        EXPECT_EQ(thumb.width, 3);
    }
}

TEST_F(ImageCodecTest, TruncatedFilesOfEveryFormatNeverCrash) {
    // Whatever a cut file gives, loading returns 0 with the image unchanged, or 1
    // with a whole image of the file's size.
    const char* names[] = {"t.png", "t.tif", "t.bmp", "t.jpg", "t.pnm"};
    for (const char* name : names) {
        ASSERT_EQ(codec.Save(Pattern(50, 40, 24), Path(name), 0), 1);
        const std::vector<uint8_t> bytes = ReadBytes(Path(name));
        // The step grows with the file, giving at most 37 cuts per format whether it compresses
        // well or not.
        for (size_t cut = 1; cut < bytes.size(); cut += 1 + bytes.size() / 37) {
            SCOPED_TRACE(testing::Message() << name << " cut at " << cut);
            // The cut file has no extension, so only its contents can tell the loader which format
            // it is.
            WriteBytes(Path("cut"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
            CRasterImage img = Pattern(4, 4, 8);
            testing::internal::CaptureStderr();
            const int32_t loaded = codec.Load(img, Path("cut"));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            // Both outcomes are accepted, because some decoders fill in missing rows. What is
            // ruled out is a mixture: a failed load with a changed image, or a successful one with
            // a smaller page.
            if (loaded == 0) {
                EXPECT_EQ(img.width, 4);
                EXPECT_TRUE(SamePixels(img, Pattern(4, 4, 8)));
            } else {
                EXPECT_EQ(img.width, 50);
                EXPECT_EQ(img.height, 40);
            }
        }
    }
}

TEST_F(ImageCodecTest, ThumbnailFitsTheBoxKeepingAspect) {
    CRasterImage page;
    ASSERT_EQ(page.Create(1000, 500, 8, 300), 1);
    for (int32_t y = 0; y < 500; ++y)
        for (int32_t x = 0; x < 1000; ++x) page.rows[y][x] = x < 500 ? 0 : 255;
    ASSERT_EQ(codec.Save(page, Path("wide.png"), 0), 1);
    CRasterImage thumb;
    // Set to an unusual value to show below that a thumbnail leaves the resolution of its target
    // alone.
    thumb.xResolution = 72;
    ASSERT_EQ(codec.LoadThumbnail(thumb, Path("wide.png"), 200, 200), 1);
    // The smaller of the two ratios decides: 200 / 1000 = 0.2 against 200 / 500 = 0.4, so the page
    // becomes 200 x 100.
    EXPECT_EQ(thumb.width, 200);
    EXPECT_EQ(thumb.height, 100);
    EXPECT_EQ(thumb.bitCount, 8);
    // Looks well inside each half, away from the edge in the middle where scaling blends black and
    // white, and leaves some tolerance.
    EXPECT_LT(thumb.rows[50][20], 30);
    EXPECT_GT(thumb.rows[50][180], 225);
    EXPECT_EQ(thumb.xResolution, 72);
    // Taller box than needed on the other side: 1000 x 500 into 400 x 100 is 200 x 100.
    ASSERT_EQ(codec.LoadThumbnail(thumb, Path("wide.png"), 400, 100), 1);
    EXPECT_EQ(thumb.width, 200);
    EXPECT_EQ(thumb.height, 100);
    // A 1-bit page gives a 1-bit thumbnail; a line of one row still gives one row.
    ASSERT_EQ(codec.Save(Pattern(1000, 1, 1), Path("line.tif"), 3), 1);
    ASSERT_EQ(codec.LoadThumbnail(thumb, Path("line.tif"), 100, 100), 1);
    EXPECT_EQ(thumb.width, 100);
    // A tenth of one row would round to nothing, so the height has to be held at 1.
    EXPECT_EQ(thumb.height, 1);
    EXPECT_EQ(thumb.bitCount, 1);
    // A box without width is refused, and the thumbnail from the call before stays in place.
    EXPECT_EQ(codec.LoadThumbnail(thumb, Path("wide.png"), 0, 100), 0);
    EXPECT_EQ(thumb.width, 100);
}

TEST_F(ImageCodecTest, TheBaseClassHasNoThumbnails) {
    // Overrides only loading and saving, so the call below reaches the base class's own thumbnail
    // method.
    struct OnlyFiles : CImageCodecBase {
        int32_t Load(CImageData&, const std::string&) override { return 0; }
        int32_t Save(const CImageData&, const std::string&, int32_t) override { return 0; }
    } base;
    CRasterImage img;
    EXPECT_EQ(base.LoadThumbnail(img, Path("x.png"), 10, 10), 0);
}

}  // namespace

namespace {

// A PNG chunk: length, type, data, checksum.
void PngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    // PNG numbers have the most significant byte first, the reverse of the TIFF helper.
    auto u32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
    };
    u32(static_cast<uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so its range starts after the
    // length has been written.
    const size_t from = out.size();
    // Exactly four characters are copied; the terminating zero of the literal must not get into
    // the file.
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // CRC-32 one bit at a time: the register starts with all bits set, each byte goes in at the
    // low end, and the result is inverted when written. A wrong checksum would have the file
    // rejected as damaged before its size counts.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < out.size(); ++i) {
        c ^= out[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    u32(c ^ 0xFFFFFFFFu);
}

// A PNG file that is only a header: a gray page of w x h, no pixel data.
std::vector<uint8_t> PngHeaderOnly(uint32_t w, uint32_t h) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<uint8_t>(v >> s));
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8-bit gray, no interlace
    PngChunk(png, "IHDR", ihdr);
    // The end chunk follows the header directly. A loader that tried to decode would find no data
    // and fail for another reason than the size.
    PngChunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace

TEST_F(ImageCodecTest, HeadersAskingForTooManyPixelsAreRefusedBeforeDecoding) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> pgm = Text("P5\n60000 60000\n255\n");
    // A few bytes of pixel data follow the header, far fewer than the 3,600,000,000 that it
    // announces. That count is also above the largest signed 32-bit value, so a product taken in
    // int32_t would not compare correctly with a limit.
    pgm.resize(pgm.size() + 64, 0);
    const Case cases[] = {
        {"huge.png", PngHeaderOnly(60000, 60000)},
        {"huge.pgm", pgm},
        {"huge.tif", Tiff1Bit(60000, 60000, {0, 0, 0, 0}, 0, 300, 1, 300, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path(c.name), c.bytes);
        CRasterImage img;
        std::string reason;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(codec.LoadFile(img, Path(c.name), reason), 0);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The reason has to name the declared size and the limit, which sets this refusal apart
        // from that of a damaged file.
        EXPECT_NE(reason.find("60000x60000"), std::string::npos) << reason;
        EXPECT_NE(reason.find("above the limit"), std::string::npos) << reason;
        // Measured in wall-clock time: reserving and filling a page of this size would take far
        // longer than reading a header.
        EXPECT_LT(ms, 10.0);
        EXPECT_FALSE(img.HasPixels());
        CImagePages pages;
        // Opening such a file succeeds, since it only finds the pages. The limit applies when a
        // page is loaded, and has a result code of its own.
        ASSERT_EQ(pages.Open(Path(c.name), reason), 1) << reason;
        EXPECT_EQ(pages.LoadPage(0, img, reason), CImagePages::kPageAboveLimit);
    }
    // The limit is the codec's to set: a small one refuses a small page, none takes it.
    ASSERT_EQ(codec.Save(Pattern(40, 30, 8), Path("small.png"), 0), 1);
    CRasterImage img;
    std::string reason;
    // The page has 40 * 30 = 1200 pixels: 1199 refuses it, 1200 still takes it, so the limit is
    // inclusive. 0 turns the check off.
    codec.maxPixels = 1199;
    EXPECT_EQ(codec.LoadFile(img, Path("small.png"), reason), 0);
    codec.maxPixels = 1200;
    EXPECT_EQ(codec.LoadFile(img, Path("small.png"), reason), 1);
    codec.maxPixels = 0;
    EXPECT_EQ(codec.LoadFile(img, Path("small.png"), reason), 1);
}

TEST_F(ImageCodecTest, EveryPageOfAMultiPageTiffRoundTripsWithItsResolution) {
    struct PageCase {
        // Size, depth and resolution change from page to page, so a value carried over from the
        // page before would be found.
        int32_t w, h, bits, dpi;
    } pagesIn[] = {{37, 20, 1, 200}, {50, 31, 1, 300}, {23, 9, 8, 150}, {12, 7, 24, 600}};
    CTiffPageWriter writer;
    std::string reason;
    ASSERT_EQ(writer.Open(Path("doc.tif"), reason), 1) << reason;
    for (const PageCase& p : pagesIn) {
        CRasterImage img = Pattern(p.w, p.h, p.bits);
        img.xResolution = img.yResolution = p.dpi;
        ASSERT_EQ(writer.Append(img, reason), 1) << reason;
        // Nothing is at the target before the commit.
        EXPECT_FALSE(fs::exists(Path("doc.tif")));
    }
    ASSERT_EQ(writer.Commit(reason), 1) << reason;
    CImagePages pages;
    ASSERT_EQ(pages.Open(Path("doc.tif"), reason), 1) << reason;
    ASSERT_EQ(pages.PageCount(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        CRasterImage img;
        ASSERT_EQ(pages.LoadPage(i, img, reason), 1) << reason;
        EXPECT_EQ(img.xResolution, pagesIn[i].dpi);
        EXPECT_TRUE(SamePixels(img, Pattern(pagesIn[i].w, pagesIn[i].h, pagesIn[i].bits)));
    }
    CRasterImage img;
    // Indices run from 0 to 3; the page count itself is already outside.
    EXPECT_EQ(pages.LoadPage(4, img, reason), 0);
    // Only the pages and the file remain: no temporary file is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // A single-page file has one page.
    ASSERT_EQ(codec.Save(Pattern(9, 9, 8), Path("one.png"), 0), 1);
    // The same reader is opened again, and its page count must then be that of the new file.
    ASSERT_EQ(pages.Open(Path("one.png"), reason), 1);
    EXPECT_EQ(pages.PageCount(), 1);
}

TEST_F(ImageCodecTest, AnUnfinishedPageWriterLeavesNothingAndTheOldFileStays) {
    std::string reason;
    WriteBytes(Path("old.tif"), {1, 2, 3});
    {
        // The inner block ends the writer's life with a page appended but not committed, so its
        // destructor has to do the cleaning up.
        CTiffPageWriter writer;
        ASSERT_EQ(writer.Open(Path("old.tif"), reason), 1);
        ASSERT_EQ(writer.Append(Pattern(20, 10, 1), reason), 1);
    }  // ends without Commit
    EXPECT_EQ(ReadBytes(Path("old.tif")), (std::vector<uint8_t>{1, 2, 3}));
    CTiffPageWriter empty;
    ASSERT_EQ(empty.Open(Path("none.tif"), reason), 1);
    // A document without pages cannot be committed, and no file appears under its name.
    EXPECT_EQ(empty.Commit(reason), 0);
    EXPECT_FALSE(fs::exists(Path("none.tif")));
    CTiffPageWriter png;
    EXPECT_EQ(png.Open(Path("many.png"), reason), 0);
    // The two writers above still exist here, so their temporary files must be gone after the
    // refusals and not only on destruction. The one entry left is old.tif.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // Saving over the file that was read is safe: it is read whole first.
    ASSERT_EQ(codec.Save(Pattern(30, 20, 1), Path("self.tif"), 3), 1);
    CRasterImage img;
    ASSERT_EQ(codec.Load(img, Path("self.tif")), 1);
    ASSERT_EQ(codec.Save(img, Path("self.tif"), 3), 1);
    ASSERT_EQ(codec.Load(img, Path("self.tif")), 1);
    EXPECT_TRUE(SamePixels(img, Pattern(30, 20, 1)));
}

TEST_F(ImageCodecTest, TruncatedMultiPageTiffFailsPageByPageWithoutCrashing) {
    CTiffPageWriter writer;
    std::string reason;
    ASSERT_EQ(writer.Open(Path("doc.tif"), reason), 1);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(writer.Append(Pattern(64, 48, 8), reason), 1);
    ASSERT_EQ(writer.Commit(reason), 1);
    const std::vector<uint8_t> bytes = ReadBytes(Path("doc.tif"));
    // The first cut keeps the 8-byte TIFF header and nothing else; later ones move on in at most
    // 23 steps through pages and directories.
    for (size_t cut = 8; cut < bytes.size(); cut += 1 + bytes.size() / 23) {
        SCOPED_TRACE(cut);
        WriteBytes(Path("cut.tif"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        CImagePages pages;
        testing::internal::CaptureStderr();
        // Opening may succeed on a cut file when some directories can still be read. It then has
        // to offer at least one page and no more than the three written.
        if (pages.Open(Path("cut.tif"), reason) == 1) {
            EXPECT_GE(pages.PageCount(), 1);
            EXPECT_LE(pages.PageCount(), 3);
            for (int32_t i = 0; i < pages.PageCount(); ++i) {
                CRasterImage img;
                // Each page is judged alone: one that loads must have its full size, and one that
                // fails must give a reason.
                if (pages.LoadPage(i, img, reason) == 1) {
                    EXPECT_EQ(img.width, 64);
                    EXPECT_EQ(img.height, 48);
                } else {
                    EXPECT_FALSE(reason.empty());
                }
            }
        } else {
            EXPECT_FALSE(reason.empty());
        }
        // Placed after both branches, because each capture has to be ended before the next pass
        // starts another.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

namespace {

std::vector<uint8_t> Bytes(const std::string& header, const std::vector<uint8_t>& raster) {
    std::vector<uint8_t> b(header.begin(), header.end());
    b.insert(b.end(), raster.begin(), raster.end());
    return b;
}

}  // namespace

TEST_F(ImageCodecTest, BinaryPnmRasterStartsAfterOneWhiteSpaceByte) {
    // Exactly one white-space byte (or a comment through its line end) follows the
    // header's last field; every byte after it is raster, white-space-like or not.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t width, height, bits;
        std::vector<int32_t> firstRow;  // PixelAt of the first pixels of row 0
    };
    const Case cases[] = {
        {"p4 blank", Bytes("P4\n8 1\n", {0x20}), 8, 1, 1, {0, 0, 1, 0, 0, 0, 0, 0}},
        {"p4 tab", Bytes("P4\n8 2\n", {0x09, 0x81}), 8, 2, 1, {0, 0, 0, 0, 1, 0, 0, 1}},
        {"p4 line feed", Bytes("P4\n4 1\n", {0x0A}), 4, 1, 1, {0, 0, 0, 0}},
        {"p4 vertical tab", Bytes("P4 8 1 ", {0x0B}), 8, 1, 1, {0, 0, 0, 0, 1, 0, 1, 1}},
        {"p4 form feed", Bytes("P4\n8 1\n", {0x0C}), 8, 1, 1, {0, 0, 0, 0, 1, 1, 0, 0}},
        {"p4 carriage return", Bytes("P4\r\n8 1\r", {0x0D}), 8, 1, 1, {0, 0, 0, 0, 1, 1, 0, 1}},
        {"p4 comment ends the header", Bytes("P4 8 1#x y\n", {0x20}), 8, 1, 1, {0, 0, 1, 0, 0, 0, 0, 0}},
        {"p4 comments between fields", Bytes("P4 # a\n#b\n 8#c\n1\n", {0x80}), 8, 1, 1, {1, 0, 0}},
        {"p4 of one pixel", Bytes("P4 1 1\n", {0x80}), 1, 1, 1, {1}},
        {"p4 pad bits ignored", Bytes("P4\n9 1\n", {0xFF, 0xFF}), 9, 1, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"p5 blank", Bytes("P5\n3 1\n255\n", {0x20, 0x09, 7}), 3, 1, 8, {0x20, 0x09, 7}},
        {"p5 crlf keeps the line feed", Bytes("P5\r\n2 1\r\n255\r\n", {9}), 2, 1, 8, {0x0A, 9}},
        {"p5 comments", Bytes("P5 #a\n2 #b\n1 #c\n255\n", {1, 2}), 2, 1, 8, {1, 2}},
        {"p5 maxval 3", Bytes("P5 4 1 3\n", {0, 1, 2, 3}), 4, 1, 8, {0, 85, 170, 255}},
        {"p5 maxval 15", Bytes("P5 3 1 15\n", {0, 1, 15}), 3, 1, 8, {0, 17, 255}},
        {"p5 16 bits, high byte first", Bytes("P5 2 1 65535\n", {0x20, 0x34, 0x56, 0x78}), 2, 1, 8, {0x20, 0x56}},
        {"p6 blank", Bytes("P6\n1 1\n255\n", {0x20, 0x0A, 0x0D}), 1, 1, 24, {0x0D | 0x0A << 8 | 0x20 << 16}},
        {"p6 16 bits", Bytes("P6 1 1 65535\n", {0x20, 1, 2, 3, 4, 5}), 1, 1, 24, {4 | 2 << 8 | 0x20 << 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path("in.pnm"), c.bytes);
        CRasterImage img;
        std::string reason;
        ASSERT_EQ(codec.LoadFile(img, Path("in.pnm"), reason), 1) << reason;
        EXPECT_EQ(img.width, c.width);
        EXPECT_EQ(img.height, c.height);
        EXPECT_EQ(img.bitCount, c.bits);
        EXPECT_EQ(img.resolutionKnown, 0);
        for (size_t x = 0; x < c.firstRow.size(); ++x) EXPECT_EQ(PixelAt(img, static_cast<int32_t>(x), 0), c.firstRow[x]) << x;
        if (c.bits == 1 && (c.width & 7) != 0) {
            EXPECT_EQ(img.rows[0][c.width >> 3] & (0xFF >> (c.width & 7)), 0);
        }
        CImagePages pages;
        ASSERT_EQ(pages.Open(Path("in.pnm"), reason), 1) << reason;
        CRasterImage page;
        ASSERT_EQ(pages.LoadPage(0, page, reason), 1) << reason;
        EXPECT_TRUE(SamePixels(img, page));
    }
}

TEST_F(ImageCodecTest, DamagedBinaryPnmIsRefusedWithAReason) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const char* const kDamaged = "damaged or unsupported image file";
    const Case cases[] = {
        {"raster cut short", Bytes("P4\n9 2\n", {0xFF, 0x80, 0xFF}), "pixel data cut short"},
        {"16-bit raster cut short", Bytes("P5 2 1 65535\n", {1, 2, 3}), "pixel data cut short"},
        {"colour raster cut short", Bytes("P6 2 1 255\n", {1, 2, 3, 4, 5}), "pixel data cut short"},
        {"no raster", Bytes("P5 2 1 255\n", {}), "pixel data cut short"},
        {"header without its delimiter", Bytes("P5\n2 1\n255", {}), kDamaged},
        {"header cut in a comment", Bytes("P4\n8 1# no end", {}), kDamaged},
        {"raster glued to the maxval", Bytes("P5\n2 1\n255", {0x10, 0x20}), kDamaged},
        {"letters for the width", Bytes("P5\nab 1\n255\n", {1, 2}), kDamaged},
        {"width 0", Bytes("P4\n0 1\n", {0}), kDamaged},
        {"negative height", Bytes("P4\n8 -1\n", {0}), kDamaged},
        {"width above 2^31 - 1", Bytes("P4\n2147483648 1\n", {0}), kDamaged},
        {"maxval 0", Bytes("P5 1 1 0\n", {0}), kDamaged},
        {"maxval 65536", Bytes("P5 1 1 65536\n", {0, 0}), kDamaged},
        {"maxval the decoder has no depth for", Bytes("P5 1 1 254\n", {0}), kDamaged},
        {"colour maxval the decoder has no depth for", Bytes("P6 1 1 15\n", {0, 0, 0}), kDamaged},
        {"magic number only", Bytes("P6", {}), kDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path("in.pnm"), c.bytes);
        CRasterImage img = Pattern(3, 2, 8);
        std::string reason;
        testing::internal::CaptureStderr();
        EXPECT_EQ(codec.LoadFile(img, Path("in.pnm"), reason), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(reason, c.reason);
        EXPECT_TRUE(SamePixels(img, Pattern(3, 2, 8)));
        CImagePages pages;
        if (pages.Open(Path("in.pnm"), reason) == 1) {
            EXPECT_EQ(pages.LoadPage(0, img, reason), 0);
        }
    }
    // The size in the header is checked against the limit before the raster is looked at.
    WriteBytes(Path("huge.pbm"), Bytes("P4\n60000 60000\n", {0x20, 0}));
    CRasterImage img;
    std::string reason;
    EXPECT_EQ(codec.LoadFile(img, Path("huge.pbm"), reason), 0);
    EXPECT_NE(reason.find("above the limit"), std::string::npos) << reason;
    CImagePages pages;
    ASSERT_EQ(pages.Open(Path("huge.pbm"), reason), 1);
    EXPECT_EQ(pages.LoadPage(0, img, reason), CImagePages::kPageAboveLimit);
}

TEST_F(ImageCodecTest, PnmRowsStartingWithWhiteSpaceBytesRoundTrip) {
    // Every white-space byte as the first raster byte, from the codec's own writer.
    for (const uint8_t first : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20}) {
        SCOPED_TRACE(static_cast<int>(first));
        for (const int32_t bits : {1, 8, 24}) {
            CRasterImage src = Pattern(21, 6, bits);
            for (int32_t y = 0; y < src.height; ++y) src.rows[y][0] = first;
            for (const char* name : {"a.pnm", "a.pbm", "a.pgm", "a.ppm"}) {
                const std::string file(name);
                if ((file == "a.pbm" && bits != 1) || (file == "a.pgm" && bits == 24)) continue;
                SCOPED_TRACE(name);
                ASSERT_EQ(codec.Save(src, Path(name), 0), 1);
                CRasterImage back;
                std::string reason;
                ASSERT_EQ(codec.LoadFile(back, Path(name), reason), 1) << reason;
                EXPECT_EQ(back.width, 21);
                EXPECT_EQ(back.height, 6);
                if (back.bitCount == bits) {
                    EXPECT_TRUE(SamePixels(src, back));
                }
            }
        }
    }
}

TEST_F(ImageCodecTest, AResolutionTheFormatCannotHoldIsWrittenAsUnknown) {
    // Each page must read back, with its resolution or with it unknown.
    constexpr int32_t kMost = 2147483647;
    struct Case {
        const char* file;
        int32_t bits;
        int32_t resolution;
        int32_t readBack;  // 0: unknown
    };
    const Case cases[] = {
        {"a.bmp", 8, 254000, 254000},        {"a.bmp", 8, 254001, 0},         {"a.bmp", 1, kMost, 0},
        {"a.bmp", 24, 300000, 0},            {"a.png", 8, 1000000, 1000000},  {"a.png", 8, 54546001, 0},
        {"a.png", 24, kMost, 0},             {"a.jpg", 8, 65535, 65535},      {"a.jpg", 8, 65536, 0},
        {"a.jpg", 1, kMost, 0},              {"a.tif", 8, 100000000, 100000000}, {"a.tif", 1, kMost, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.bits << " bits at " << c.resolution);
        CRasterImage src = Pattern(17, 9, c.bits);
        src.xResolution = 300;
        src.yResolution = c.resolution;
        ASSERT_EQ(codec.Save(src, Path(c.file), 3), 1);
        CRasterImage back;
        std::string reason;
        ASSERT_EQ(codec.LoadFile(back, Path(c.file), reason), 1) << reason;
        EXPECT_EQ(back.resolutionKnown, c.readBack != 0 ? 1 : 0);
        EXPECT_EQ(back.xResolution, c.readBack != 0 ? 300 : 0);
        EXPECT_EQ(back.yResolution, c.readBack);
    }
    // TIFF keeps what it is given; its decoder reads an absurd value as unknown, in multi-page files too.
    CTiffPageWriter writer;
    std::string reason;
    ASSERT_EQ(writer.Open(Path("doc.tif"), reason), 1);
    CRasterImage page = Pattern(17, 9, 1);
    page.xResolution = page.yResolution = kMost;
    ASSERT_EQ(writer.Append(page, reason), 1);
    ASSERT_EQ(writer.Commit(reason), 1);
    CRasterImage back;
    ASSERT_EQ(codec.LoadFile(back, Path("doc.tif"), reason), 1) << reason;
    EXPECT_EQ(back.resolutionKnown, 0);
}

TEST_F(ImageCodecTest, ABmpWithAnAbsurdResolutionLoadsWithItUnknown) {
    CRasterImage src = Pattern(19, 7, 24);
    ASSERT_EQ(codec.Save(src, Path("a.bmp"), 0), 1);
    const std::vector<uint8_t> good = ReadBytes(Path("a.bmp"));
    struct Case {
        const char* name;
        uint32_t x, y;  // pixels per metre as stored
        int32_t xBack, yBack;
    };
    const Case cases[] = {
        {"negative", 0xFFFFFFFFu, 11811, 0, 0},
        {"above 10^7 per metre", 11811, 0x7FFFFFFFu, 0, 0},
        {"at 10^7 per metre", 10000000, 11811, 254001, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        for (int32_t k = 0; k < 4; ++k) {
            bytes[38 + k] = static_cast<uint8_t>(c.x >> (8 * k));
            bytes[42 + k] = static_cast<uint8_t>(c.y >> (8 * k));
        }
        WriteBytes(Path("odd.bmp"), bytes);
        CRasterImage back;
        std::string reason;
        ASSERT_EQ(codec.LoadFile(back, Path("odd.bmp"), reason), 1) << reason;
        EXPECT_TRUE(SamePixels(src, back));
        EXPECT_EQ(back.xResolution, c.xBack);
        EXPECT_EQ(back.yResolution, c.yBack);
        EXPECT_EQ(back.resolutionKnown, c.xBack != 0 || c.yBack != 0 ? 1 : 0);
    }
}

TEST_F(ImageCodecTest, DamagedJpegIsRefusedWithoutAWordOnStderr) {
    CRasterImage src = Pattern(64, 48, 24);
    ASSERT_EQ(codec.Save(src, Path("good.jpg"), 0), 1);
    const std::vector<uint8_t> good = ReadBytes(Path("good.jpg"));
    ASSERT_GT(good.size(), 400u);
    size_t frame = 0;  // the baseline frame header: FF C0, length, precision, height, width
    for (size_t i = 2; i + 9 < good.size() && frame == 0; ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xC0) frame = i;
    ASSERT_NE(frame, 0u);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
    };
    std::vector<uint8_t> scrambled = good;  // a marker amid the rows: the library warns, the page is refused
    scrambled[good.size() / 2] = 0xFF;
    scrambled[good.size() / 2 + 1] = 0xC8;
    std::vector<uint8_t> junk(good.begin(), good.end() - 2);  // bytes before the end marker
    junk.insert(junk.end(), {0x12, 0x34, 0x56, 0xFF, 0xD9});
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size() * 2 / 3));
    cut.insert(cut.end(), {0xFF, 0xD9});  // rows missing, end marker present
    std::vector<uint8_t> precision = good;
    precision[frame + 4] = 12;
    std::vector<uint8_t> components = good;
    components[frame + 9] = 2;
    const Case cases[] = {
        {"whole", good, true},
        {"marker amid the rows", scrambled, false},
        {"junk before the end", junk, true},
        {"cut with its end marker", cut, false},
        {"12-bit precision", precision, false},
        {"two components", components, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path("in.jpg"), c.bytes);
        CRasterImage img = Pattern(3, 2, 8);
        std::string reason;
        testing::internal::CaptureStderr();
        const int32_t loaded = codec.LoadFile(img, Path("in.jpg"), reason);
        CRasterImage thumb;
        const int32_t thumbLoaded = codec.LoadThumbnail(thumb, Path("in.jpg"), 8, 8);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(loaded, c.loads ? 1 : 0) << reason;
        EXPECT_EQ(thumbLoaded, loaded);
        if (c.loads) {
            EXPECT_EQ(img.width, 64);
            EXPECT_EQ(img.height, 48);
        } else {
            EXPECT_EQ(reason, "damaged or unsupported image file");
            EXPECT_TRUE(SamePixels(img, Pattern(3, 2, 8)));
        }
    }
    // The frame size is checked against the limit before any row is decoded.
    std::vector<uint8_t> huge = good;
    for (const size_t at : {frame + 5, frame + 7}) {
        huge[at] = 0xEA;  // 60000
        huge[at + 1] = 0x60;
    }
    WriteBytes(Path("huge.jpg"), huge);
    CRasterImage img;
    std::string reason;
    EXPECT_EQ(codec.LoadFile(img, Path("huge.jpg"), reason), 0);
    EXPECT_NE(reason.find("60000x60000"), std::string::npos) << reason;
    CImagePages pages;
    ASSERT_EQ(pages.Open(Path("huge.jpg"), reason), 1);
    EXPECT_EQ(pages.LoadPage(0, img, reason), CImagePages::kPageAboveLimit);
}

TEST_F(ImageCodecTest, APageTooLargeForItsFormatIsRefusedBeforeEncoding) {
    struct Case {
        const char* file;
        int32_t width, height;
        bool fits;
    };
    const Case cases[] = {
        {"a.jpg", 65500, 2, true},   {"a.jpg", 65501, 2, false},  {"a.jpg", 2, 65501, false},
        {"a.png", 1000000, 1, true}, {"a.png", 1000001, 1, false}, {"a.bmp", 1000000, 1, true},
        {"a.bmp", 1, 1000001, false}, {"a.tif", 1000001, 1, true}, {"a.pnm", 1000001, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.width << "x" << c.height);
        EXPECT_EQ(CImageCodec::PageFitsFormat(c.width, c.height, c.file), c.fits);
        CRasterImage page;
        ASSERT_EQ(page.Create(c.width, c.height, 8, 300), 1);
        std::memset(page.bits, 0xC0, static_cast<size_t>(page.stride) * static_cast<size_t>(page.height));
        std::string reason;
        testing::internal::CaptureStderr();
        const int32_t saved = codec.SaveFile(page, Path(c.file), 0, reason);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        if (c.fits) {
            ASSERT_EQ(saved, 1) << reason;
            CRasterImage back;
            ASSERT_EQ(codec.LoadFile(back, Path(c.file), reason), 1) << reason;
            EXPECT_EQ(back.width, c.width);
            EXPECT_EQ(back.height, c.height);
        } else {
            EXPECT_EQ(saved, 0);
            EXPECT_NE(reason.find("too large for a ."), std::string::npos) << reason;
            EXPECT_FALSE(fs::exists(Path(c.file)));
        }
        fs::remove(Path(c.file));
    }
    // BMP's decoder also has a limit on the pixel count.
    EXPECT_TRUE(CImageCodec::PageFitsFormat(20000, 20000, "a.bmp"));
    EXPECT_FALSE(CImageCodec::PageFitsFormat(20000, 20001, "a.BMP"));
    EXPECT_TRUE(CImageCodec::PageFitsFormat(20000, 20001, "a.png"));
}
