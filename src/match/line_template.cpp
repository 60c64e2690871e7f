// Template records: explicit little-endian decoding and encoding, the store, and
// reading and writing template files block by block.
#include "match/line_template.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_access.h"
#include "platform/input_file.h"

namespace {

// Each byte is widened to unsigned before its shift, since a plain uint8_t would promote to signed
// int and a high p[3] would reach the sign bit. Bytes 78 56 34 12 (hex) give 0x12345678.
uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int32_t LoadI32(const uint8_t* p) {
    const uint32_t u = LoadU32(p);
    int32_t v;
    std::memcpy(&v, &u, sizeof v);  // two's complement bit pattern
    return v;
}

double LoadF64(const uint8_t* p) {
    // The low word comes first, so the eight bytes form one little-endian 64-bit pattern, which is
    // then copied into the double unchanged.
    const uint64_t u = static_cast<uint64_t>(LoadU32(p)) | (static_cast<uint64_t>(LoadU32(p + 4)) << 32);
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

void StoreU32(uint8_t* p, uint32_t u) {
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

void StoreI32(uint8_t* p, int32_t v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    StoreU32(p, u);
}

void StoreF64(uint8_t* p, double v) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    StoreU32(p, static_cast<uint32_t>(u));
    StoreU32(p + 4, static_cast<uint32_t>(u >> 32));
}

// The offsets are the file layout and must stay in step with EncodeLine: six 4-byte integers up to
// 24, three doubles up to 48, two more integers up to 56, which is kTemplateLineBytes.
void DecodeLine(const uint8_t* p, TemplateLine& line) {
    line.candidate = LoadI32(p + 0);
    line.kind = LoadI32(p + 4);
    line.x1 = LoadI32(p + 8);
    line.y1 = LoadI32(p + 12);
    line.x2 = LoadI32(p + 16);
    line.y2 = LoadI32(p + 20);
    line.angle = LoadF64(p + 24);
    line.width = LoadF64(p + 32);
    line.quality = LoadF64(p + 40);
    line.offSkew = LoadI32(p + 48);
    line.reliable = LoadI32(p + 52);
}

void EncodeLine(const TemplateLine& line, uint8_t* p) {
    StoreI32(p + 0, line.candidate);
    StoreI32(p + 4, line.kind);
    StoreI32(p + 8, line.x1);
    StoreI32(p + 12, line.y1);
    StoreI32(p + 16, line.x2);
    StoreI32(p + 20, line.y2);
    StoreF64(p + 24, line.angle);
    StoreF64(p + 32, line.width);
    StoreF64(p + 40, line.quality);
    StoreI32(p + 48, line.offSkew);
    StoreI32(p + 52, line.reliable);
}

// A stored count of -3 becomes 0 and 70 becomes 50, so loops over the result stay inside the line
// arrays.
int32_t ClampCount(int32_t n) { return std::clamp(n, int32_t{0}, kTemplateSlots); }

}  // namespace

int32_t UsedHorizontalCount(const LineTemplate& record) { return ClampCount(record.horizontalCount); }
int32_t UsedVerticalCount(const LineTemplate& record) { return ClampCount(record.verticalCount); }

TemplateLine ToTemplateLine(const FrameLine& line) {
    // The values are matched to the fields by position, so this list must follow the declaration
    // order of TemplateLine.
    return TemplateLine{line.candidate, line.kind,  line.x1,      line.y1,     line.x2,      line.y2,
                        line.angle,     line.width, line.quality, line.offSkew, line.reliable};
}

void DecodeTemplateRecord(const uint8_t* bytes, LineTemplate& out) {
    out.id = LoadI32(bytes + 0);
    out.horizontalCount = LoadI32(bytes + 4);
    out.verticalCount = LoadI32(bytes + 8);
    out.reserved = LoadI32(bytes + 12);
    // All 50 slots are decoded whatever the counts say. The horizontal lines fill 16 + 50 * 56 =
    // 2816 bytes, where the vertical ones start, and those end at 5616, the record size.
    for (int32_t i = 0; i < kTemplateSlots; ++i) {
        DecodeLine(bytes + kHorizontalLinesOffset + kTemplateLineBytes * static_cast<std::size_t>(i),
                   out.horizontalLines[i]);
        DecodeLine(bytes + kVerticalLinesOffset + kTemplateLineBytes * static_cast<std::size_t>(i),
                   out.verticalLines[i]);
    }
}

void EncodeTemplateRecord(const LineTemplate& record, uint8_t* bytes) {
    StoreI32(bytes + 0, record.id);
    StoreI32(bytes + 4, record.horizontalCount);
    StoreI32(bytes + 8, record.verticalCount);
    StoreI32(bytes + 12, record.reserved);
    // Slots beyond the counts are written too, which keeps the record size fixed; whatever they
    // hold reaches the file.
    for (int32_t i = 0; i < kTemplateSlots; ++i) {
        EncodeLine(record.horizontalLines[i],
                   bytes + kHorizontalLinesOffset + kTemplateLineBytes * static_cast<std::size_t>(i));
        EncodeLine(record.verticalLines[i],
                   bytes + kVerticalLinesOffset + kTemplateLineBytes * static_cast<std::size_t>(i));
    }
}

bool CTemplateStore::Append(const LineTemplate& record) noexcept {
    // push_back leaves the vector as it was when its allocation throws, and catching here keeps
    // the exception from ending the program through noexcept.
    try {
        records.push_back(record);
        return true;
    } catch (...) {
        return false;
    }
}

int32_t ReadTemplateBytes(const uint8_t* bytes, std::size_t size, CTemplateStore& store) {
    store.Clear();
    if (bytes == nullptr) {
        // Null with size 0 is an empty input and succeeds with an empty store; null with any other
        // size fails.
        return size == 0 ? 1 : 0;
    }
    LineTemplate record;
    // The subtraction cannot wrap, because at advances only past a whole record. With size 12000,
    // records are read at 0 and 5616, and the 768 bytes left at 11232 end the loop.
    for (std::size_t at = 0; size - at >= kTemplateRecordBytes; at += kTemplateRecordBytes) {
        DecodeTemplateRecord(bytes + at, record);
        if (!store.Append(record)) {
            store.Clear();
            return 0;
        }
    }
    return 1;
}

int32_t ReadTemplateFile(const char* path, CTemplateStore& store) {
    store.Clear();
    CFileReader file;
    if (!file.Open(path)) {
        return 0;
    }
    std::array<uint8_t, kTemplateRecordBytes> block;
    LineTemplate record;
    for (;;) {
        const int32_t r = file.ReadBlock(block.data(), block.size());
        if (r == kBlockEnd) {
            break;  // a trailing partial block is dropped
        }
        if (r != kBlockRead) {
            // A failed read must not leave a partial store that looks complete.
            store.Clear();
            return 0;
        }
        DecodeTemplateRecord(block.data(), record);
        if (!store.Append(record)) {
            store.Clear();
            return 0;
        }
    }
    return 1;
}

namespace {

// Copies the records of the existing file `path` into `out`. A missing file has
// none. Returns kTemplateWriteDone, kTemplateFileNotRecords, or
// kTemplateWriteFailed with a reason.
ResultCode CopyExistingRecords(const std::string& path, CAtomicFile& out, std::string& reason) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return kTemplateWriteDone;
    CInputFile in;
    if (!in.Open(path, 0, reason)) {
        if (reason == "empty file") return kTemplateWriteDone;
        return kTemplateWriteFailed;
    }
    if (static_cast<uint64_t>(in.Size()) % kTemplateRecordBytes != 0) return kTemplateFileNotRecords;
    std::vector<uint8_t> block(static_cast<size_t>(kTemplateRecordBytes) * 64);
    uint64_t at = 0;
    while (at < static_cast<uint64_t>(in.Size())) {
        const int64_t got = in.ReadAt(at, block.data(), block.size());
        if (got <= 0) {
            reason = got < 0 ? ErrnoReason(errno) : "the file shrank while it was read";
            return kTemplateWriteFailed;
        }
        if (!out.Write(block.data(), static_cast<size_t>(got), reason)) return kTemplateWriteFailed;
        at += static_cast<uint64_t>(got);
    }
    return kTemplateWriteDone;
}

}  // namespace

ResultCode WriteTemplateRecord(const std::string& path, const LineTemplate& record, bool append,
                               std::string& reason) {
    CAtomicFile out;
    if (!out.Open(path, reason)) return kTemplateWriteFailed;
    if (append) {
        if (const ResultCode r = CopyExistingRecords(path, out, reason); r != kTemplateWriteDone) {
            if (r == kTemplateFileNotRecords) reason = "not a template file (length is not whole records)";
            return r;
        }
    }
    std::array<uint8_t, kTemplateRecordBytes> block;
    EncodeTemplateRecord(record, block.data());
    if (!out.Write(block.data(), block.size(), reason) || !out.Commit(reason)) return kTemplateWriteFailed;
    return kTemplateWriteDone;
}

ResultCode WriteTemplateRecord(const std::string& path, const LineTemplate& record, bool append) {
    std::string reason;
    return WriteTemplateRecord(path, record, append, reason);
}
