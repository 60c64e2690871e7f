// Each page is an image XObject drawn over the whole page by a one-line content
// stream. qpdf writes the document to memory (Flate for the streams without a
// filter, a deterministic file identifier), then the bytes go through the atomic file.
#include "pipeline/pdf_writer.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <exception>
#include <new>
#include <vector>

#include "pipeline/page_convert.h"
#include "pipeline/pdf_ccitt.h"
#include "platform/atomic_file.h"

namespace quillet {
namespace {

// The resolution written for a page that has none.
constexpr int32_t kDefaultPdfDpi = 300;

std::string Points(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

// The page's samples as PDF wants them: rows without padding, gray 0 = black,
// colour in red, green, blue order.
std::string Samples(const PageImage& page) {
    const int32_t channels = page.bitsPerPixel / 8;
    std::string out;
    out.reserve(static_cast<size_t>(page.width) * static_cast<size_t>(channels) * static_cast<size_t>(page.height));
    for (int32_t y = 0; y < page.height; ++y) {
        const uint8_t* row = page.Row(y);
        if (channels == 1) {
            out.append(reinterpret_cast<const char*>(row), static_cast<size_t>(page.width));
            continue;
        }
        for (int32_t x = 0; x < page.width; ++x) {
            out.push_back(static_cast<char>(row[3 * x + 2]));
            out.push_back(static_cast<char>(row[3 * x + 1]));
            out.push_back(static_cast<char>(row[3 * x]));
        }
    }
    return out;
}

// The image XObject of a page. Returns a null handle with a reason on failure.
QPDFObjectHandle MakeImage(QPDF& pdf, const PageImage& page, std::string& reason) {
    QPDFObjectHandle image = pdf.newStream();
    QPDFObjectHandle dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(page.width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(page.height));
    if (page.bitsPerPixel == 1) {
        std::vector<uint8_t> g4;
        if (!EncodeG4(page, g4, reason)) return QPDFObjectHandle();
        QPDFObjectHandle parms = QPDFObjectHandle::newDictionary();
        parms.replaceKey("/K", QPDFObjectHandle::newInteger(-1));
        parms.replaceKey("/Columns", QPDFObjectHandle::newInteger(page.width));
        parms.replaceKey("/Rows", QPDFObjectHandle::newInteger(page.height));
        image.replaceStreamData(std::string(g4.begin(), g4.end()), QPDFObjectHandle::newName("/CCITTFaxDecode"),
                                parms);
        dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
        dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(1));
        return image;
    }
    image.replaceStreamData(Samples(page), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    dict.replaceKey("/ColorSpace",
                    QPDFObjectHandle::newName(page.bitsPerPixel == 8 ? "/DeviceGray" : "/DeviceRGB"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    return image;
}

}  // namespace

struct PdfPageWriter::Impl {
    CAtomicFile file;
    QPDF pdf;
    int32_t pages = 0;
    bool open = false;
};

PdfPageWriter::PdfPageWriter() : impl(std::make_unique<Impl>()) {}
PdfPageWriter::~PdfPageWriter() = default;

Status PdfPageWriter::Open(const std::string& path, std::string& reason) {
    impl = std::make_unique<Impl>();
    if (!impl->file.Open(path, reason)) return Status::kFileError;
    try {
        impl->pdf.emptyPDF();
    } catch (const std::exception& e) {
        reason = std::string("cannot start the PDF: ") + e.what();
        return Status::kFileError;
    }
    impl->open = true;
    return Status::kOk;
}

Status PdfPageWriter::Append(const PageImage& page, std::string& reason) {
    if (!impl->open) {
        reason = "no open file";
        return Status::kFileError;
    }
    if (const char* problem = PageProblem(page); problem[0] != '\0') {
        reason = problem;
        return Status::kFileError;
    }
    const int32_t dpi = page.dpi > 0 ? page.dpi : kDefaultPdfDpi;
    try {
        QPDF& pdf = impl->pdf;
        QPDFObjectHandle image = MakeImage(pdf, page, reason);
        if (!image.isInitialized()) return Status::kFileError;
        const std::string w = Points(page.width * 72.0 / dpi), h = Points(page.height * 72.0 / dpi);
        QPDFObjectHandle contents = pdf.newStream("q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n");
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Im0", image);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        dict.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 " + w + " " + h + "]"));
        dict.replaceKey("/Resources", resources);
        dict.replaceKey("/Contents", contents);
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(dict)), false);
    } catch (const std::bad_alloc&) {
        reason = "not enough memory";
        return Status::kFileError;
    } catch (const std::exception& e) {
        reason = std::string("cannot add the page: ") + e.what();
        return Status::kFileError;
    }
    ++impl->pages;
    return Status::kOk;
}

Status PdfPageWriter::Commit(std::string& reason) {
    if (!impl->open) {
        reason = "no open file";
        return Status::kFileError;
    }
    if (impl->pages == 0) {
        reason = "no page to write";
        impl->file.Discard();
        return Status::kFileError;
    }
    std::shared_ptr<Buffer> bytes;
    try {
        QPDFWriter writer(impl->pdf);
        writer.setOutputMemory();
        writer.setDeterministicID(true);
        writer.setCompressStreams(true);
        writer.write();
        bytes = writer.getBufferSharedPointer();
    } catch (const std::bad_alloc&) {
        reason = "not enough memory";
        impl->file.Discard();
        return Status::kFileError;
    } catch (const std::exception& e) {
        reason = std::string("cannot write the PDF: ") + e.what();
        impl->file.Discard();
        return Status::kFileError;
    }
    impl->open = false;
    if (!impl->file.Write(bytes->getBuffer(), bytes->getSize(), reason) || !impl->file.Commit(reason))
        return Status::kFileError;
    return Status::kOk;
}

}  // namespace quillet
