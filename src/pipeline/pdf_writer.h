// Pages written into one PDF file, one PDF page a page, each page the size its
// resolution gives (unknown: 300 dpi) and covered by its image: 1-bit pages as
// CCITT group 4, gray and colour pages Flate-compressed. The file is built with
// qpdf in memory and written at Commit through a temporary file renamed into
// place, so nothing appears at the path before Commit nor after a failure.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "quillet/pipeline.hpp"

namespace quillet {

class PdfPageWriter {
public:
    PdfPageWriter();
    ~PdfPageWriter();
    PdfPageWriter(const PdfPageWriter&) = delete;
    PdfPageWriter& operator=(const PdfPageWriter&) = delete;

    // Creates the temporary file beside `path`. Returns kOk, or kFileError with a reason.
    Status Open(const std::string& path, std::string& reason);
    // Adds a page of 1, 8 or 24 bits. Returns kOk, or kFileError with a reason.
    Status Append(const PageImage& page, std::string& reason);
    // Writes the file and puts it in place (at least one page is needed). Returns
    // kOk, or kFileError with a reason.
    Status Commit(std::string& reason);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace quillet
