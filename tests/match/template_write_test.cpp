// Template files written on a disk that fills at any byte: replacing or appending
// fails with a reason and leaves the old file whole, so the next append works.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "fixtures/failing_disk.h"
#include "fixtures/temp_files.h"
#include "match/line_template.h"

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

LineTemplate Record(int32_t id) {
    LineTemplate r{};
    r.id = id;
    r.horizontalCount = 1;
    r.horizontalLines[0].x2 = 100 + id;
    return r;
}

TEST(TemplateWrite, AFullDiskAtAnyByteLeavesTheOldRecords) {
    fixtures::TempDir dir;
    const std::string path = dir.Path("forms.tpl");
    ASSERT_EQ(WriteTemplateRecord(path, Record(1), false), kTemplateWriteDone);
    ASSERT_EQ(WriteTemplateRecord(path, Record(2), true), kTemplateWriteDone);
    const std::string old = Contents(path);
    ASSERT_EQ(old.size(), 2 * kTemplateRecordBytes);
    for (const bool append : {true, false}) {
        const int64_t size = append ? 3 * kTemplateRecordBytes : kTemplateRecordBytes;
        for (int64_t capacity = 0; capacity < size; capacity += capacity < 64 ? 1 : 97) {
            fixtures::FailingDisk disk(capacity);
            std::string reason;
            EXPECT_EQ(WriteTemplateRecord(path, Record(3), append, reason), kTemplateWriteFailed) << capacity;
            EXPECT_EQ(reason, "no space left on device");
            ASSERT_EQ(Contents(path), old) << (append ? "append" : "replace") << ", disk full at byte " << capacity;
            EXPECT_EQ(fixtures::TempFilesIn(dir.Path("")), 0);
        }
    }
    // The file is whole: the next append adds its record after the old ones.
    ASSERT_EQ(WriteTemplateRecord(path, Record(3), true), kTemplateWriteDone);
    CTemplateStore store;
    ASSERT_EQ(ReadTemplateFile(path, store), 1);
    ASSERT_EQ(store.Count(), 3);
    EXPECT_EQ(store.Record(0).id, 1);
    EXPECT_EQ(store.Record(2).id, 3);
}

TEST(TemplateWrite, AppendingRefusesWhatIsNoTemplateFile) {
    fixtures::TempDir dir;
    std::string reason;
    const std::string folder = dir.Path("folder.tpl");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(WriteTemplateRecord(folder, Record(1), true, reason), kTemplateWriteFailed);
    EXPECT_EQ(reason, "is a directory");
    const std::string odd = dir.Write("odd.tpl", std::string(100, 'x'));
    EXPECT_EQ(WriteTemplateRecord(odd, Record(1), true, reason), kTemplateFileNotRecords);
    EXPECT_EQ(Contents(odd), std::string(100, 'x'));
    EXPECT_EQ(fixtures::TempFilesIn(dir.Path("")), 0);
    // An empty file holds no records yet.
    const std::string empty = dir.Write("empty.tpl", "");
    ASSERT_EQ(WriteTemplateRecord(empty, Record(4), true, reason), kTemplateWriteDone) << reason;
    EXPECT_EQ(Contents(empty).size(), kTemplateRecordBytes);
}

}  // namespace
