#include "fuzz_support.h"

#include <cstdio>
#include <fstream>
#include <limits>

#include <unistd.h>

#include "detect/presets.h"
#include "settings/key_table.h"
#include "match/line_template.h"

// A failed allocation must reach the code that handles it, not end the run.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace fuzz {

uint8_t ByteReader::U8() { return pos_ < size_ ? data_[pos_++] : 0; }

// The low byte is read in its own statement because the operands of | have no fixed evaluation
// order; bytes 34 12 (hex) give 0x1234.
uint16_t ByteReader::U16() {
    const uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
}

// The high half is cast to unsigned before the shift, since 0x8000 or more would overflow a
// promoted int.
uint32_t ByteReader::U32() {
    const uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
}

std::string ByteReader::Bytes(size_t n) {
    // Clamping keeps pos_ from passing size_, without which the unsigned subtraction in
    // Remaining() would wrap to a huge length.
    if (n > Remaining()) n = Remaining();
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
}

// Seeds pick entries by index, such as 14 for 2147483647 and 16 for -2147483648, so inserting or
// reordering entries changes what existing corpora mean.
const int32_t kExtremeInts[] = {0,
                                1,
                                -1,
                                2,
                                5,
                                15,
                                30,
                                100,
                                255,
                                256,
                                4096,
                                65535,
                                65536,
                                1 << 30,
                                std::numeric_limits<int32_t>::max(),
                                std::numeric_limits<int32_t>::max() - 1,
                                std::numeric_limits<int32_t>::min(),
                                std::numeric_limits<int32_t>::min() + 1,
                                -(1 << 30),
                                -100};
const size_t kExtremeIntCount = sizeof(kExtremeInts) / sizeof(kExtremeInts[0]);

const double kExtremeDoubles[] = {0.0,
                                  1.0,
                                  -1.0,
                                  0.5,
                                  0.9,
                                  3.0,
                                  1e-300,
                                  1e300,
                                  -1e300,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::lowest(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  2147483648.0,
                                  -2147483649.0};
const size_t kExtremeDoubleCount = sizeof(kExtremeDoubles) / sizeof(kExtremeDoubles[0]);

// The process id keeps parallel fuzz processes apart; within one process the same name gives the
// same path on every run.
std::string ScratchPath(const std::string& name) {
    return "/tmp/quillet-fuzz-" + std::to_string(::getpid()) + "-" + name;
}

std::string WriteScratch(const std::string& name, const std::string& bytes) {
    const std::string path = ScratchPath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

const std::vector<std::string>& ProfileKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const ProfileKey& row : ::ProfileKeys()) k.emplace_back(row.name);
        return k;
    }();
    return keys;
}

const std::string& PickedProfileKey(uint8_t pick) { return ProfileKeys()[pick % ProfileKeys().size()]; }

std::string ProfileValue(ByteReader& in) {
    // One byte decides both the form and the decoration, and the decorations nest: 0x70 is case 2
    // (112 % 5), and with pick 0 it gives 7, then 7px, then spaces, then quotes around it all.
    const uint8_t form = in.U8();
    std::string v;
    switch (form % 5) {
        case 0: v = std::to_string(ExtremeInt(in.U8())); break;
        case 1: v = std::to_string(static_cast<int32_t>(in.U8()) - 8); break;
        case 2: v = std::to_string(static_cast<int64_t>(ExtremeInt(in.U8())) * 10 + 7); break;  // beyond int32
        // Up to 23 raw bytes, which may include a newline and so split the entry.
        case 3: v = in.Bytes(in.U8() % 24); break;
        default: v = std::to_string(in.U16()); break;
    }
    if (form & 0x10) v += "px";
    if (form & 0x20) v = " " + v + " ";
    if (form & 0x40) v = "\"" + v + "\"";
    return v;
}

std::string ProfileText(ByteReader& in, int32_t count) {
    std::string text = "[Parameters]\n";
    for (int32_t k = 0; k < count; ++k) {
        text += PickedProfileKey(in.U8());
        text += '=';
        text += ProfileValue(in);
        text += '\n';
    }
    return text;
}

std::string ProfileTextOverOcrPreset(ByteReader& in, int32_t count) {
    std::string text = ProfileText(in, count);
    for (const auto& [key, value] : *FindPreset("ocr")) text += key + "=" + value + "\n";
    return text;
}

std::string TemplateFileBytes(ByteReader& in) {
    const int32_t records = in.U8() % 4;
    std::string file;
    for (int32_t r = 0; r < records; ++r) {
        // Zeroed first, so slots that get no picked line are encoded from zeros.
        LineTemplate t{};
        t.id = ExtremeInt(in.U8());
        t.horizontalCount = ExtremeInt(in.U8());
        t.verticalCount = ExtremeInt(in.U8());
        // From 0 to 100 lines, independent of the two counts above, so a record can claim more or
        // fewer lines than it fills.
        const int32_t given = in.U8() % 101;
        for (int32_t k = 0; k < given; ++k) {
            TemplateLine& l = k < kTemplateSlots ? t.horizontalLines[k] : t.verticalLines[k - kTemplateSlots];
            // Small coordinates from the low bits, extremes otherwise, so that
            // sets of ordinary lines come out as often as absurd ones.
            auto coord = [&in] {
                // 50 gives 400 and 127 gives 1016; 134 gives 2147483647, as 134 % 20 is 14.
                const uint8_t b = in.U8();
                return b < 128 ? static_cast<int32_t>(b) * 8 : ExtremeInt(b);
            };
            // Each line takes 11 bytes in this order, which the seed programs count on.
            l.candidate = ExtremeInt(in.U8());
            l.kind = ExtremeInt(in.U8());
            l.x1 = coord();
            l.y1 = coord();
            l.x2 = coord();
            l.y2 = coord();
            l.angle = ExtremeDouble(in.U8());
            l.width = ExtremeDouble(in.U8());
            l.quality = ExtremeDouble(in.U8());
            l.offSkew = ExtremeInt(in.U8());
            l.reliable = ExtremeInt(in.U8());
        }
        uint8_t bytes[kTemplateRecordBytes];
        EncodeTemplateRecord(t, bytes);
        file.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    // A trailing partial record now and then.
    file += in.Bytes(in.U8() % 8);
    return file;
}

}  // namespace fuzz
