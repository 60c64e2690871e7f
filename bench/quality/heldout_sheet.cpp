// Rasterisation through the turn: a sheet rectangle is sampled four by four per
// page pixel (each sample taken back to the sheet), discs by their distance to
// the centre with a one-pixel soft edge. The turn is the one CorpusPage uses,
// so the scorers' text cuts fall where the text was drawn.
#include "heldout_sheet.h"

#include <algorithm>
#include <cmath>

namespace quality {

namespace {

constexpr double kDegree = 3.1415926535 / 180.0;
constexpr int32_t kSamples = 4;  // per pixel and direction


uint8_t ToByte(double coverage) { return static_cast<uint8_t>(std::lround(std::clamp(coverage, 0.0, 1.0) * 255.0)); }

// A normalised Gaussian kernel of radius ceil(3 sigma).
std::vector<double> Kernel(double sigma) {
    const int32_t r = std::max(1, static_cast<int32_t>(std::ceil(3 * sigma)));
    std::vector<double> k(2 * r + 1);
    double sum = 0;
    for (int32_t i = -r; i <= r; ++i) sum += k[i + r] = std::exp(-0.5 * i * i / (sigma * sigma));
    for (double& v : k) v /= sum;
    return k;
}

void BlurLayer(std::vector<uint8_t>& c, int32_t w, int32_t h, const std::vector<double>& k) {
    const int32_t r = static_cast<int32_t>(k.size() / 2);
    std::vector<float> t(c.size());
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = c.data() + static_cast<size_t>(y) * w;
        float* out = t.data() + static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            double s = 0;
            for (int32_t i = -r; i <= r; ++i) s += k[i + r] * row[std::clamp(x + i, 0, w - 1)];
            out[x] = static_cast<float>(s);
        }
    }
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = c.data() + static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            double s = 0;
            for (int32_t i = -r; i <= r; ++i) s += k[i + r] * t[static_cast<size_t>(std::clamp(y + i, 0, h - 1)) * w + x];
            out[x] = static_cast<uint8_t>(std::clamp(std::lround(s), 0L, 255L));
        }
    }
}

}  // namespace

CHeldoutSheet::CHeldoutSheet(std::string pageName, int32_t pageDpi, double widthMm, double heightMm, double skewDeg)
    : name(std::move(pageName)), dpi(pageDpi), skewDegrees(skewDeg) {
    width = static_cast<int32_t>(std::lround(Mm(widthMm)));
    height = static_cast<int32_t>(std::lround(Mm(heightMm)));
    skew = skewDegrees * kDegree;
    cosA = std::cos(skew);
    sinA = std::sin(skew);
    cx = (width - 1) / 2.0;
    cy = (height - 1) / 2.0;
    for (auto& l : layers) l.assign(static_cast<size_t>(width) * height, 0);
    roles.assign(static_cast<size_t>(width) * height, 0);
}

double CHeldoutSheet::RuleWidth(double mm) const { return std::max(1.0, std::round(Mm(mm))); }

SheetPoint CHeldoutSheet::Turn(SheetPoint p) const {
    const double dx = p.x - cx, dy = p.y - cy;
    return {cosA * dx + sinA * dy + cx, -sinA * dx + cosA * dy + cy};
}

SheetPoint CHeldoutSheet::ToPage(SheetPoint s) const { return Turn({s.x - 0.5, s.y - 0.5}); }

SheetPoint CHeldoutSheet::Unturn(SheetPoint p) const {
    const double dx = p.x - cx, dy = p.y - cy;
    return {cosA * dx - sinA * dy + cx, sinA * dx + cosA * dy + cy};
}

void CHeldoutSheet::Cover(Ink ink, int32_t x, int32_t y, double coverage) {
    if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0) return;
    uint8_t& v = layers[static_cast<int>(ink)][Index(x, y)];
    v = std::max(v, ToByte(coverage));
}

void CHeldoutSheet::FillSheetRect(double x0, double y0, double x1, double y1, RuleRole role) {
    // The page box of the turned rectangle.
    double lo[2] = {1e18, 1e18}, hi[2] = {-1e18, -1e18};
    for (int32_t k = 0; k < 4; ++k) {
        const SheetPoint t = ToPage({k & 1 ? x1 : x0, k & 2 ? y1 : y0});
        lo[0] = std::min(lo[0], t.x), hi[0] = std::max(hi[0], t.x);
        lo[1] = std::min(lo[1], t.y), hi[1] = std::max(hi[1], t.y);
    }
    const int32_t px0 = std::max(0, static_cast<int32_t>(std::floor(lo[0])) - 1);
    const int32_t px1 = std::min(width - 1, static_cast<int32_t>(std::ceil(hi[0])) + 1);
    const int32_t py0 = std::max(0, static_cast<int32_t>(std::floor(lo[1])) - 1);
    const int32_t py1 = std::min(height - 1, static_cast<int32_t>(std::ceil(hi[1])) + 1);
    std::vector<uint8_t>& layer = layers[static_cast<int>(Ink::kRule)];
    for (int32_t py = py0; py <= py1; ++py) {
        for (int32_t px = px0; px <= px1; ++px) {
            int32_t inside = 0;
            for (int32_t j = 0; j < kSamples; ++j) {
                for (int32_t i = 0; i < kSamples; ++i) {
                    const SheetPoint u = Unturn({px - 0.5 + (i + 0.5) / kSamples, py - 0.5 + (j + 0.5) / kSamples});
                    // Sheet coordinates put pixel k on [k, k + 1): half a pixel from its centre.
                    const double sx = u.x + 0.5, sy = u.y + 0.5;
                    inside += sx >= x0 && sx < x1 && sy >= y0 && sy < y1 ? 1 : 0;
                }
            }
            if (inside == 0) continue;
            const uint8_t c = ToByte(static_cast<double>(inside) / (kSamples * kSamples));
            const size_t at = Index(px, py);
            if (c >= layer[at]) {
                layer[at] = c;
                roles[at] = static_cast<uint8_t>(role);
            }
        }
    }
}

void CHeldoutSheet::Disc(Ink ink, double x, double y, double radius) {
    const int32_t x0 = static_cast<int32_t>(std::floor(x - radius - 1)), x1 = static_cast<int32_t>(std::ceil(x + radius + 1));
    const int32_t y0 = static_cast<int32_t>(std::floor(y - radius - 1)), y1 = static_cast<int32_t>(std::ceil(y + radius + 1));
    for (int32_t py = y0; py <= y1; ++py)
        for (int32_t px = x0; px <= x1; ++px) Cover(ink, px, py, radius + 0.5 - std::hypot(px - x, py - y));
}

void CHeldoutSheet::AddRule(double x1, double y1, double x2, double y2, double w, bool horizontal, RuleKind kind, RuleRole role) {
    TruthRule r;
    const SheetPoint a = ToPage({x1, y1}), b = ToPage({x2, y2});
    r.x1 = a.x, r.y1 = a.y, r.x2 = b.x, r.y2 = b.y;
    r.width = w;
    r.horizontal = horizontal;
    r.kind = kind;
    r.role = role;
    rules.push_back(r);
}

void CHeldoutSheet::RuleRun(bool horizontal, double from, double to, double across, double w, RuleKind kind, RuleRole role,
                            double on, double off) {
    auto rect = [&](double a, double b) {
        if (horizontal) FillSheetRect(a, across, b, across + w, role);
        else FillSheetRect(across, a, across + w, b, role);
    };
    if (kind == RuleKind::kSolid) {
        rect(from, to);
    } else if (kind == RuleKind::kDashed) {
        const double dash = std::max(2.0, on), gap = std::max(1.0, off);
        for (double t = from; t < to; t += dash + gap) rect(t, std::min(to, t + dash));
    } else {
        // Round dots of the rule's width, centre to centre width + off.
        const double step = w + std::max(1.0, off);
        for (double t = from + w / 2; t <= to - w / 2 + 1e-9; t += step) {
            const SheetPoint c = ToPage(horizontal ? SheetPoint{t, across + w / 2} : SheetPoint{across + w / 2, t});
            Disc(Ink::kRule, c.x, c.y, w / 2);
            // Discs write the rule layer without a role; mark it here.
            const int32_t r = static_cast<int32_t>(std::ceil(w / 2 + 1));
            for (int32_t py = static_cast<int32_t>(c.y) - r - 1; py <= static_cast<int32_t>(c.y) + r + 1; ++py)
                for (int32_t px = static_cast<int32_t>(c.x) - r - 1; px <= static_cast<int32_t>(c.x) + r + 1; ++px)
                    if (px >= 0 && py >= 0 && px < width && py < height && layers[0][Index(px, py)] != 0 && roles[Index(px, py)] == 0)
                        roles[Index(px, py)] = static_cast<uint8_t>(role);
        }
    }
}

void CHeldoutSheet::HRule(double x0, double x1, double top, double w, RuleKind kind, RuleRole role, double on, double off) {
    if (x1 < x0) std::swap(x0, x1);
    RuleRun(true, x0, x1, top, w, kind, role, on, off);
    // From the centre of the first pixel to that of the last, along the middle.
    AddRule(x0 + 0.5, top + w / 2, x1 - 0.5, top + w / 2, w, true, kind, role);
}

void CHeldoutSheet::VRule(double left, double y0, double y1, double w, RuleKind kind, RuleRole role, double on, double off) {
    if (y1 < y0) std::swap(y0, y1);
    RuleRun(false, y0, y1, left, w, kind, role, on, off);
    AddRule(left + w / 2, y0 + 0.5, left + w / 2, y1 - 0.5, w, false, kind, role);
}

void CHeldoutSheet::Frame(double x0, double y0, double x1, double y1, double w, RuleRole role) {
    HRule(x0, x1, y0, w, RuleKind::kSolid, role);
    HRule(x0, x1, y1 - w, w, RuleKind::kSolid, role);
    VRule(x0, y0, y1, w, RuleKind::kSolid, role);
    VRule(x1 - w, y0, y1, w, RuleKind::kSolid, role);
}

void CHeldoutSheet::AddTextLine(const std::string& text, int32_t pixelSize, const std::vector<std::pair<int32_t, int32_t>>& pixels) {
    if (pixels.empty()) return;
    TextLine line;
    line.text = text;
    line.pixelSize = pixelSize;
    bool first = true;
    for (const auto& [px, py] : pixels) {
        const SheetPoint u = Unturn({static_cast<double>(px), static_cast<double>(py)});
        const int32_t ux = static_cast<int32_t>(std::lround(u.x)), uy = static_cast<int32_t>(std::lround(u.y));
        if (first) {
            line.x0 = line.x1 = ux;
            line.y0 = line.y1 = uy;
            first = false;
        }
        line.x0 = std::min(line.x0, ux), line.x1 = std::max(line.x1, ux);
        line.y0 = std::min(line.y0, uy), line.y1 = std::max(line.y1, uy);
    }
    lines.push_back(line);
    linePixels.push_back(pixels);
}

void CHeldoutSheet::Blur(double sigma) {
    if (sigma <= 0.05) return;
    const std::vector<double> k = Kernel(sigma);
    for (auto& l : layers) BlurLayer(l, width, height, k);
    // Roles spread with the rule coverage: a pixel the blur reached takes a neighbour's role.
    for (int32_t pass = 0; pass < static_cast<int32_t>(k.size() / 2); ++pass) {
        std::vector<uint8_t> next = roles;
        for (int32_t y = 1; y + 1 < height; ++y) {
            for (int32_t x = 1; x + 1 < width; ++x) {
                const size_t i = Index(x, y);
                if (roles[i] != 0 || layers[0][i] == 0) continue;
                for (const size_t j : {i - 1, i + 1, i - static_cast<size_t>(width), i + static_cast<size_t>(width)})
                    if (roles[j] != 0) next[i] = roles[j];
            }
        }
        roles.swap(next);
    }
}

CorpusPage CHeldoutSheet::Masks() {
    CorpusPage page;
    page.name = name;
    page.dpi = dpi;
    page.skewDegrees = skewDegrees;
    page.rules = fixtures::Page(width, height);
    page.text = fixtures::Page(width, height);
    const auto& rule = layers[static_cast<int>(Ink::kRule)];
    const auto& form = layers[static_cast<int>(Ink::kFormPrint)];
    const auto& fill = layers[static_cast<int>(Ink::kFillPrint)];
    const auto& pen = layers[static_cast<int>(Ink::kPen)];
    for (size_t i = 0; i < rule.size(); ++i) {
        if (rule[i] >= kMaskLevel) page.rules.label[i] = roles[i] != 0 ? roles[i] : static_cast<uint8_t>(RuleRole::kTable);
        const uint8_t printed = std::max(form[i], fill[i]);
        if (printed >= kMaskLevel || pen[i] >= kMaskLevel) page.text.label[i] = pen[i] > printed ? kPenInk : kPrintedInk;
    }
    // A text line is at a rule when one of its pixels lies on or beside rule ink.
    for (size_t k = 0; k < lines.size(); ++k) {
        bool touches = false;
        for (const auto& [px, py] : linePixels[k]) {
            for (int32_t dy = -1; dy <= 1 && !touches; ++dy)
                for (int32_t dx = -1; dx <= 1 && !touches; ++dx) touches = page.rules.At(px + dx, py + dy) != 0;
            if (touches) break;
        }
        lines[k].atRule = touches;
    }
    // Only rules whose ink came through the blur are truth: a rule is kept when its
    // mask lies under enough of its centre line (less for dashes and dots).
    for (const TruthRule& r : rules) {
        const double len = r.Length();
        const int32_t n = std::max(1, static_cast<int32_t>(std::ceil(len)));
        const int32_t reach = static_cast<int32_t>(std::ceil(r.width / 2));
        int32_t inked = 0;
        for (int32_t i = 0; i <= n; ++i) {
            const double f = static_cast<double>(i) / n;
            const int32_t x = static_cast<int32_t>(std::lround(r.x1 + f * (r.x2 - r.x1)));
            const int32_t y = static_cast<int32_t>(std::lround(r.y1 + f * (r.y2 - r.y1)));
            bool hit = false;
            for (int32_t d = -reach; d <= reach && !hit; ++d) hit = page.rules.At(r.horizontal ? x : x + d, r.horizontal ? y + d : y) != 0;
            inked += hit ? 1 : 0;
        }
        const double floor = r.kind == RuleKind::kSolid ? 0.6 : 0.2;
        if (inked >= floor * (n + 1)) page.lines.push_back(r);
        else ++droppedRules;
    }
    // The rule's soft edge, where no text lies, is rule ink too: a gray or colour
    // page binarizes some of it black, and an eraser that leaves it leaves slivers.
    for (size_t i = 0; i < rule.size(); ++i) {
        if (page.rules.label[i] == 0 && page.text.label[i] == 0 && rule[i] >= kRuleEdgeLevel)
            page.rules.label[i] = roles[i] != 0 ? roles[i] : static_cast<uint8_t>(RuleRole::kTable);
    }
    page.textLines = lines;
    return page;
}

}  // namespace quality
