// Pages of a PDF file for the page-file reader. A page that paints one image and
// nothing else (a scan) is read from that image at its own size, without
// resampling, with the resolution that its size and placement on the page give;
// every other page is rendered at `renderDpi`. The file is parsed with qpdf.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/input_file.h"
#include "quillet/pipeline.hpp"

namespace quillet {

class PdfPageReader {
public:
    PdfPageReader();
    ~PdfPageReader();
    PdfPageReader(const PdfPageReader&) = delete;
    PdfPageReader& operator=(const PdfPageReader&) = delete;

    // Reads and parses the file. Returns kOk, or kFileError with a reason ("no such
    // file", "encrypted PDF: a password is needed", "damaged PDF: ...").
    Status Open(const std::string& path, std::string& reason);
    int32_t PageCount() const;
    // Reads page `index` (0 = first). Returns kOk; kPageTooLarge when the image or
    // the rendered page has more than maxPixels; kFileError with a reason for a page
    // that is damaged or paints nothing; kOutOfMemory.
    Status ReadPage(int32_t index, PageImage& page, std::string& reason);
    // Releases the file; PageCount is then 0.
    void Close();

    int64_t maxPixels = kDefaultMaxPixels;  // 0 or less: no limit
    int32_t renderDpi = 300;                // 0 or less: 300

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// True when the file starts with the PDF header "%PDF-".
bool HasPdfHeader(const CInputFile& file);
// True for a path ending in .pdf, in any case.
bool IsPdfPath(const std::string& path);

}  // namespace quillet
