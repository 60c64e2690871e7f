// Block reading: whole blocks, the partial block at the end, errors, closing.
#include "platform/file_access.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/temp_files.h"

namespace {

// Writes small files into a temporary folder and reads them back through CFileReader, in blocks or
// whole. A full block and the shorter rest at the end have different results, and the byte count
// tells how much of the buffer is valid. A reader that is not open reports errors instead of data,
// and one that was closed can be opened again.
TEST(FileReader, ReadsWholeBlocksThenReportsTheTail) {
    fixtures::TempDir dir;
    const std::string path = dir.Write("blocks.bin", std::string("abcdefghij", 10));
    CFileReader f;
    ASSERT_TRUE(f.Open(path));
    char block[4];
    std::size_t got = 99;
    EXPECT_EQ(f.ReadBlock(block, 4, &got), kBlockRead);
    EXPECT_EQ(std::string(block, 4), "abcd");
    EXPECT_EQ(f.ReadBlock(block, 4, &got), kBlockRead);
    EXPECT_EQ(std::string(block, 4), "efgh");
    // Two bytes are left: not a whole block.
    EXPECT_EQ(f.ReadBlock(block, 4, &got), kBlockEnd);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(std::string(block, 2), "ij");
    // The end is stable: asking again gives the same result with a count of 0, not the tail a
    // second time.
    EXPECT_EQ(f.ReadBlock(block, 4, &got), kBlockEnd);
    EXPECT_EQ(got, 0u);
}

TEST(FileReader, RefusesWhatCannotBeOpened) {
    fixtures::TempDir dir;
    CFileReader f;
    EXPECT_FALSE(f.Open(dir.Path("absent.bin")));
    EXPECT_FALSE(f.Open(nullptr));
    EXPECT_FALSE(f.Open(""));
    EXPECT_FALSE(f.IsOpen());
    char block[4];
    // Reading without a successful open is an error, not an end of file, so a caller can tell it
    // from an empty file.
    EXPECT_EQ(f.ReadBlock(block, 4), kBlockError);
    std::string all;
    EXPECT_FALSE(f.ReadAll(all));
}

TEST(FileReader, DirectoryOpensButCannotBeRead) {
    fixtures::TempDir dir;
    CFileReader f;
    // On Linux a directory opens for reading and fails at the first read.
    if (!f.Open(dir.Path(""))) {
        GTEST_SKIP() << "this platform refuses to open a directory";
    }
    char block[4];
    EXPECT_EQ(f.ReadBlock(block, 4), kBlockError);
}

TEST(FileReader, PathLongerThan256CharactersOpens) {
    fixtures::TempDir dir;
    // A single name is commonly limited to 255 bytes, so the long path is built from a folder and
    // a file of 200 characters each.
    const std::string name(200, 'n');
    std::filesystem::create_directories(dir.Path(name));
    const std::string path = dir.Write(name + "/" + std::string(200, 'f') + ".bin", "xy");
    ASSERT_GT(path.size(), 400u);
    CFileReader f;
    ASSERT_TRUE(f.Open(path));
    std::string all;
    EXPECT_TRUE(f.ReadAll(all));
    EXPECT_EQ(all, "xy");
}

TEST(FileReader, ReadAllLargerThanOneChunkAndClose) {
    std::string bytes(200000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7);
    }
    fixtures::TempDir dir;
    const std::string path = dir.Write("big.bin", bytes);
    CFileReader f;
    ASSERT_TRUE(f.Open(path));
    std::string all;
    EXPECT_TRUE(f.ReadAll(all));
    EXPECT_EQ(all, bytes);
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    // A reader can be opened again after closing.
    EXPECT_TRUE(f.Open(path));
    char block[3];
    EXPECT_EQ(f.ReadBlock(block, 3), kBlockRead);
    // Byte 1 of the pattern is 1 x 7, so the reopened reader started again at the beginning.
    EXPECT_EQ(block[1], static_cast<char>(7));
}

}  // namespace
