// Fields of a matched page: each template rectangle carried onto the page by the
// inverse of the registration, cut with a margin from the cleaned page, check boxes
// measured inside their sides, text and digits read when asked.
#include <algorithm>
#include <cmath>
#include <limits>

#include "pipeline/field_ocr.h"
#include "quillet/forms.hpp"

namespace quillet {
namespace {

bool Black(const PageImage& page, int32_t x, int32_t y) { return (page.Row(y)[x >> 3] >> (7 - (x & 7))) & 1; }

void SetBlack(PageImage& page, int32_t x, int32_t y) {
    page.Row(y)[x >> 3] = static_cast<uint8_t>(page.Row(y)[x >> 3] | (0x80 >> (x & 7)));
}

// The bounding box on the page of a template rectangle's four corners, unclipped.
void PageBounds(const Registration& reg, const Rect& box, double& left, double& top, double& right, double& bottom) {
    left = top = std::numeric_limits<double>::max();
    right = bottom = std::numeric_limits<double>::lowest();
    for (const double tx : {static_cast<double>(box.left), static_cast<double>(box.right)}) {
        for (const double ty : {static_cast<double>(box.top), static_cast<double>(box.bottom)}) {
            double px = 0.0, py = 0.0;
            TemplateToPage(reg, tx, ty, px, py);
            left = std::min(left, px);
            right = std::max(right, px);
            top = std::min(top, py);
            bottom = std::max(bottom, py);
        }
    }
}

int32_t ClampedRound(double v, int32_t low, int32_t high) {
    if (!(v > low)) return low;
    if (v > high) return high;
    return static_cast<int32_t>(std::floor(v + 0.5));
}

// Copies `box` of a 1-bit page into `crop`.
bool CopyCrop(const PageImage& page, const Rect& box, PageImage& crop) {
    if (!crop.Allocate(box.right - box.left + 1, box.bottom - box.top + 1, 1, page.dpi)) return false;
    for (int32_t y = box.top; y <= box.bottom; ++y)
        for (int32_t x = box.left; x <= box.right; ++x)
            if (Black(page, x, y)) SetBlack(crop, x - box.left, y - box.top);
    return true;
}

// Ink share (per mille) inside a check box: rows and columns near the border that
// are mostly black are its sides (left when the erasure did not take them) and
// are not counted, nor a thin band inside them.
int32_t MarkShare(const PageImage& page, const Rect& box, int32_t inset) {
    const int32_t w = box.right - box.left + 1, h = box.bottom - box.top + 1;
    if (w <= 2 * inset || h <= 2 * inset) return 0;
    std::vector<int32_t> rowInk(static_cast<size_t>(h), 0), colInk(static_cast<size_t>(w), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (Black(page, box.left + x, box.top + y)) {
                ++rowInk[static_cast<size_t>(y)];
                ++colInk[static_cast<size_t>(x)];
            }
    // The innermost side row or column in each border quarter.
    int32_t top = 0, bottom = h - 1, left = 0, right = w - 1;
    for (int32_t y = 0; y < h / 4; ++y)
        if (rowInk[static_cast<size_t>(y)] * 10 >= w * 6) top = y + 1;
    for (int32_t y = h - 1; y >= h - h / 4; --y)
        if (rowInk[static_cast<size_t>(y)] * 10 >= w * 6) bottom = y - 1;
    for (int32_t x = 0; x < w / 4; ++x)
        if (colInk[static_cast<size_t>(x)] * 10 >= h * 6) left = x + 1;
    for (int32_t x = w - 1; x >= w - w / 4; --x)
        if (colInk[static_cast<size_t>(x)] * 10 >= h * 6) right = x - 1;
    top = std::max(top, inset);
    left = std::max(left, inset);
    bottom = std::min(bottom, h - 1 - inset);
    right = std::min(right, w - 1 - inset);
    if (top > bottom || left > right) return 0;
    int64_t ink = 0;
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x)
            if (Black(page, box.left + x, box.top + y)) ++ink;
    const int64_t area = int64_t{bottom - top + 1} * (right - left + 1);
    return static_cast<int32_t>(ink * 1000 / area);
}

// What OCR reads of a field: its crop with everything outside the template box,
// and a band inside its sides, turned white, so that what is left of the sides
// after erasure (jagged edges of a turned scan) is not read as '|' or '_'.
bool OcrImage(const FieldResult& f, const Registration& reg, double unit, PageImage& out) {
    out = f.crop;
    if (out.Empty()) return false;
    const double band = std::max(3.0, 4.0 * unit);
    const double l = f.templateBox.left + band, r = f.templateBox.right - band;
    const double t = f.templateBox.top + band, b = f.templateBox.bottom - band;
    const double c = std::cos(reg.rotation), s = std::sin(reg.rotation);
    const double scale = reg.scale != 0.0 && std::isfinite(reg.scale) ? reg.scale : 1.0;
    bool ink = false;
    for (int32_t y = 0; y < out.height; ++y) {
        uint8_t* row = out.Row(y);
        for (int32_t x = 0; x < out.width; ++x) {
            if (((row[x >> 3] >> (7 - (x & 7))) & 1) == 0) continue;
            const double px = x + f.cropBox.left, py = y + f.cropBox.top;
            const double tx = scale * (c * px - s * py) + reg.shiftX, ty = scale * (s * px + c * py) + reg.shiftY;
            if (tx < l || tx > r || ty < t || ty > b) {
                row[x >> 3] = static_cast<uint8_t>(row[x >> 3] & ~(0x80 >> (x & 7)));
            } else {
                ink = true;
            }
        }
    }
    return ink;
}

FieldResult ExtractOne(const FormField& field, const PageResult& result, const ExtractOptions& options,
                       double unit, std::string& ocrFailure) {
    FieldResult f;
    f.name = field.name;
    f.kind = field.kind;
    f.combBoxes = field.combBoxes;
    f.templateBox = field.box;
    const PageImage& page = result.cleaned;
    double l, t, r, b;
    PageBounds(result.registration, field.box, l, t, r, b);
    if (page.bitsPerPixel != 1 || r < 0 || b < 0 || l > page.width - 1 || t > page.height - 1) return f;
    f.onPage = true;
    f.pageBox = Rect{ClampedRound(l, 0, page.width - 1), ClampedRound(t, 0, page.height - 1),
                     ClampedRound(r, 0, page.width - 1), ClampedRound(b, 0, page.height - 1)};
    const int32_t margin = std::max(1, static_cast<int32_t>(4.0 * unit + 0.5));
    f.cropBox = Rect{std::max(0, f.pageBox.left - margin), std::max(0, f.pageBox.top - margin),
                     std::min(page.width - 1, f.pageBox.right + margin),
                     std::min(page.height - 1, f.pageBox.bottom + margin)};
    if (field.kind == FieldKind::kCheckbox) {
        f.markShare = MarkShare(page, f.pageBox, std::max(1, static_cast<int32_t>(3.0 * unit + 0.5)));
        f.marked = f.markShare >= options.markSharePerMille;
    }
    const bool wantOcr = options.ocr && (field.kind == FieldKind::kText || field.kind == FieldKind::kDigits);
    if (!options.crops && !wantOcr) return f;
    if (!CopyCrop(page, f.cropBox, f.crop)) return f;
    if (wantOcr && ocrFailure.empty()) {
        PageImage inside;
        std::string why;
        // An empty field reads as "" without asking the OCR.
        f.read = !OcrImage(f, result.registration, unit, inside) ||
                 ReadFieldLine(inside, result.dpi, field.kind == FieldKind::kDigits, f.text, f.confidence, why);
        if (!f.read) ocrFailure = why;
    }
    if (!options.crops) f.crop = PageImage{};
    return f;
}

}  // namespace

void TemplateToPage(const Registration& reg, double tx, double ty, double& px, double& py) {
    const double scale = reg.scale != 0.0 && std::isfinite(reg.scale) ? reg.scale : 1.0;
    const double u = (tx - reg.shiftX) / scale, v = (ty - reg.shiftY) / scale;
    const double c = std::cos(reg.rotation), s = std::sin(reg.rotation);
    px = c * u + s * v;
    py = -s * u + c * v;
}

bool FieldOcrAvailable() { return FieldOcrBuilt(); }

ExtractResult ExtractFields(const PageResult& result, const FormDescription& description,
                            const ExtractOptions& options) {
    ExtractResult out;
    if (options.ocr && !FieldOcrBuilt()) {
        out.status = Status::kBadOptions;
        out.reason = "this build has no OCR (Tesseract's library was not found when it was built)";
        return out;
    }
    const TemplateScore best = result.Best();
    out.templateId = best.id;
    out.score = best.score;
    out.registration = result.registration;
    if (result.ranking.empty() || best.score <= 0.0 || result.status == Status::kRejected) {
        out.status = Status::kRejected;
        out.reason = result.ranking.empty() ? "no template matched" : "no template matched (best score " +
                                                                        std::to_string(best.score) + ")";
        return out;
    }
    if (!result.registration.found) {
        out.status = Status::kRejected;
        out.reason = "the page could not be registered on template " + std::to_string(best.id);
        return out;
    }
    const FormEntry* entry = description.Find(best.id);
    if (entry == nullptr) {
        out.status = Status::kBadOptions;
        out.reason = "the form description has no entry for template " + std::to_string(best.id);
        return out;
    }
    out.formName = entry->name;
    const double unit = result.dpi > 0 ? result.dpi / 300.0 : 1.0;
    std::string ocrFailure;
    for (const FormField& field : entry->fields) out.fields.push_back(ExtractOne(field, result, options, unit, ocrFailure));
    if (!ocrFailure.empty()) {
        out.status = Status::kBadOptions;
        out.reason = ocrFailure;
    }
    return out;
}

bool RegisterPage(const PageResult& result, const FormEntry& entry, PageImage& out, std::string& reason) {
    out = PageImage{};
    const PageImage& page = result.cleaned;
    if (!result.registration.found) {
        reason = "the page is not registered on a template";
        return false;
    }
    if (page.bitsPerPixel != 1 || page.Empty()) {
        reason = "no cleaned page";
        return false;
    }
    const int32_t w = entry.width > 0 ? entry.width : page.width;
    const int32_t h = entry.height > 0 ? entry.height : page.height;
    if (int64_t{w} * h > std::max<int64_t>(int64_t{4} * page.width * page.height, int64_t{1} << 20) ||
        !out.Allocate(w, h, 1, page.dpi)) {
        reason = "the template's page (" + std::to_string(w) + " x " + std::to_string(h) + ") cannot be made";
        return false;
    }
    // Page position of template (x, y) = origin + x * ax + y * ay, the inverse
    // transform stepped along rows.
    double ox = 0.0, oy = 0.0, x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    TemplateToPage(result.registration, 0.0, 0.0, ox, oy);
    TemplateToPage(result.registration, 1.0, 0.0, x1, y1);
    TemplateToPage(result.registration, 0.0, 1.0, x2, y2);
    const double axX = x1 - ox, axY = y1 - oy, ayX = x2 - ox, ayY = y2 - oy;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const double px = ox + x * axX + y * ayX + 0.5, py = oy + x * axY + y * ayY + 0.5;
            if (px < 0.0 || py < 0.0 || px >= page.width || py >= page.height) continue;
            if (Black(page, static_cast<int32_t>(px), static_cast<int32_t>(py))) SetBlack(out, x, y);
        }
    }
    return true;
}

}  // namespace quillet
