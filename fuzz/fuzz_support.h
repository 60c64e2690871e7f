// Helpers shared by the fuzz targets: a reader that takes the input from the front
// (so that the seed generator can write programs byte by byte), scratch files per
// process, and the tables of extreme values the targets pick from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Reads little-endian values from the front of the input; past the end every
// value is 0 and every byte string is empty.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return pos_ >= size_; }
    size_t Remaining() const { return size_ - pos_; }
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    // Up to n bytes.
    std::string Bytes(size_t n);
    // Everything left.
    std::string Rest() { return Bytes(Remaining()); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Integers worth trying wherever a count, a coordinate or a key value is read.
extern const int32_t kExtremeInts[];
extern const size_t kExtremeIntCount;
// Doubles worth trying: zero, signs, huge, tiny, infinities, NaN.
extern const double kExtremeDoubles[];
extern const size_t kExtremeDoubleCount;

inline int32_t ExtremeInt(uint8_t pick) { return kExtremeInts[pick % kExtremeIntCount]; }
inline double ExtremeDouble(uint8_t pick) { return kExtremeDoubles[pick % kExtremeDoubleCount]; }

// Path of a scratch file of this process; `name` tells the files apart.
std::string ScratchPath(const std::string& name);
// Writes `bytes` to the scratch file `name` and returns its path.
std::string WriteScratch(const std::string& name, const std::string& bytes);

// Every key the profile reader knows: the default parameters' keys in their
// documented order, then every preset's keys and the page's resolution.
const std::vector<std::string>& ProfileKeys();
// The key picked by `pick` (modulo the count of keys).
const std::string& PickedProfileKey(uint8_t pick);
// A profile value picked by the reader: an extreme or a small number, with or
// without trailing text, quoted or not.
std::string ProfileValue(ByteReader& in);
// Profile text of section [Parameters] made from `count` picked keys and values.
std::string ProfileText(ByteReader& in, int32_t count);
// The same keys in front of the keys of the ocr preset, so that they win over
// the preset's values as a host's own keys would.
std::string ProfileTextOverOcrPreset(ByteReader& in, int32_t count);

// A template file of up to a few records whose counts, coordinates and doubles
// are picked from the extreme tables.
std::string TemplateFileBytes(ByteReader& in);

}  // namespace fuzz
