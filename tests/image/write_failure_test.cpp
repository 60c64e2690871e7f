// Image files written on a disk that fills at every byte offset of the file:
// every format and depth fails with a reason, the file already at the target
// stays as it was and no temporary file is left; with room, the file decodes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fixtures/failing_disk.h"
#include "fixtures/temp_files.h"
#include "image/image_codec.h"
#include "image/image_data.h"

namespace {

struct WriteCase {
    const char* name;
    int32_t bits;
    int32_t pages;  // above 0: through CTiffPageWriter; 0: CImageCodec::SaveFile
};

const WriteCase kCases[] = {
    {"tif", 1, 3}, {"tif", 8, 2}, {"tif", 24, 1}, {"tif", 1, 0},  {"png", 1, 0}, {"png", 24, 0},
    {"bmp", 8, 0}, {"bmp", 24, 0}, {"jpg", 8, 0}, {"pbm", 1, 0}, {"pgm", 8, 0}, {"ppm", 24, 0},
    {"pnm", 1, 0},
};

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

CRasterImage Page(int32_t bits, uint32_t seed) {
    CRasterImage img;
    EXPECT_EQ(img.Create(45, 31, bits, 300), 1);
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.stride; ++x) {
            seed = seed * 1664525u + 1013904223u;
            img.rows[y][x] = static_cast<uint8_t>(seed >> 24);
        }
    return img;
}

// Writes the case's file. Returns true when every step said it was written.
bool WriteCaseFile(const WriteCase& c, const std::string& path, std::string& reason) {
    if (c.pages == 0) {
        CImageCodec codec;
        return codec.SaveFile(Page(c.bits, 1), path, c.bits == 1 ? 3 : 0, reason) == 1;
    }
    CTiffPageWriter writer;
    if (writer.Open(path, reason) == 0) return false;
    for (int32_t i = 0; i < c.pages; ++i)
        if (writer.Append(Page(c.bits, 1 + static_cast<uint32_t>(i)), reason) == 0) return false;
    return writer.Commit(reason) == 1;
}

// The offsets at which the disk fills: every byte of a small file, and of a
// larger one every byte of its first 600 and then 400 more spread over the rest.
std::vector<int64_t> FillPoints(int64_t size) {
    std::vector<int64_t> at;
    for (int64_t i = 0; i < size; i += i < 600 ? 1 : std::max<int64_t>(1, size / 400)) at.push_back(i);
    at.push_back(size - 1);
    return at;
}

class WriteFailure : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteFailure, AFullDiskAtAnyByteLeavesTheTargetAsItWas) {
    const WriteCase& c = GetParam();
    fixtures::TempDir dir;
    std::string reason;
    const std::string reference = dir.Path(std::string("reference.") + c.name);
    ASSERT_TRUE(WriteCaseFile(c, reference, reason)) << reason;
    const int64_t size = static_cast<int64_t>(Contents(reference).size());
    ASSERT_GT(size, 0);

    const std::string target = dir.Write(std::string("target.") + c.name, "the file that was there");
    for (const int64_t capacity : FillPoints(size)) {
        fixtures::FailingDisk disk(capacity);
        reason.clear();
        EXPECT_FALSE(WriteCaseFile(c, target, reason)) << "disk full at byte " << capacity;
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(Contents(target), "the file that was there") << "disk full at byte " << capacity;
        EXPECT_EQ(fixtures::TempFilesIn(dir.Path("")), 0) << "disk full at byte " << capacity;
    }
    {
        fixtures::FailingDisk roomy(size);
        ASSERT_TRUE(WriteCaseFile(c, target, reason)) << reason;
    }
    EXPECT_EQ(Contents(target), Contents(reference));
    CImagePages pages;
    ASSERT_EQ(pages.Open(target, reason), 1) << reason;
    EXPECT_EQ(pages.PageCount(), std::max(c.pages, 1));
    for (int32_t i = 0; i < pages.PageCount(); ++i) {
        CRasterImage img;
        EXPECT_EQ(pages.LoadPage(i, img, reason), 1) << reason;
    }
}

TEST_P(WriteFailure, AFailingSyncOrCloseFailsTheFile) {
    const WriteCase& c = GetParam();
    for (const auto fault : {fixtures::FailingDisk::Fault::kSync, fixtures::FailingDisk::Fault::kClose}) {
        fixtures::TempDir dir;
        const std::string target = dir.Write(std::string("target.") + c.name, "old");
        fixtures::FailingDisk disk(1 << 30, fault);
        std::string reason;
        EXPECT_FALSE(WriteCaseFile(c, target, reason));
        EXPECT_EQ(reason, "input/output error");
        EXPECT_EQ(Contents(target), "old");
        EXPECT_EQ(fixtures::TempFilesIn(dir.Path("")), 0);
    }
}

std::string CaseName(const testing::TestParamInfo<WriteCase>& info) {
    const WriteCase& c = info.param;
    return std::string(c.name) + std::to_string(c.bits) + "bit" +
           (c.pages > 0 ? std::to_string(c.pages) + "pages" : std::string("Save"));
}

INSTANTIATE_TEST_SUITE_P(Formats, WriteFailure, testing::ValuesIn(kCases), CaseName);

}  // namespace
