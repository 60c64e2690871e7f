// Reading one A4 page at 300 dpi (2480 x 3508) from a PDF against reading the same
// page from an image file: open the file and decode its page, through the
// page-file reader. Bilevel: group 4 PDF (the writer's) against group 4 TIFF;
// gray: Flate PDF against Deflate TIFF (the same compression) and LZW TIFF (the
// writer's); JPEG: the JPEG's bytes in a PDF against the .jpg file.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures/page_drawing.h"
#include "image/image_data.h"
#include "image/pix_bridge.h"
#include "pipeline/page_convert.h"
#include "quillet/page_files.hpp"

namespace {

const std::string& Dir() {
    static const std::string dir = [] {
        const auto d = std::filesystem::temp_directory_path() / "quillet-pdf-read-bench";
        std::filesystem::create_directories(d);
        return d.string() + "/";
    }();
    return dir;
}

quillet::PageImage A4(int32_t bits) {
    const fixtures::Page page = fixtures::DrawDenseForm(2480, 3508, 11);
    quillet::PageImage out;
    (void)quillet::CopyFromRaster(fixtures::ToRaster(page, bits, 30, 225, 12, 3), out, 300);
    return out;
}

// The .jpg file's bytes as the one image of a one-page PDF.
void JpegPdf(const std::string& jpg, const std::string& pdfPath, int32_t width, int32_t height) {
    std::ifstream in(jpg, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle image = pdf.newStream();
    image.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) +
                                              " /Height " + std::to_string(height) +
                                              " /ColorSpace /DeviceGray /BitsPerComponent 8 >>"));
    image.replaceStreamData(bytes, QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
    QPDFObjectHandle page = QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 595.2 841.92] /Resources << /XObject << >> >> >>");
    page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
    page.replaceKey("/Contents", pdf.newStream("q 595.2 0 0 841.92 0 0 cm /Im0 Do Q"));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    QPDFWriter writer(pdf, pdfPath.c_str());
    writer.write();
}

// Writes the files once: name.tif / name.pdf (or name.jpg and its PDF).
const std::string& Files(int32_t kind) {
    static std::string names[3];
    std::string& name = names[kind];
    if (!name.empty()) return name;
    std::string reason;
    const char* stems[] = {"bilevel", "gray", "jpeg"};
    name = Dir() + stems[kind];
    const quillet::PageImage page = A4(kind == 0 ? 1 : 8);
    if (kind == 2) {
        (void)quillet::WritePageFile(name + ".jpg", page, reason);
        JpegPdf(name + ".jpg", name + ".pdf", page.width, page.height);
    } else {
        (void)quillet::WritePageFile(name + ".tif", page, reason);
        (void)quillet::WritePageFile(name + ".pdf", page, reason);
        CRasterImage raster;
        if (kind == 1 && quillet::CopyToRaster(page, raster, 300)) {
            PixPtr pix = ImageToPix(raster);
            if (pix) pixWrite((name + "-zip.tif").c_str(), pix.get(), IFF_TIFF_ZIP);
        }
    }
    return name;
}

void ReadPage(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        quillet::PageFileReader reader;
        quillet::PageImage page;
        std::string reason;
        if (reader.Open(path, reason) != quillet::Status::kOk || reader.ReadPage(0, page, reason) != quillet::Status::kOk) {
            state.SkipWithError(reason.c_str());
            return;
        }
        benchmark::DoNotOptimize(page.pixels.data());
    }
}

void BM_Bilevel_Tiff(benchmark::State& s) { ReadPage(s, Files(0) + ".tif"); }
void BM_Bilevel_Pdf(benchmark::State& s) { ReadPage(s, Files(0) + ".pdf"); }
void BM_Gray_Tiff(benchmark::State& s) { ReadPage(s, Files(1) + ".tif"); }
void BM_Gray_TiffDeflate(benchmark::State& s) { ReadPage(s, Files(1) + "-zip.tif"); }
void BM_Gray_Pdf(benchmark::State& s) { ReadPage(s, Files(1) + ".pdf"); }
void BM_Jpeg_File(benchmark::State& s) { ReadPage(s, Files(2) + ".jpg"); }
void BM_Jpeg_Pdf(benchmark::State& s) { ReadPage(s, Files(2) + ".pdf"); }

BENCHMARK(BM_Bilevel_Tiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bilevel_Pdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gray_Tiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gray_TiffDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gray_Pdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_File)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Pdf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
