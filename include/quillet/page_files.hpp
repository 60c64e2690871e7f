// Pages of image files for the page pipeline: every page of a multi-page TIFF
// with its resolution, and output files that appear whole or not at all (written
// to a temporary file beside the target and renamed into place).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "quillet/pipeline.hpp"

namespace quillet {

// Reads the pages of one image file (BMP, TIFF, PNG, JPEG, PNM) or PDF: every page
// of a TIFF or PDF, the one page of the other formats. A PDF page that is one
// scanned image is read from that image at its own resolution; other PDF pages are
// rendered at renderDpi.
class PageFileReader {
public:
    PageFileReader();
    ~PageFileReader();
    PageFileReader(const PageFileReader&) = delete;
    PageFileReader& operator=(const PageFileReader&) = delete;

    // Opens the file and counts its pages. Returns kOk, or kFileError with a reason
    // ("no such file", "not an image file", "not a regular file (a FIFO)", "file of
    // N bytes is above the size limit of M bytes", ...). Only regular files are
    // opened (a FIFO, device or directory is refused from its kind); a file above
    // maxFileSize is never read; the format is checked from the first bytes. A
    // TIFF is read a page at a time, in time linear in its pages.
    Status Open(const std::string& path, std::string& reason);
    int32_t PageCount() const;
    // Decodes page `index` (0 = first) with its resolution (dpi 0: the file says
    // none). A page whose header asks for more than maxPixels, or for more than
    // maxMemory bytes to decode, is refused before it is decoded (kPageTooLarge);
    // other failures give kFileError. Each with a reason.
    Status ReadPage(int32_t index, PageImage& page, std::string& reason);
    // Closes the file and releases its bytes (after its last page is read);
    // PageCount is then 0.
    void Close();

    int64_t maxPixels = kDefaultMaxPixels;      // 0 or less: no limit
    int64_t maxFileSize = kDefaultMaxFileSize;  // bytes; 0 or less: no limit
    int64_t maxMemory = DefaultMaxMemory();     // bytes a page may take to decode; 0 or less: no limit
    int32_t renderDpi = 300;                    // PDF pages that are not one image; 0 or less: 300

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Writes pages to one output file, in order. A .tif/.tiff file takes any number of
// pages (1-bit pages in CCITT group 4, others LZW), and so does a .pdf file (one
// image a page: 1-bit in CCITT group 4, others Flate); other formats take one. Nothing
// appears at the path before Commit, and nothing at all after a failure.
class PageFileWriter {
public:
    PageFileWriter();
    ~PageFileWriter();
    PageFileWriter(const PageFileWriter&) = delete;
    PageFileWriter& operator=(const PageFileWriter&) = delete;

    // Returns kOk, or kFileError with a reason (unknown extension, no such directory, ...).
    Status Open(const std::string& path, std::string& reason);
    Status Append(const PageImage& page, std::string& reason);
    // Puts the file in place. Returns kOk, or kFileError with a reason.
    Status Commit(std::string& reason);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// True for a path whose format holds many pages (.tif, .tiff, .pdf in any case).
bool HoldsManyPages(const std::string& path);
// True for a path whose extension names a format the writer knows.
bool IsImagePath(const std::string& path);
// The path of page `pageNumber` (1 = first) of a document written as one file per
// page: "out.png", 2 -> "out-p2.png".
std::string PageFilePath(const std::string& path, int32_t pageNumber);
// Writes one page to `path` as PageFileWriter does. Returns kOk or kFileError with a reason.
Status WritePageFile(const std::string& path, const PageImage& page, std::string& reason);

}  // namespace quillet
