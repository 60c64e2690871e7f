// TIFF files on libtiff directly, through the project's checked file layers:
// reading walks the chain of directories once from the file (never loading it
// whole) and reads each page's header from its own directory, so a file of many
// pages costs time in proportion to its pages; writing streams the pages into
// an atomic file with every write checked, and refuses to finish a file whose
// writes or encoding failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/pix_bridge.h"

class CAtomicFile;
class CImageData;
class CInputFile;
struct tiff;

// The header of one TIFF page, in 64 bits.
struct TiffPageInfo {
    int64_t width = 0;
    int64_t height = 0;
    int32_t bitsPerSample = 0;
    int32_t samplesPerPixel = 0;
    int32_t photometric = 0;
    bool tiled = false;
    bool palette = false;
};

// Offsets of a TIFF's directories (classic or BigTIFF), in the order of its chain,
// read from the file. A loop ends the chain; a directory the chain points to but
// the file cuts short still counts (it then fails to load), so a cut file never
// looks complete. Returns false with a reason for bytes that are no TIFF.
bool WalkTiffDirectories(const CInputFile& file, std::vector<uint64_t>& offsets, std::string& reason);
// The same over any bytes: `read` reads up to `count` bytes at an offset and
// returns how many it read (-1 on failure); `size` is the number of bytes.
using TiffByteReader = std::function<int64_t(uint64_t offset, void* data, std::size_t count)>;
bool WalkTiffDirectories(const TiffByteReader& read, uint64_t size, std::vector<uint64_t>& offsets,
                         std::string& reason);

// One libtiff handle over an open input file, reading directories by offset.
class CTiffReader {
public:
    CTiffReader() = default;
    ~CTiffReader();
    CTiffReader(const CTiffReader&) = delete;
    CTiffReader& operator=(const CTiffReader&) = delete;

    // Opens the handle over `file`, which must stay open while the reader is used.
    [[nodiscard]] bool Open(const CInputFile& file, std::string& reason);
    // Reads directory `index` of the chain, which starts at `offset`, and its
    // header. The next directory is read on from the current one, so reading the
    // pages in order costs time linear in the pages; another one is sought.
    // Returns false with a reason.
    [[nodiscard]] bool ReadPageInfo(int64_t index, uint64_t offset, TiffPageInfo& info, std::string& reason);
    // Decodes the tiled page of the directory last read: 1 bit, 8-bit gray (with
    // or without palette) or 8-bit RGB, as the general decoder gives strips.
    // Returns null with a reason for another kind of tiled page or damaged tiles.
    PixPtr DecodeTiledPage(const TiffPageInfo& info, std::string& reason);

private:
    friend struct TiffReaderCallbacks;
    tiff* handle = nullptr;
    const CInputFile* input = nullptr;
    uint64_t position = 0;
    int64_t current = -1;  // index of the directory read last
};

// Makes the TIFF bytes `data` (a private copy or mapping of the whole file) start
// their chain at the directory at `offset`, so that a decoder reading the first
// directory reads that page without walking the ones before it. Returns false
// for bytes that are no TIFF header.
bool StartChainAt(uint8_t* data, std::size_t size, uint64_t offset);

// Writes pages into one TIFF on an open atomic file: 1-bit pages in CCITT group 4
// (white is zero), gray and colour LZW-compressed, each with its resolution (none:
// 300 dpi). Every failure of libtiff or of a write is kept and fails Finish.
class CTiffStreamWriter {
public:
    CTiffStreamWriter() = default;
    ~CTiffStreamWriter();
    CTiffStreamWriter(const CTiffStreamWriter&) = delete;
    CTiffStreamWriter& operator=(const CTiffStreamWriter&) = delete;

    [[nodiscard]] bool Open(CAtomicFile& file, std::string& reason);
    [[nodiscard]] bool Append(const CImageData& image, std::string& reason);
    // Writes what libtiff still holds and closes the handle; then checks that the
    // file's chain holds `pages` directories. Returns false with a reason.
    [[nodiscard]] bool Finish(int32_t pages, std::string& reason);
    // The first failure libtiff reported, or "".
    const std::string& Failure() const { return failure; }

private:
    friend struct TiffWriterCallbacks;
    tiff* handle = nullptr;
    CAtomicFile* file = nullptr;
    std::string failure;
};
