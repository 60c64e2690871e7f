// Page files through the image codec: the reader decodes one page at a time, the
// writer streams TIFF pages into a temporary file and keeps a one-page file's
// page until it is committed.
#include "quillet/page_files.hpp"

#include "image/image_codec.h"
#include "pipeline/page_convert.h"
#include "pipeline/pdf_reader.h"
#include "pipeline/pdf_writer.h"

namespace quillet {
namespace {

// The resolution written for a page that has none.
constexpr int32_t kDefaultFileDpi = 300;

bool ToRasterForWriting(const PageImage& page, CRasterImage& raster, std::string& reason) {
    // This check has to come before the copy, which reads whole rows from the page without testing
    // its buffer. An empty string, not null, means there is no problem.
    if (const char* problem = PageProblem(page); problem[0] != '\0') {
        reason = problem;
        return false;
    }
    if (!CopyToRaster(page, raster, page.dpi > 0 ? page.dpi : kDefaultFileDpi)) {
        reason = "not enough memory";
        return false;
    }
    return true;
}

}  // namespace

struct PageFileReader::Impl {
    CImagePages pages;
    std::unique_ptr<PdfPageReader> pdf;  // set for a PDF file
};

PageFileReader::PageFileReader() : impl(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, because unique_ptr needs that to delete it.
PageFileReader::~PageFileReader() = default;

int64_t DefaultMaxMemory() { return ::DefaultMaxMemory(); }

namespace {

void SetLimits(const PageFileReader& reader, CImagePages& pages) {
    pages.maxPixels = reader.maxPixels;
    pages.maxFileSize = reader.maxFileSize;
    pages.maxMemory = reader.maxMemory;
}

}  // namespace

Status PageFileReader::Open(const std::string& path, std::string& reason) {
    impl->pdf.reset();
    // The kind and size of the file from stat() first: a FIFO or device is never opened.
    CInputFile probe;
    if (!probe.Open(path, maxFileSize, reason)) return Status::kFileError;
    if (HasPdfHeader(probe)) {
        impl->pdf = std::make_unique<PdfPageReader>();
        impl->pdf->maxPixels = maxPixels;
        return impl->pdf->Open(path, reason);
    }
    probe.Close();
    SetLimits(*this, impl->pages);
    return impl->pages.Open(path, reason) != 0 ? Status::kOk : Status::kFileError;
}

int32_t PageFileReader::PageCount() const { return impl->pdf ? impl->pdf->PageCount() : impl->pages.PageCount(); }

void PageFileReader::Close() {
    if (impl->pdf) impl->pdf->Close();
    impl->pages.Close();
}

Status PageFileReader::ReadPage(int32_t index, PageImage& page, std::string& reason) {
    if (impl->pdf) {
        impl->pdf->maxPixels = maxPixels;
        impl->pdf->renderDpi = renderDpi;
        return impl->pdf->ReadPage(index, page, reason);
    }
    SetLimits(*this, impl->pages);
    CRasterImage raster;
    const int32_t loaded = impl->pages.LoadPage(index, raster, reason);
    if (loaded == CImagePages::kPageAboveLimit) return Status::kPageTooLarge;
    if (loaded != 1) return Status::kFileError;
    if (!CopyFromRaster(raster, page, raster.resolutionKnown != 0 ? raster.xResolution : 0)) {
        reason = "not enough memory for the page";
        return Status::kOutOfMemory;
    }
    return Status::kOk;
}

struct PageFileWriter::Impl {
    std::string path;
    bool many = false;
    CTiffPageWriter tiff;
    CRasterImage single;  // the page of a one-page format, until Commit
    std::unique_ptr<PdfPageWriter> pdf;  // set for a .pdf file
    int32_t pages = 0;
};

PageFileWriter::PageFileWriter() : impl(std::make_unique<Impl>()) {}
PageFileWriter::~PageFileWriter() = default;

Status PageFileWriter::Open(const std::string& path, std::string& reason) {
    impl = std::make_unique<Impl>();
    impl->path = path;
    if (IsPdfPath(path)) {
        impl->pdf = std::make_unique<PdfPageWriter>();
        return impl->pdf->Open(path, reason);
    }
    if (!CImageCodec::IsKnownExtension(path)) {
        reason = "unknown image file extension (use .tif, .tiff, .png, .bmp, .jpg, .jpeg, .pbm, .pgm, .ppm, .pnm or .pdf)";
        return Status::kFileError;
    }
    impl->many = CImageCodec::IsTiffPath(path);
    if (impl->many) return impl->tiff.Open(path, reason) != 0 ? Status::kOk : Status::kFileError;
    // A one-page file is written at Commit; check its folder now so that a batch
    // fails before the work.
    CAtomicFile probe;
    if (!probe.Open(path, reason)) return Status::kFileError;
    return Status::kOk;
}

Status PageFileWriter::Append(const PageImage& page, std::string& reason) {
    if (impl->path.empty()) {
        reason = "no open file";
        return Status::kFileError;
    }
    if (impl->pdf) return impl->pdf->Append(page, reason);
    if (!impl->many && impl->pages > 0) {
        reason = "this format holds one page";
        return Status::kFileError;
    }
    CRasterImage raster;
    if (!ToRasterForWriting(page, raster, reason)) return Status::kFileError;
    if (impl->many) {
        if (impl->tiff.Append(raster, reason) == 0) return Status::kFileError;
    } else if (impl->single.CopyFrom(raster) == 0) {
        reason = "not enough memory";
        return Status::kFileError;
    }
    ++impl->pages;
    return Status::kOk;
}

Status PageFileWriter::Commit(std::string& reason) {
    if (impl->path.empty()) {
        reason = "no open file";
        return Status::kFileError;
    }
    if (impl->pdf) return impl->pdf->Commit(reason);
    if (impl->many) return impl->tiff.Commit(reason) != 0 ? Status::kOk : Status::kFileError;
    if (impl->pages == 0) {
        reason = "no page to write";
        return Status::kFileError;
    }
    CImageCodec codec;
    return codec.SaveFile(impl->single, impl->path, 0, reason) != 0 ? Status::kOk : Status::kFileError;
}

bool HoldsManyPages(const std::string& path) { return CImageCodec::IsTiffPath(path) || IsPdfPath(path); }

bool IsImagePath(const std::string& path) { return CImageCodec::IsKnownExtension(path) || IsPdfPath(path); }

// Puts the page number before the extension: "out/scan.png" with page 3 gives "out/scan-p3.png". A
// dot counts only after the last slash, so "out.d/scan" has no extension and gives
// "out.d/scan-p3".
std::string PageFilePath(const std::string& path, int32_t pageNumber) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? path.substr(0, dot) : path;
    const std::string ext = hasExtension ? path.substr(dot) : std::string();
    return stem + "-p" + std::to_string(pageNumber) + ext;
}

// Runs Open, Append and Commit in that order and stops at the first failure, passing on its status
// and reason; Commit is not reached unless the page was taken.
Status WritePageFile(const std::string& path, const PageImage& page, std::string& reason) {
    PageFileWriter writer;
    if (Status s = writer.Open(path, reason); s != Status::kOk) return s;
    if (Status s = writer.Append(page, reason); s != Status::kOk) return s;
    return writer.Commit(reason);
}

}  // namespace quillet
