// Tiled TIFF pages and run-length coded BMPs read as the same pixels as the
// strip TIFF and uncompressed BMP of the same page; a tiled page of a kind the
// reader does not take is refused by name.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/temp_files.h"
#include "image/image_codec.h"
#include "image/image_data.h"

namespace {

struct TiffKind {
    const char* name;
    uint16_t bits;
    uint16_t samples;
    uint16_t photometric;
    uint16_t compression;
};

const TiffKind kTiffKinds[] = {
    {"BlackIsOne1Bit", 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4},
    {"BlackIsZero1Bit", 1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE},
    {"Gray", 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW},
    {"InvertedGray", 8, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE},
    {"Palette", 8, 1, PHOTOMETRIC_PALETTE, COMPRESSION_ADOBE_DEFLATE},
    {"Rgb", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW},
};

constexpr uint32_t kWidth = 53, kHeight = 37;  // not multiples of the 16-pixel tiles

uint8_t SampleAt(uint32_t x, uint32_t y, uint32_t s) { return static_cast<uint8_t>(x * 5 + y * 11 + s * 70 + (x * y) % 7); }

// Packed rows of the page, `bits` a sample.
std::vector<uint8_t> Row(const TiffKind& k, uint32_t y, uint32_t width) {
    std::vector<uint8_t> row((width * k.bits * k.samples + 7) / 8, 0);
    for (uint32_t x = 0; x < width; ++x) {
        if (k.bits == 1) {
            if ((SampleAt(x, y, 0) & 8) != 0) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        } else {
            for (uint32_t s = 0; s < k.samples; ++s) row[x * k.samples + s] = SampleAt(x, y, s);
        }
    }
    return row;
}

bool WriteTiff(const std::string& path, const TiffKind& k, bool tiled) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, k.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, k.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, k.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, k.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint16_t> red(256), green(256), blue(256);
    if (k.photometric == PHOTOMETRIC_PALETTE) {
        for (int i = 0; i < 256; ++i) {
            red[i] = static_cast<uint16_t>(i * 257);
            green[i] = static_cast<uint16_t>((255 - i) * 257);
            blue[i] = static_cast<uint16_t>(((i * 3) & 255) * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    bool ok = true;
    if (!tiled) {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
        for (uint32_t y = 0; y < kHeight && ok; ++y) ok = TIFFWriteScanline(tif, Row(k, y, kWidth).data(), y, 0) >= 0;
    } else {
        constexpr uint32_t kTile = 16;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, kTile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, kTile);
        const size_t rowBytes = (kTile * k.bits * k.samples + 7) / 8;
        std::vector<uint8_t> tile(rowBytes * kTile);
        for (uint32_t ty = 0; ty < kHeight && ok; ty += kTile) {
            for (uint32_t tx = 0; tx < kWidth && ok; tx += kTile) {
                std::fill(tile.begin(), tile.end(), 0);
                for (uint32_t y = 0; y < kTile && ty + y < kHeight; ++y) {
                    // The page's row from tx on, cut to the tile (whole bytes: tx is a multiple of 8).
                    const std::vector<uint8_t> row = Row(k, ty + y, kWidth + kTile);
                    std::memcpy(&tile[y * rowBytes], &row[tx * k.bits * k.samples / 8], rowBytes);
                }
                ok = TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, tx, ty, 0, 0), tile.data(),
                                          static_cast<tmsize_t>(tile.size())) >= 0;
            }
        }
    }
    ok = ok && TIFFWriteDirectory(tif) != 0;
    TIFFClose(tif);
    return ok;
}

void ExpectSamePixels(const CRasterImage& a, const CRasterImage& b) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.bitCount, b.bitCount);
    EXPECT_EQ(a.xResolution, b.xResolution);
    const size_t bytes = (static_cast<size_t>(a.width) * a.bitCount + 7) / 8;
    for (int32_t y = 0; y < a.height; ++y) {
        if (a.bitCount == 1 && a.width % 8 != 0) {
            ASSERT_EQ(std::memcmp(a.rows[y], b.rows[y], bytes - 1), 0) << "row " << y;
            const uint8_t mask = static_cast<uint8_t>(0xff << (8 - a.width % 8));
            ASSERT_EQ(a.rows[y][bytes - 1] & mask, b.rows[y][bytes - 1] & mask) << "row " << y;
        } else {
            ASSERT_EQ(std::memcmp(a.rows[y], b.rows[y], bytes), 0) << "row " << y;
        }
    }
}

class TiledTiff : public testing::TestWithParam<TiffKind> {};

TEST_P(TiledTiff, ReadsAsTheStripPage) {
    fixtures::TempDir dir;
    const std::string strips = dir.Path("strips.tif"), tiles = dir.Path("tiles.tif");
    ASSERT_TRUE(WriteTiff(strips, GetParam(), false));
    ASSERT_TRUE(WriteTiff(tiles, GetParam(), true));
    CImageCodec codec;
    CRasterImage fromStrips, fromTiles;
    std::string reason;
    ASSERT_EQ(codec.LoadFile(fromStrips, strips, reason), 1) << reason;
    ASSERT_EQ(codec.LoadFile(fromTiles, tiles, reason), 1) << reason;
    ExpectSamePixels(fromTiles, fromStrips);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TiledTiff, testing::ValuesIn(kTiffKinds),
                         [](const testing::TestParamInfo<TiffKind>& i) { return std::string(i.param.name); });

TEST(TiledTiffKinds, AnotherKindIsRefusedByName) {
    fixtures::TempDir dir;
    const std::string path = dir.Path("tiles16.tif");
    ASSERT_TRUE(WriteTiff(path, TiffKind{"Gray16", 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE}, true));
    CImageCodec codec;
    CRasterImage img;
    std::string reason;
    EXPECT_EQ(codec.LoadFile(img, path, reason), 0);
    EXPECT_EQ(reason.rfind("tiled TIFF of 1x16 bits per pixel is not supported", 0), 0u) << reason;
}

// BMPs of one page: 8 bits (RLE8) or 4 bits (RLE4) an index, with a colour palette.
struct Bmp {
    int32_t width, height, bits;
    std::vector<uint8_t> index;  // row 0 at the top
    uint8_t At(int32_t x, int32_t y) const { return index[static_cast<size_t>(y * width + x)]; }
};

Bmp Indexed(int32_t width, int32_t height, int32_t bits) {
    Bmp b{width, height, bits, {}};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            b.index.push_back(static_cast<uint8_t>(((x / 3 + y) * 7 + (x > 9 ? x : 0)) % (1 << bits)));
    return b;
}

void Le16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>((v >> 8) & 0xff));
}

void Le32(std::string& s, uint32_t v) {
    Le16(s, v & 0xffff);
    Le16(s, v >> 16);
}

std::string BmpFile(const Bmp& b, uint32_t compression, const std::string& pixels) {
    const uint32_t entries = 1u << b.bits;
    const uint32_t offset = 14 + 40 + 4 * entries;
    std::string s = "BM";
    Le32(s, offset + static_cast<uint32_t>(pixels.size()));
    Le32(s, 0);
    Le32(s, offset);
    Le32(s, 40);
    Le32(s, static_cast<uint32_t>(b.width));
    Le32(s, static_cast<uint32_t>(b.height));
    Le16(s, 1);
    Le16(s, static_cast<uint32_t>(b.bits));
    Le32(s, compression);
    Le32(s, static_cast<uint32_t>(pixels.size()));
    Le32(s, 7874);  // 200 dpi
    Le32(s, 7874);
    Le32(s, entries);
    Le32(s, 0);
    for (uint32_t i = 0; i < entries; ++i) {
        s.push_back(static_cast<char>(i * 16));         // blue
        s.push_back(static_cast<char>(255 - i * 8));    // green
        s.push_back(static_cast<char>((i * 40) & 255)); // red
        s.push_back(0);
    }
    return s + pixels;
}

// Uncompressed rows, bottom-up, each padded to 4 bytes.
std::string PlainPixels(const Bmp& b) {
    std::string s;
    for (int32_t y = b.height - 1; y >= 0; --y) {
        std::string row;
        for (int32_t x = 0; x < b.width; ++x) {
            if (b.bits == 8) {
                row.push_back(static_cast<char>(b.At(x, y)));
            } else if (x % 2 == 0) {
                row.push_back(static_cast<char>(b.At(x, y) << 4));
            } else {
                row.back() = static_cast<char>(row.back() | b.At(x, y));
            }
        }
        row.resize((row.size() + 3) / 4 * 4, '\0');
        s += row;
    }
    return s;
}

// Run-length coded rows, bottom-up: the first five pixels of a row literally (the
// absolute mode, padded to 16 bits), then runs of one index, then end of line; end
// of bitmap after the last row.
std::string RlePixels(const Bmp& b) {
    const bool four = b.bits == 4;
    std::string s;
    for (int32_t y = b.height - 1; y >= 0; --y) {
        const int32_t literal = std::min(b.width, 5);
        s.push_back(0);
        s.push_back(static_cast<char>(literal));
        std::string lit;
        for (int32_t x = 0; x < literal; ++x) {
            if (!four) {
                lit.push_back(static_cast<char>(b.At(x, y)));
            } else if (x % 2 == 0) {
                lit.push_back(static_cast<char>(b.At(x, y) << 4));
            } else {
                lit.back() = static_cast<char>(lit.back() | b.At(x, y));
            }
        }
        if (lit.size() % 2 != 0) lit.push_back(0);
        s += lit;
        for (int32_t x = literal; x < b.width;) {
            int32_t n = 1;
            while (x + n < b.width && n < 255 && b.At(x + n, y) == b.At(x, y)) ++n;
            s.push_back(static_cast<char>(n));
            s.push_back(static_cast<char>(four ? (b.At(x, y) << 4 | b.At(x, y)) : b.At(x, y)));
            x += n;
        }
        s.push_back(0);
        s.push_back(0);
    }
    s.push_back(0);
    s.push_back(1);
    return s;
}

TEST(RleBmp, ReadsAsTheUncompressedFile) {
    for (const int32_t bits : {8, 4}) {
        fixtures::TempDir dir;
        const Bmp b = Indexed(29, 13, bits);
        const std::string plain = dir.Write("plain.bmp", BmpFile(b, 0, PlainPixels(b)));
        const std::string rle = dir.Write("rle.bmp", BmpFile(b, bits == 8 ? 1 : 2, RlePixels(b)));
        CImageCodec codec;
        CRasterImage fromPlain, fromRle;
        std::string reason;
        ASSERT_EQ(codec.LoadFile(fromPlain, plain, reason), 1) << bits << ": " << reason;
        ASSERT_EQ(codec.LoadFile(fromRle, rle, reason), 1) << bits << ": " << reason;
        EXPECT_EQ(fromRle.bitCount, 24);
        ExpectSamePixels(fromRle, fromPlain);
    }
}

TEST(RleBmp, ADamagedOrJumpingRunGivesAReasonOrEntryZero) {
    fixtures::TempDir dir;
    const Bmp b = Indexed(8, 4, 8);
    std::string codes = RlePixels(b);
    CImageCodec codec;
    CRasterImage img;
    std::string reason;
    // Cut in the middle of the runs: no end of bitmap, rows missing.
    EXPECT_EQ(codec.LoadFile(img, dir.Write("cut.bmp", BmpFile(b, 1, codes.substr(0, 9))), reason), 0);
    EXPECT_EQ(reason, "damaged or unsupported image file");
    // A jump over the whole page, then the end: every pixel is palette entry 0.
    const std::string jump = std::string("\0\x02\x08\x04\0\x01", 6);
    ASSERT_EQ(codec.LoadFile(img, dir.Write("jump.bmp", BmpFile(b, 1, jump)), reason), 1) << reason;
    ASSERT_EQ(img.bitCount, 24);
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) {
            EXPECT_EQ(img.rows[y][3 * x], 0);        // blue of entry 0
            EXPECT_EQ(img.rows[y][3 * x + 1], 255);  // green
            EXPECT_EQ(img.rows[y][3 * x + 2], 0);    // red
        }
}

}  // namespace
