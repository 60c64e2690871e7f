// Reading within bounds: files that are no regular files are refused from their
// kind without being opened, files above the size limit from their size, pages
// above the pixel or memory limit from their header (with the header's numbers,
// in 64 bits), and the pages of a multi-page TIFF come out the same in any order.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/temp_files.h"
#include "image/image_codec.h"
#include "image/image_data.h"

namespace {

void Put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A little-endian TIFF of one uncompressed 1-bit page whose header claims
// width x height; the strip holds what a few rows need, no more.
std::string ClaimingTiff(uint32_t width, uint32_t height) {
    std::string s = "II";
    Put16(s, 42);
    Put32(s, 8);
    const struct { uint16_t tag, type; uint32_t value; } entries[] = {
        {256, 4, width}, {257, 4, height}, {258, 3, 1}, {259, 3, 1}, {262, 3, 0},
        {273, 4, 200},   {277, 3, 1},      {278, 4, height}, {279, 4, 16},
    };
    Put16(s, static_cast<uint16_t>(std::size(entries)));
    for (const auto& e : entries) {
        Put16(s, e.tag);
        Put16(s, e.type);
        Put32(s, 1);
        if (e.type == 3) {
            Put16(s, static_cast<uint16_t>(e.value));
            Put16(s, 0);
        } else {
            Put32(s, e.value);
        }
    }
    Put32(s, 0);
    s.resize(216, '\0');
    return s;
}

// The first bytes of a PNG whose header asks for width x height 8-bit RGB pixels.
std::string ClaimingPng(uint32_t width, uint32_t height) {
    std::string s = "\x89PNG\r\n\x1a\n";
    s += std::string("\0\0\0\x0d", 4) + "IHDR";
    for (const uint32_t v : {width, height})
        for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    s += std::string("\x08\x02\0\0\0", 5) + "crc!";
    s += std::string(64, '\0');
    return s;
}

struct NotRegularCase {
    const char* name;
    std::string path;
    const char* reason;
};

TEST(BoundedRead, NoRegularFileIsOpened) {
    fixtures::TempDir dir;
    const std::string fifo = dir.Path("pipe.tif");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const NotRegularCase cases[] = {
        {"FIFO", fifo, "not a regular file (a FIFO)"},
        {"device", "/dev/zero", "not a regular file (a device)"},
        {"directory", dir.Path(""), "is a directory"},
    };
    for (const NotRegularCase& c : cases) {
        CImagePages pages;
        std::string reason;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(pages.Open(c.path, reason), 0) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << c.name;
    }
}

TEST(BoundedRead, AFileAboveTheSizeLimitIsRefusedFromItsSize) {
    fixtures::TempDir dir;
    const std::string big = dir.Path("big.tif");
    // A sparse file of 3 GB: no disk, and never read.
    ASSERT_EQ(::truncate(dir.Write("big.tif", "").c_str(), int64_t{3} << 30), 0);
    CImagePages pages;
    std::string reason;
    EXPECT_EQ(pages.Open(big, reason), 0);
    EXPECT_EQ(reason, "file of 3221225472 bytes is above the size limit of 2147483648 bytes");
    // Without the limit, its first bytes tell that it is no image.
    pages.maxFileSize = 0;
    EXPECT_EQ(pages.Open(big, reason), 0);
    EXPECT_EQ(reason, "not an image file");
    pages.maxFileSize = 100;
    EXPECT_EQ(pages.Open(dir.Write("small.tif", ClaimingTiff(10, 10)), reason), 0);
    EXPECT_EQ(reason, "file of 216 bytes is above the size limit of 100 bytes");
}

struct ClaimCase {
    const char* name;
    std::string bytes;
    int64_t maxPixels;
    int64_t maxMemory;
    const char* reason;
};

TEST(BoundedRead, APageAboveTheLimitsIsRefusedFromItsHeader) {
    const ClaimCase cases[] = {
        {"TIFF 4e9 x 1", ClaimingTiff(4000000000u, 1), kDefaultMaxPixels, 0,
         "page of 4000000000x1 pixels is above the limit of 300000000 pixels"},
        {"TIFF 4e9 x 1 without a pixel limit", ClaimingTiff(4000000000u, 1), 0, int64_t{512} << 20,
         "page of 4000000000x1 pixels needs about 954 MiB to decode, above the memory limit of 512 MiB"},
        {"TIFF 65536 x 65536 (2^32 pixels)", ClaimingTiff(65536, 65536), kDefaultMaxPixels, 0,
         "page of 65536x65536 pixels is above the limit of 300000000 pixels"},
        {"PNG 2^31-1 x 3", ClaimingPng(2147483647u, 3), kDefaultMaxPixels, 0,
         "page of 2147483647x3 pixels is above the limit of 300000000 pixels"},
        {"PNG 20000 x 20000 colour", ClaimingPng(20000, 20000), 0, int64_t{1} << 30,
         "page of 20000x20000 pixels needs about 2670 MiB to decode, above the memory limit of 1024 MiB"},
    };
    for (const ClaimCase& c : cases) {
        fixtures::TempDir dir;
        const std::string path = dir.Write(c.name[0] == 'T' ? "claim.tif" : "claim.png", c.bytes);
        CImagePages pages;
        pages.maxPixels = c.maxPixels;
        pages.maxMemory = c.maxMemory;
        std::string reason;
        ASSERT_EQ(pages.Open(path, reason), 1) << c.name << ": " << reason;
        CRasterImage img;
        EXPECT_EQ(pages.LoadPage(0, img, reason), CImagePages::kPageAboveLimit) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        EXPECT_FALSE(img.HasPixels());
    }
}

CRasterImage Numbered(int32_t n) {
    CRasterImage img;
    EXPECT_EQ(img.Create(40 + n, 20, 8, 100 + n), 1);
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) img.rows[y][x] = static_cast<uint8_t>(n * 7 + x + y);
    return img;
}

TEST(BoundedRead, PagesOfAManyPageTiffAreTheSameInAnyOrder) {
    fixtures::TempDir dir;
    const std::string path = dir.Path("many.tif");
    constexpr int32_t kPages = 40;
    CTiffPageWriter writer;
    std::string reason;
    ASSERT_EQ(writer.Open(path, reason), 1);
    for (int32_t i = 0; i < kPages; ++i) ASSERT_EQ(writer.Append(Numbered(i), reason), 1) << reason;
    ASSERT_EQ(writer.Commit(reason), 1) << reason;
    CImagePages pages;
    ASSERT_EQ(pages.Open(path, reason), 1) << reason;
    ASSERT_EQ(pages.PageCount(), kPages);
    std::vector<int32_t> order;
    for (int32_t i = 0; i < kPages; ++i) order.push_back(i);             // in order
    for (int32_t i = kPages - 1; i >= 0; --i) order.push_back(i);        // backwards
    for (int32_t i = 0; i < kPages; ++i) order.push_back((i * 17) % kPages);  // jumping
    for (const int32_t i : order) {
        CRasterImage img;
        ASSERT_EQ(pages.LoadPage(i, img, reason), 1) << i << ": " << reason;
        const CRasterImage want = Numbered(i);
        ASSERT_EQ(img.width, want.width) << i;
        EXPECT_EQ(img.xResolution, want.xResolution) << i;
        for (int32_t y = 0; y < img.height; ++y)
            ASSERT_EQ(std::memcmp(img.rows[y], want.rows[y], static_cast<size_t>(img.width)), 0) << i;
    }
}

// Seconds to read every page of `path`, the least of three runs.
double ReadAllPagesSeconds(const std::string& path, int32_t expect) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        CImagePages pages;
        std::string reason;
        EXPECT_EQ(pages.Open(path, reason), 1) << reason;
        EXPECT_EQ(pages.PageCount(), expect);
        for (int32_t i = 0; i < pages.PageCount(); ++i) {
            CRasterImage img;
            EXPECT_EQ(pages.LoadPage(i, img, reason), 1) << reason;
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

TEST(BoundedRead, ReadingAManyPageTiffTakesTimeLinearInItsPages) {
    fixtures::TempDir dir;
    CRasterImage page;
    ASSERT_EQ(page.Create(64, 40, 1, 200), 1);
    for (int32_t y = 0; y < page.height; y += 4) page.rows[y][y % page.stride] = 0xF0;
    const auto write = [&](const std::string& path, int32_t count) {
        CTiffPageWriter writer;
        std::string reason;
        ASSERT_EQ(writer.Open(path, reason), 1);
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(writer.Append(page, reason), 1) << reason;
        ASSERT_EQ(writer.Commit(reason), 1) << reason;
    };
    write(dir.Path("few.tif"), 200);
    write(dir.Path("many.tif"), 1600);
    const double few = ReadAllPagesSeconds(dir.Path("few.tif"), 200);
    const double many = ReadAllPagesSeconds(dir.Path("many.tif"), 1600);
    // Eight times the pages: about eight times the time when each page costs the
    // same, some 64 times when each page walks the directories before it.
    EXPECT_LT(many, 24.0 * few) << "200 pages " << few << " s, 1600 pages " << many << " s";
}

}  // namespace
