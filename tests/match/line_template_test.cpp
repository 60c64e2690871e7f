// Template records: byte layout, the store, reading and writing template files.
#include "match/line_template.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/temp_files.h"

namespace {

// Writes v at byte offset at, low byte first whatever the host's byte order, so the expected bytes
// don't depend on the encoder under test. The copy into an unsigned value keeps the shifts well
// defined for negatives: -200 is 0xFFFFFF38 and is stored as 38 FF FF FF. The string must already
// hold at least at + 4 bytes, since indexing doesn't grow it.
void PutI32(std::string& b, size_t at, int32_t v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    }
}

// Same scheme for the eight bytes of a double, taken from its bit pattern: -1.5 is
// 0xBFF8000000000000, so six zero bytes come first, then F8 and BF.
void PutF64(std::string& b, size_t at, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) {
        b[at + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    }
}

// A record written byte by byte: id, counts, and line i of each direction with
// distinctive values.
std::string HandRecord(int32_t id, int32_t nh, int32_t nv) {
    std::string b(kTemplateRecordBytes, '\0');
    PutI32(b, 0, id);
    PutI32(b, 4, nh);
    PutI32(b, 8, nv);
    PutI32(b, 12, 0x7EADBEEF);  // reserved
    for (int32_t i = 0; i < 50; ++i) {
        const size_t h = 16 + 56 * static_cast<size_t>(i);
        const size_t v = 2816 + 56 * static_cast<size_t>(i);
        // Within a line the end points sit at 8 to 23, angle at 24, width at 32, quality at 40 and
        // the two flags at 48 and 52. The values depend on i, so a wrong stride or a swapped field
        // shows up in the decode test.
        PutI32(b, h + 8, 100 + i);
        PutI32(b, h + 12, -200 - i);
        PutI32(b, h + 16, 1000 + i);
        PutI32(b, h + 20, 2000 + i);
        PutF64(b, h + 40, 0.5 + i);
        PutI32(b, v + 0, -1);
        PutI32(b, v + 4, 3);
        PutI32(b, v + 8, 7 * i);
        PutF64(b, v + 24, -1.5);
        PutF64(b, v + 32, 2.25);
        PutI32(b, v + 48, 1);
        PutI32(b, v + 52, i);
    }
    return b;
}

// The pointer is good only while s lives. A temporary argument lasts to the end of the full
// expression, which is enough for a decode call but not for keeping the pointer.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(TemplateRecord, DecodesLittleEndianFieldsAtTheirOffsets) {
    const std::string b = HandRecord(-123456789, 3, 50);
    LineTemplate r;
    DecodeTemplateRecord(Bytes(b), r);
    EXPECT_EQ(r.id, -123456789);
    EXPECT_EQ(r.horizontalCount, 3);
    EXPECT_EQ(r.verticalCount, 50);
    EXPECT_EQ(r.reserved, 0x7EADBEEF);
    EXPECT_EQ(r.horizontalLines[0].x1, 100);
    EXPECT_EQ(r.horizontalLines[0].y1, -200);
    // Slot 49 is read although the horizontal count is 3: decoding fills every slot and leaves the
    // count to the users of the record.
    EXPECT_EQ(r.horizontalLines[49].x2, 1049);
    EXPECT_EQ(r.horizontalLines[49].y2, 2049);
    EXPECT_EQ(r.horizontalLines[2].quality, 2.5);
    EXPECT_EQ(r.verticalLines[49].candidate, -1);
    EXPECT_EQ(r.verticalLines[49].kind, 3);
    EXPECT_EQ(r.verticalLines[49].x1, 343);
    EXPECT_EQ(r.verticalLines[49].angle, -1.5);
    EXPECT_EQ(r.verticalLines[49].width, 2.25);
    EXPECT_EQ(r.verticalLines[49].offSkew, 1);
    EXPECT_EQ(r.verticalLines[49].reliable, 49);
}

// Counts 7 and 9 leave most slots unused, yet their bytes and the reserved word must survive the
// round trip too.
TEST(TemplateRecord, EncodeGivesBackTheSameBytes) {
    const std::string b = HandRecord(42, 7, 9);
    LineTemplate r;
    DecodeTemplateRecord(Bytes(b), r);
    std::vector<uint8_t> out(kTemplateRecordBytes);
    EncodeTemplateRecord(r, out.data());
    EXPECT_EQ(0, std::memcmp(out.data(), b.data(), kTemplateRecordBytes));
}

TEST(TemplateRecord, CountsOutsideTheSlotsAreClampedWhereUsed) {
    struct Case {
        int32_t stored;
        int32_t used;
    } cases[] = {{0, 0}, {1, 1}, {50, 50}, {51, 50}, {2147483647, 50}, {-1, 0}, {-2147483647 - 1, 0}};
    for (const Case& c : cases) {
        // The record keeps the stored count as it is; the two helpers limit it to 0..50 at the
        // point of use, so 51 gives 50 and -1 gives 0.
        SCOPED_TRACE(c.stored);
        LineTemplate r{};
        r.horizontalCount = c.stored;
        r.verticalCount = c.stored;
        EXPECT_EQ(UsedHorizontalCount(r), c.used);
        EXPECT_EQ(UsedVerticalCount(r), c.used);
    }
}

TEST(TemplateStore, BytesGiveWholeRecordsInOrderAndDropAPartialTail) {
    const std::string two = HandRecord(1, 0, 0) + HandRecord(2, 0, 0);
    struct Case {
        const char* name;
        std::string bytes;
        int32_t count;
    } cases[] = {
        {"empty", "", 0},
        {"one short of a record", std::string(kTemplateRecordBytes - 1, 'x'), 0},
        {"two records", two, 2},
        {"two records and a partial block", two + std::string(100, '\x01'), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTemplateStore store;
        // The result is 1 even when no whole record is present, so callers must look at Count() to
        // learn whether anything was loaded.
        ASSERT_EQ(ReadTemplateBytes(Bytes(c.bytes), c.bytes.size(), store), 1);
        ASSERT_EQ(store.Count(), c.count);
        for (int32_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(store.Record(i).id, i + 1);
        }
    }
}

TEST(TemplateFile, ReadsEveryWholeRecordInFileOrder) {
    fixtures::TempDir dir;
    std::string bytes;
    for (int32_t i = 0; i < 5; ++i) {
        // Record i carries id 10 * i and counts i and 50 - i, so a skipped or reordered record
        // shows in the id as well as in the count.
        bytes += HandRecord(10 * i, i, 50 - i);
    }
    struct Case {
        const char* name;
        std::string bytes;
        int32_t count;
    } cases[] = {
        {"empty file", "", 0},
        {"five records", bytes, 5},
        {"five records and a partial block", bytes + std::string(kTemplateRecordBytes - 1, '\x02'), 5},
        {"only a partial block", std::string(17, '\x03'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("t.bin", c.bytes);
        // A new store for each case, so a count can't be left over from the case before.
        CTemplateStore store;
        ASSERT_EQ(ReadTemplateFile(path, store), 1);
        ASSERT_EQ(store.Count(), c.count);
        for (int32_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(store.Record(i).id, 10 * i);
            EXPECT_EQ(store.Record(i).horizontalCount, i);
            // HandRecord stores 7 * i as x1 of vertical line i, so slot 3 holds 21 in each record.
            EXPECT_EQ(store.Record(i).verticalLines[3].x1, 21);
        }
    }
}

TEST(TemplateFile, EachLoadReplacesTheStoreAndAFailedLoadLeavesItEmpty) {
    fixtures::TempDir dir;
    const std::string first = dir.Write("a.bin", HandRecord(1, 0, 0) + HandRecord(2, 0, 0));
    const std::string second = dir.Write("b.bin", HandRecord(3, 0, 0));
    CTemplateStore store;
    ASSERT_EQ(ReadTemplateFile(first, store), 1);
    ASSERT_EQ(ReadTemplateFile(second, store), 1);
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(store.Record(0).id, 3);

    // Loaded again so that the store holds two records when the next read fails; otherwise Count()
    // of 0 would prove nothing.
    ASSERT_EQ(ReadTemplateFile(first, store), 1);
    EXPECT_EQ(ReadTemplateFile(dir.Path("missing.bin"), store), 0);
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(ReadTemplateFile("", store), 0);
    // The cast gives the null argument the type const char* for overload resolution. A null path
    // is reported as a failure, like a missing file.
    EXPECT_EQ(ReadTemplateFile(static_cast<const char*>(nullptr), store), 0);
}

TEST(TemplateFile, AReadErrorAfterOpeningFailsWithAnEmptyStore) {
    // A directory opens for reading on this platform, but reading it fails.
    fixtures::TempDir dir;
    const std::string path = dir.Write("a.bin", HandRecord(1, 0, 0));
    CTemplateStore store;
    ASSERT_EQ(ReadTemplateFile(path, store), 1);
    const std::string folder = dir.Path("");
    EXPECT_EQ(ReadTemplateFile(folder, store), 0);
    EXPECT_EQ(store.Count(), 0);
}

TEST(TemplateFile, WritesAndAppendsRecordsThatReadBack) {
    fixtures::TempDir dir;
    const std::string path = dir.Path("out.bin");
    LineTemplate r;
    DecodeTemplateRecord(Bytes(HandRecord(5, 2, 3)), r);
    ASSERT_EQ(WriteTemplateRecord(path, r, true), kTemplateWriteDone);  // append creates the file
    // Only the id changes between the two writes, so the second record read back must match r in
    // all its line slots.
    r.id = 6;
    ASSERT_EQ(WriteTemplateRecord(path, r, true), kTemplateWriteDone);
    CTemplateStore store;
    ASSERT_EQ(ReadTemplateFile(path, store), 1);
    ASSERT_EQ(store.Count(), 2);
    EXPECT_EQ(store.Record(0).id, 5);
    EXPECT_EQ(store.Record(1).id, 6);
    EXPECT_EQ(0, std::memcmp(&store.Record(1).verticalLines, &r.verticalLines, sizeof r.verticalLines));

    // With append false the two records already in the file go away: the count is 1, not 3.
    r.id = 7;
    ASSERT_EQ(WriteTemplateRecord(path, r, false), kTemplateWriteDone);  // replaces
    ASSERT_EQ(ReadTemplateFile(path, store), 1);
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(store.Record(0).id, 7);
}

TEST(TemplateFile, WritingRefusesBrokenTargets) {
    fixtures::TempDir dir;
    LineTemplate r{};
    // 100 bytes is no whole number of records. Appending there would put the new record at an
    // offset where a reader, which steps by whole records, could not find it.
    const std::string odd = dir.Write("odd.bin", std::string(100, 'x'));
    EXPECT_EQ(WriteTemplateRecord(odd, r, true), kTemplateFileNotRecords);
    EXPECT_EQ(WriteTemplateRecord(dir.Path("no/such/dir.bin"), r, false), kTemplateWriteFailed);
}

}  // namespace
