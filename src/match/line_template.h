// The form template record, its little-endian file form and the template store.
// A template file is a headerless sequence of 5616-byte records; each record holds
// an identifier and up to 50 horizontal and 50 vertical lines in the layout of the
// detected line record, so a detected line can be stored unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "dirline/frame_line.h"
#include "platform/result_code.h"

// Line slots per direction in one record.
constexpr int32_t kTemplateSlots = 50;
// Bytes of one line and of one record on file.
constexpr std::size_t kTemplateLineBytes = 56;
constexpr std::size_t kTemplateRecordBytes = 5616;
// Record offsets of the two line arrays.
constexpr std::size_t kHorizontalLinesOffset = 16;
constexpr std::size_t kVerticalLinesOffset = 2816;

// One template line: the fields of FrameLine, in the same order.
struct TemplateLine {
    int32_t candidate;
    int32_t kind;
    int32_t x1;  // left end of a horizontal line, upper end of a vertical one
    int32_t y1;
    int32_t x2;
    int32_t y2;
    double angle;
    double width;
    double quality;
    int32_t offSkew;
    int32_t reliable;
};
static_assert(std::is_trivially_copyable_v<TemplateLine>);
static_assert(sizeof(TemplateLine) == kTemplateLineBytes);

struct LineTemplate {
    int32_t id;
    int32_t horizontalCount;  // as read; UsedHorizontalCount gives the usable number
    int32_t verticalCount;
    int32_t reserved;
    TemplateLine horizontalLines[kTemplateSlots];
    TemplateLine verticalLines[kTemplateSlots];
};
static_assert(std::is_trivially_copyable_v<LineTemplate>);
static_assert(sizeof(LineTemplate) == kTemplateRecordBytes);

// The counts of a record clamped to its 50 slots; a count from a file may be anything.
int32_t UsedHorizontalCount(const LineTemplate& record);
int32_t UsedVerticalCount(const LineTemplate& record);

// A template line with every field of a detected line.
TemplateLine ToTemplateLine(const FrameLine& line);

// Decodes one record from kTemplateRecordBytes little-endian bytes. Nothing is
// checked: counts and identifier are kept as stored.
void DecodeTemplateRecord(const uint8_t* bytes, LineTemplate& out);
// Encodes one record into kTemplateRecordBytes little-endian bytes.
void EncodeTemplateRecord(const LineTemplate& record, uint8_t* bytes);

// The template store: records in file order, index = position in the file.
class CTemplateStore {
public:
    int32_t Count() const { return static_cast<int32_t>(records.size()); }
    // Record i, 0 <= i < Count().
    const LineTemplate& Record(int32_t i) const { return records[static_cast<std::size_t>(i)]; }
    const LineTemplate* Data() const { return records.data(); }
    // Empties the store; its capacity is kept.
    void Clear() { records.clear(); }
    // Appends a copy of `record`. Returns false, with the store unchanged, when
    // memory runs out.
    [[nodiscard]] bool Append(const LineTemplate& record) noexcept;

private:
    std::vector<LineTemplate> records;
};

// Empties the store, then appends one record per whole 5616-byte block of `bytes`,
// in order. A trailing partial block is dropped. Returns 1, or 0 with the store
// empty when memory runs out.
[[nodiscard]] int32_t ReadTemplateBytes(const uint8_t* bytes, std::size_t size, CTemplateStore& store);

// Empties the store, then reads the file at `path` (bytes as given) in blocks of
// 5616 bytes, one record per whole block; a trailing partial block is dropped.
// Returns 1 on success (an empty file gives an empty store). Returns 0 with the
// store empty when the file cannot be opened, a read fails, or memory runs out.
// A null path fails like a missing file.
[[nodiscard]] int32_t ReadTemplateFile(const char* path, CTemplateStore& store);
[[nodiscard]] inline int32_t ReadTemplateFile(const std::string& path, CTemplateStore& store) {
    return ReadTemplateFile(path.c_str(), store);
}

// The answers of WriteTemplateRecord, under the names its callers know them by.
constexpr ResultCode kTemplateWriteDone = ResultCode::kOk;
constexpr ResultCode kTemplateWriteFailed = ResultCode::kWriteFailed;    // open, write or close failed
constexpr ResultCode kTemplateFileNotRecords = ResultCode::kNotRecords;  // append target is not whole records

// Writes one encoded record to `path`: replaces the file, or with `append` adds the
// record at its end (a missing file is created). Appending refuses a file whose
// length is not a multiple of 5616, since every later record would be misread.
// The file is replaced in one step (a temporary file beside it holding the old
// records and the new one, renamed into place), so a failed write (a full disk)
// leaves the old file whole. The reason says why a write failed.
[[nodiscard]] ResultCode WriteTemplateRecord(const std::string& path, const LineTemplate& record, bool append,
                                             std::string& reason);
[[nodiscard]] ResultCode WriteTemplateRecord(const std::string& path, const LineTemplate& record, bool append);
