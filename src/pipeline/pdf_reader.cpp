// qpdf gives the page tree, the content streams and each image's bytes: the raw
// stream for a CCITT, JBIG2 or JPEG image (decoded by their own decoders), the
// samples after the general filters (Flate, LZW, ASCII, run length) otherwise,
// read through a bounded buffer so that a stream inflating past its image's size
// stops there. Images that cannot be taken as they are (other colour spaces,
// masks, depths, filter chains, a turned or mirrored placement) are rendered.
#include "pipeline/pdf_reader.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <vector>

#include "pipeline/pdf_bounded_stream.h"
#include "pipeline/pdf_content_scan.h"
#include "pipeline/pdf_image_decode.h"
#include "pipeline/pdf_render.h"
#include "platform/atomic_file.h"
#include "platform/file_access.h"

namespace quillet {
namespace {

constexpr char kPdfHeader[] = "%PDF-";
constexpr size_t kPdfHeaderSize = sizeof kPdfHeader - 1;
// Bytes a sample stream may hold beyond its image before decoding stops.
constexpr size_t kSampleSlack = 1 << 16;
// Resolutions outside this range come from a placement no scan has: unknown.
constexpr double kMinDpi = 1;
constexpr double kMaxDpi = 100000;

// JBIG2 global segments longer than this once decoded are refused.
constexpr size_t kMaxJbig2Globals = size_t{64} << 20;

// How a page is to be read.
enum class Route { kImage, kRender };

struct PageImageSource {
    Route route = Route::kRender;
    PdfImageInfo info;
    QPDFObjectHandle stream;
    int32_t dpi = 0;
};

bool IsGeneralFilter(const std::string& f) {
    return f == "/FlateDecode" || f == "/LZWDecode" || f == "/ASCIIHexDecode" || f == "/ASCII85Decode" ||
           f == "/RunLengthDecode";
}

// The stream's filters as names; false for a malformed /Filter.
bool FilterNames(QPDFObjectHandle dict, std::vector<std::string>& names) {
    QPDFObjectHandle f = dict.getKey("/Filter");
    if (f.isNull()) return true;
    if (f.isName()) {
        names.push_back(f.getName());
        return true;
    }
    if (!f.isArray()) return false;
    for (QPDFObjectHandle& item : f.getArrayAsVector()) {
        if (!item.isName()) return false;
        names.push_back(item.getName());
    }
    return true;
}

// The components of a colour space the image can be taken in as it is (1 gray, 3
// RGB), or 0.
int32_t ComponentsOf(QPDFObjectHandle cs, QPDFObjectHandle resources) {
    if (cs.isName() && resources.isDictionary()) {
        QPDFObjectHandle named = resources.getKey("/ColorSpace");
        if (named.isDictionary() && named.hasKey(cs.getName())) cs = named.getKey(cs.getName());
    }
    if (cs.isArray() && cs.getArrayNItems() == 1) cs = cs.getArrayItem(0);
    if (cs.isName()) {
        const std::string n = cs.getName();
        if (n == "/DeviceGray" || n == "/CalGray") return 1;
        if (n == "/DeviceRGB" || n == "/CalRGB") return 3;
        return 0;
    }
    if (!cs.isArray() || cs.getArrayNItems() < 2 || !cs.getArrayItem(0).isName()) return 0;
    const std::string family = cs.getArrayItem(0).getName();
    if (family == "/CalGray") return 1;
    if (family == "/CalRGB") return 3;
    if (family == "/ICCBased") {
        QPDFObjectHandle profile = cs.getArrayItem(1);
        if (!profile.isStream()) return 0;
        QPDFObjectHandle n = profile.getDict().getKey("/N");
        if (!n.isInteger()) return 0;
        const long long count = n.getIntValue();
        return count == 1 || count == 3 ? static_cast<int32_t>(count) : 0;
    }
    return 0;
}

// Reads the Decode array: false for one that is neither the default nor reversed.
bool ReadDecode(QPDFObjectHandle decode, int32_t components, bool& invert) {
    invert = false;
    if (decode.isNull()) return true;
    if (!decode.isArray() || decode.getArrayNItems() != 2 * components) return false;
    std::vector<double> v;
    for (QPDFObjectHandle& item : decode.getArrayAsVector()) {
        if (!item.isNumber()) return false;
        v.push_back(item.getNumericValue());
    }
    const bool normal = v[0] == 0 && v[1] == 1, reversed = v[0] == 1 && v[1] == 0;
    if (!normal && !reversed) return false;
    for (int32_t c = 1; c < components; ++c)
        if (v[2 * c] != v[0] || v[2 * c + 1] != v[1]) return false;
    invert = reversed;
    return true;
}

int32_t IntParam(QPDFObjectHandle parms, const char* key, int32_t fallback) {
    QPDFObjectHandle v = parms.isDictionary() ? parms.getKey(key) : QPDFObjectHandle::newNull();
    if (!v.isInteger()) return fallback;
    const long long x = v.getIntValue();
    return x < INT32_MIN || x > INT32_MAX ? fallback : static_cast<int32_t>(x);
}

bool BoolParam(QPDFObjectHandle parms, const char* key) {
    QPDFObjectHandle v = parms.isDictionary() ? parms.getKey(key) : QPDFObjectHandle::newNull();
    return v.isBool() && v.getBoolValue();
}

// The first DecodeParms dictionary (a one-item array counts as its item).
QPDFObjectHandle FirstParms(QPDFObjectHandle dict) {
    QPDFObjectHandle p = dict.getKey("/DecodeParms");
    if (p.isArray()) p = p.getArrayNItems() > 0 ? p.getArrayItem(0) : QPDFObjectHandle::newNull();
    return p;
}

// Fills the source's image description from the image dictionary. Returns false
// when the image is not one to take as it is (the page is then rendered).
bool DescribeImage(QPDFObjectHandle image, QPDFObjectHandle resources, PdfImageInfo& info) {
    QPDFObjectHandle dict = image.getDict();
    if (dict.hasKey("/SMask") || dict.hasKey("/Mask")) return false;
    QPDFObjectHandle w = dict.getKey("/Width"), h = dict.getKey("/Height");
    if (!w.isInteger() || !h.isInteger() || w.getIntValue() <= 0 || h.getIntValue() <= 0 ||
        w.getIntValue() > 1000000 || h.getIntValue() > 1000000)
        return false;
    info.width = static_cast<int32_t>(w.getIntValue());
    info.height = static_cast<int32_t>(h.getIntValue());
    const bool mask = BoolParam(dict, "/ImageMask");
    info.components = mask ? 1 : ComponentsOf(dict.getKey("/ColorSpace"), resources);
    info.bitsPerComponent = mask ? 1 : IntParam(dict, "/BitsPerComponent", 0);
    if (info.components == 0 || (info.bitsPerComponent != 1 && info.bitsPerComponent != 8)) return false;
    if (info.bitsPerComponent == 1 && info.components != 1) return false;
    if (!ReadDecode(dict.getKey("/Decode"), info.components, info.invert)) return false;
    std::vector<std::string> filters;
    if (!FilterNames(dict, filters)) return false;
    const std::string last = filters.empty() ? std::string() : filters.back();
    if (filters.size() == 1 && last == "/CCITTFaxDecode") {
        if (info.bitsPerComponent != 1) return false;
        QPDFObjectHandle parms = FirstParms(dict);
        info.coding = PdfImageCoding::kCcitt;
        info.ccitt.k = IntParam(parms, "/K", 0);
        info.ccitt.columns = IntParam(parms, "/Columns", 1728);
        info.ccitt.rows = IntParam(parms, "/Rows", 0);
        info.ccitt.endOfLine = BoolParam(parms, "/EndOfLine");
        info.ccitt.encodedByteAlign = BoolParam(parms, "/EncodedByteAlign");
        info.ccitt.blackIs1 = BoolParam(parms, "/BlackIs1");
        return true;
    }
    if (filters.size() == 1 && last == "/JBIG2Decode") {
        if (info.bitsPerComponent != 1) return false;
        info.coding = PdfImageCoding::kJbig2;
        QPDFObjectHandle parms = FirstParms(dict);
        QPDFObjectHandle globals = parms.isDictionary() ? parms.getKey("/JBIG2Globals") : QPDFObjectHandle::newNull();
        // Globals that do not decode are left out: the page decodes without them or fails as damaged.
        if (globals.isStream() &&
            ReadStreamBounded(globals, kMaxJbig2Globals, info.jbig2Globals) != BoundedRead::kDone)
            info.jbig2Globals.clear();
        return true;
    }
    if (filters.size() == 1 && last == "/DCTDecode") {
        if (info.bitsPerComponent != 8) return false;
        info.coding = PdfImageCoding::kDct;
        return true;
    }
    if (!std::all_of(filters.begin(), filters.end(), IsGeneralFilter)) return false;
    info.coding = PdfImageCoding::kSamples;
    return true;
}

int32_t DpiOf(int32_t pixels, double points) {
    const double dpi = pixels * 72.0 / points;
    return dpi >= kMinDpi && dpi <= kMaxDpi ? static_cast<int32_t>(dpi + 0.5) : 0;
}

// Decides how the page is read: from its one image when it paints nothing else
// and places it upright, unmirrored, on an unturned page; else by rendering.
PageImageSource ChooseSource(QPDFPageObjectHelper& page, const PdfPageContent& content) {
    PageImageSource src;
    if (!content.OneImage()) return src;
    QPDFObjectHandle dict = page.getObjectHandle();
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (rotate.isInteger() && rotate.getIntValue() % 360 != 0) return src;
    const std::array<double, 6>& m = content.placement;
    if (!(m[0] > 0 && m[3] > 0) || std::fabs(m[1]) > 1e-6 * m[0] || std::fabs(m[2]) > 1e-6 * m[3]) return src;
    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
    QPDFObjectHandle image = resources.getKey("/XObject").getKey(content.imageName);
    if (!DescribeImage(image, resources, src.info)) return src;
    double unit = 1;
    QPDFObjectHandle userUnit = dict.getKey("/UserUnit");
    if (userUnit.isNumber() && userUnit.getNumericValue() > 0) unit = userUnit.getNumericValue();
    src.dpi = DpiOf(src.info.width, m[0] * unit);
    src.stream = image;
    src.route = Route::kImage;
    return src;
}

std::string TooLarge(int64_t w, int64_t h, int64_t maxPixels) {
    return "page image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is above the limit of " +
           std::to_string(maxPixels) + " pixels";
}

// The bytes the image's decoder takes: the raw stream for a coded image, the
// samples after the general filters otherwise. Returns false with a reason.
bool ImageBytes(PageImageSource& src, std::vector<uint8_t>& bytes, std::string& reason) {
    if (src.info.coding != PdfImageCoding::kSamples) {
        std::shared_ptr<Buffer> raw = src.stream.getRawStreamData();
        bytes.assign(raw->getBuffer(), raw->getBuffer() + raw->getSize());
        return true;
    }
    const size_t want = static_cast<size_t>(src.info.height) *
                        static_cast<size_t>((static_cast<int64_t>(src.info.width) * src.info.components *
                                                 src.info.bitsPerComponent + 7) / 8);
    bytes.reserve(want);
    // A stream cut at the bound still holds all the image's rows; the rest is not needed.
    if (ReadStreamBounded(src.stream, want + kSampleSlack, bytes) == BoundedRead::kFailed) {
        reason = "damaged page image: its data does not decode";
        return false;
    }
    return true;
}

}  // namespace

struct PdfPageReader::Impl {
    std::string bytes;
    std::unique_ptr<QPDF> qpdf;
    std::vector<QPDFPageObjectHelper> pages;
    PdfRenderer renderer;
};

PdfPageReader::PdfPageReader() : impl(std::make_unique<Impl>()) {}
PdfPageReader::~PdfPageReader() = default;

Status PdfPageReader::Open(const std::string& path, std::string& reason) {
    impl = std::make_unique<Impl>();
    CFileReader file;
    if (!file.Open(path)) {
        reason = ErrnoReason(errno);
        return Status::kFileError;
    }
    if (!file.ReadAll(impl->bytes)) {
        reason = "cannot read the file";
        return Status::kFileError;
    }
    try {
        impl->qpdf = std::make_unique<QPDF>();
        impl->qpdf->setSuppressWarnings(true);
        impl->qpdf->processMemoryFile(path.c_str(), impl->bytes.data(), impl->bytes.size());
        impl->pages = QPDFPageDocumentHelper(*impl->qpdf).getAllPages();
    } catch (const QPDFExc& e) {
        reason = e.getErrorCode() == qpdf_e_password ? "encrypted PDF: a password is needed"
                                                       : "damaged PDF: " + e.getMessageDetail();
        impl = std::make_unique<Impl>();
        return Status::kFileError;
    } catch (const std::bad_alloc&) {
        reason = "not enough memory for the PDF";
        impl = std::make_unique<Impl>();
        return Status::kFileError;
    } catch (const std::exception& e) {
        reason = std::string("damaged PDF: ") + e.what();
        impl = std::make_unique<Impl>();
        return Status::kFileError;
    }
    if (impl->pages.empty()) {
        reason = "PDF without pages";
        impl = std::make_unique<Impl>();
        return Status::kFileError;
    }
    return Status::kOk;
}

int32_t PdfPageReader::PageCount() const { return static_cast<int32_t>(impl->pages.size()); }

void PdfPageReader::Close() { impl = std::make_unique<Impl>(); }

Status PdfPageReader::ReadPage(int32_t index, PageImage& page, std::string& reason) {
    if (index < 0 || index >= PageCount()) {
        reason = "no such page";
        return Status::kFileError;
    }
    const int32_t dpi = renderDpi > 0 ? renderDpi : 300;
    PageImageSource src;
    try {
        const PdfPageContent content = ScanPageContent(impl->pages[static_cast<size_t>(index)]);
        if (content.paints == 0) {
            reason = "page without content";
            return Status::kFileError;
        }
        src = ChooseSource(impl->pages[static_cast<size_t>(index)], content);
        if (src.route == Route::kImage) {
            const int64_t pixels = static_cast<int64_t>(src.info.width) * src.info.height;
            if (maxPixels > 0 && pixels > maxPixels) {
                reason = TooLarge(src.info.width, src.info.height, maxPixels);
                return Status::kPageTooLarge;
            }
            std::vector<uint8_t> bytes;
            if (!ImageBytes(src, bytes, reason)) return Status::kFileError;
            PageImage decoded;
            if (DecodePdfImage(src.info, bytes.data(), bytes.size(), decoded, reason)) {
                decoded.dpi = src.dpi;
                page = std::move(decoded);
                return Status::kOk;
            }
            // Group 3 streams come in variants the fax codec may not take; the renderer reads them.
            if (src.info.coding != PdfImageCoding::kCcitt || src.info.ccitt.k < 0) return Status::kFileError;
        }
    } catch (const std::bad_alloc&) {
        reason = "not enough memory for the page";
        return Status::kOutOfMemory;
    } catch (const std::exception& e) {
        reason = std::string("damaged page: ") + e.what();
        return Status::kFileError;
    }
    return impl->renderer.Render(impl->bytes, index, dpi, maxPixels, page, reason);
}

bool HasPdfHeader(const CInputFile& file) {
    char head[kPdfHeaderSize] = {};
    return file.ReadAt(0, head, kPdfHeaderSize) == static_cast<int64_t>(kPdfHeaderSize) &&
           std::memcmp(head, kPdfHeader, kPdfHeaderSize) == 0;
}

bool IsPdfPath(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == "pdf";
}

}  // namespace quillet
