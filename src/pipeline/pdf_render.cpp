// poppler's C++ interface: the document from memory, one page renderer, the page
// rendered as blue-green-red bytes (the page image's own order) and copied row by row.
#include "pipeline/pdf_render.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

namespace quillet {
namespace {

void DropMessage(const std::string&, void*) {}

void QuietPoppler() {
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function(DropMessage, nullptr); });
}

// True when every pixel of a blue-green-red row has three equal bytes.
bool RowIsGray(const uint8_t* row, int32_t width) {
    for (int32_t x = 0; x < width; ++x)
        if (row[3 * x] != row[3 * x + 1] || row[3 * x] != row[3 * x + 2]) return false;
    return true;
}

}  // namespace

struct PdfRenderer::Impl {
    std::unique_ptr<poppler::document> doc;
};

PdfRenderer::PdfRenderer() : impl(std::make_unique<Impl>()) {}
PdfRenderer::~PdfRenderer() = default;

Status PdfRenderer::Render(const std::string& bytes, int32_t index, int32_t dpi, int64_t maxPixels, PageImage& page,
                           std::string& reason) {
    QuietPoppler();
    if (!impl->doc) {
        if (bytes.size() > static_cast<size_t>(INT_MAX)) {
            reason = "PDF file too large to render";
            return Status::kFileError;
        }
        impl->doc.reset(poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
        if (!impl->doc || impl->doc->is_locked()) {
            impl->doc.reset();
            reason = "damaged or encrypted PDF: the page cannot be rendered";
            return Status::kFileError;
        }
    }
    if (index < 0 || index >= impl->doc->pages()) {
        reason = "no such page";
        return Status::kFileError;
    }
    std::unique_ptr<poppler::page> p(impl->doc->create_page(index));
    if (!p) {
        reason = "damaged page: it cannot be rendered";
        return Status::kFileError;
    }
    const poppler::rectf box = p->page_rect(poppler::crop_box);
    const double w = std::ceil(box.width() * dpi / 72.0), h = std::ceil(box.height() * dpi / 72.0);
    if (!(w >= 1 && h >= 1) || w > INT32_MAX / 4 || h > INT32_MAX / 4) {
        reason = "damaged page: its size is out of range";
        return Status::kFileError;
    }
    if (maxPixels > 0 && w * h > static_cast<double>(maxPixels)) {
        reason = "page of " + std::to_string(static_cast<int64_t>(w)) + " x " + std::to_string(static_cast<int64_t>(h)) +
                 " pixels at " + std::to_string(dpi) + " dpi is above the limit of " + std::to_string(maxPixels) +
                 " pixels";
        return Status::kPageTooLarge;
    }
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_bgr24);
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    const poppler::image img = renderer.render_page(p.get(), dpi, dpi);
    if (!img.is_valid() || img.width() <= 0 || img.height() <= 0) {
        reason = "damaged page: it cannot be rendered";
        return Status::kFileError;
    }
    const int32_t width = img.width(), height = img.height();
    const auto* data = reinterpret_cast<const uint8_t*>(img.const_data());
    const auto rowOf = [&](int32_t y) { return data + static_cast<size_t>(y) * static_cast<size_t>(img.bytes_per_row()); };
    bool gray = true;
    for (int32_t y = 0; y < height && gray; ++y) gray = RowIsGray(rowOf(y), width);
    if (!page.Allocate(width, height, gray ? 8 : 24, dpi)) {
        reason = "not enough memory for the page";
        return Status::kOutOfMemory;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = rowOf(y);
        uint8_t* to = page.Row(y);
        if (!gray) {
            std::memcpy(to, from, static_cast<size_t>(width) * 3);
            continue;
        }
        for (int32_t x = 0; x < width; ++x) to[x] = from[3 * x];
    }
    return Status::kOk;
}

}  // namespace quillet
