// The atomic file layer on a failing disk: a write that fails at any byte, a
// failing sync or close, each fails the file with its reason, removes the
// temporary file and leaves the file at the target as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "fixtures/failing_disk.h"
#include "fixtures/temp_files.h"
#include "platform/atomic_file.h"

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string NewBytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

TEST(AtomicFile, AFullDiskAtEveryByteLeavesTheOldFile) {
    fixtures::TempDir dir;
    const std::string target = dir.Write("out.bin", "the old contents");
    const std::string bytes = NewBytes(700);
    for (int64_t capacity = 0; capacity < static_cast<int64_t>(bytes.size()); ++capacity) {
        fixtures::FailingDisk disk(capacity);
        std::string reason;
        EXPECT_FALSE(WriteFileAtomically(target, bytes.data(), bytes.size(), reason)) << capacity;
        EXPECT_EQ(reason, "no space left on device");
        EXPECT_EQ(Contents(target), "the old contents") << capacity;
        EXPECT_EQ(fixtures::TempFilesIn(dir.Path("")), 0) << capacity;
    }
    fixtures::FailingDisk roomy(static_cast<int64_t>(bytes.size()));
    std::string reason;
    ASSERT_TRUE(WriteFileAtomically(target, bytes.data(), bytes.size(), reason)) << reason;
    EXPECT_EQ(Contents(target), bytes);
}

TEST(AtomicFile, AFailingSyncOrCloseFailsTheFile) {
    for (const auto fault : {fixtures::FailingDisk::Fault::kSync, fixtures::FailingDisk::Fault::kClose}) {
        fixtures::TempDir dir;
        const std::string target = dir.Write("out.bin", "old");
        fixtures::FailingDisk disk(1 << 20, fault);
        std::string reason;
        EXPECT_FALSE(WriteFileAtomically(target, "new bytes", 9, reason));
        EXPECT_EQ(reason, "input/output error");
        EXPECT_EQ(Contents(target), "old");
        EXPECT_EQ(fixtures::TempFilesIn(dir.Path("")), 0);
    }
}

TEST(AtomicFile, AFailedWriteSticksUntilCommit) {
    fixtures::TempDir dir;
    const std::string target = dir.Path("out.bin");
    CAtomicFile file;
    std::string reason;
    ASSERT_TRUE(file.Open(target, reason));
    {
        fixtures::FailingDisk disk(3);
        EXPECT_FALSE(file.Write("12345", 5, reason));
    }
    // The disk has room again, but what was written has a hole: the file fails.
    EXPECT_FALSE(file.Write("678", 3, reason));
    EXPECT_TRUE(file.Failed());
    EXPECT_FALSE(file.Commit(reason));
    EXPECT_EQ(reason, "no space left on device");
    struct stat st {};
    EXPECT_NE(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(fixtures::TempFilesIn(dir.Path("")), 0);
}

TEST(AtomicFile, AReplacedFileKeepsItsPermissions) {
    fixtures::TempDir dir;
    const std::string target = dir.Write("private.bin", "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    std::string reason;
    ASSERT_TRUE(WriteFileAtomically(target, "new", 3, reason)) << reason;
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Contents(target), "new");
}

}  // namespace
