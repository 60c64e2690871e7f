// The six kinds of designs; each takes its sizes and places from a seeded
// generator, so that two seeds of one kind are two different forms.
#include "form_designs.h"

#include <algorithm>
#include <cmath>

#include "fixtures/lcg.h"
#include "glyph_text.h"

namespace identify {

namespace {

using fixtures::HLine;
using fixtures::Lcg;
using fixtures::Page;
using fixtures::VLine;

// Spreads near seeds far apart (the generator's first values follow its seed closely).
uint32_t Mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// A rectangle outline of line width w.
void Box(Page& p, int32_t l, int32_t t, int32_t r, int32_t b, int32_t w) {
    HLine(p, l, r, t, w);
    HLine(p, l, r, b, w);
    VLine(p, l, t, b, w);
    VLine(p, r, t, b, w);
}

void AddField(Design& d, int32_t l, int32_t t, int32_t r, int32_t b) {
    d.fields.push_back(Field{l, t, r, b});
    d.references.emplace_back(l, t);
    d.references.emplace_back(r, t);
    d.references.emplace_back(l, b);
    d.references.emplace_back(r, b);
}

// A title bar of the form at the top, common to most kinds.
int32_t Header(Design& d, Lcg& rng, int32_t w) {
    const int32_t top = rng.Range(150, 320);
    const int32_t bottom = top + rng.Range(120, 220);
    const int32_t left = rng.Range(140, 260), right = kPageWidth - rng.Range(140, 260);
    HLine(d.blank, left, right, bottom, w + 2);
    AddField(d, left, top, right, bottom);
    return bottom + rng.Range(60, 140);
}

void RuledTable(Design& d, Lcg& rng) {
    const int32_t w = rng.Range(2, 4);
    int32_t y = Header(d, rng, w);
    const int32_t left = rng.Range(150, 300), right = kPageWidth - rng.Range(150, 300);
    const int32_t rows = rng.Range(8, 22), cols = rng.Range(2, 6);
    const int32_t rowH = rng.Range(70, 130);
    std::vector<int32_t> xs{left};
    for (int32_t c = 1; c < cols; ++c) xs.push_back(left + (right - left) * c / cols + rng.Range(-60, 60));
    xs.push_back(right);
    const int32_t bottom = std::min(kPageHeight - 200, y + rows * rowH);
    for (int32_t r = 0; y + r * rowH <= bottom; ++r) HLine(d.blank, left, right, y + r * rowH, w);
    for (int32_t x : xs) VLine(d.blank, x, y, bottom, w);
    for (int32_t r = 0; y + (r + 1) * rowH <= bottom; r += 2)
        for (size_t c = 0; c + 1 < xs.size(); ++c) AddField(d, xs[c], y + r * rowH, xs[c + 1], y + (r + 1) * rowH);
}

void FieldBoxes(Design& d, Lcg& rng) {
    const int32_t w = rng.Range(2, 4);
    int32_t y = Header(d, rng, w);
    while (y < kPageHeight - 400) {
        int32_t x = rng.Range(150, 260);
        const int32_t h = rng.Range(90, 260);
        const int32_t perRow = rng.Range(1, 3);
        for (int32_t k = 0; k < perRow; ++k) {
            const int32_t width = (kPageWidth - 300 - x) / (perRow - k) - rng.Range(20, 80);
            if (width < 300) break;
            Box(d.blank, x, y, x + width, y + h, w);
            AddField(d, x, y, x + width, y + h);
            x += width + rng.Range(40, 90);
        }
        y += h + rng.Range(60, 200);
    }
}

void Combs(Design& d, Lcg& rng) {
    const int32_t w = rng.Range(2, 3);
    int32_t y = Header(d, rng, w);
    const int32_t left = rng.Range(150, 300);
    while (y < kPageHeight - 300) {
        const int32_t cells = rng.Range(8, 26);
        const int32_t pitch = rng.Range(55, 80);
        const int32_t tick = rng.Range(25, 45);
        const int32_t x0 = left + rng.Range(0, 400);
        const int32_t x1 = std::min(kPageWidth - 150, x0 + cells * pitch);
        HLine(d.blank, x0, x1, y + 90, w);
        for (int32_t x = x0; x <= x1; x += pitch) VLine(d.blank, x, y + 90 - tick, y + 90, w);
        if (rng.Chance(0.5)) HLine(d.blank, x0, x1, y, w);  // closed cells: a row of boxes
        AddField(d, x0, y, x1, y + 90);
        y += rng.Range(160, 300);
    }
    // A frame around the whole, on some designs only.
    if (rng.Chance(0.5)) Box(d.blank, 100, 100, kPageWidth - 100, kPageHeight - 100, w);
}

void CheckBoxes(Design& d, Lcg& rng) {
    const int32_t w = rng.Range(2, 3);
    int32_t y = Header(d, rng, w);
    const int32_t side = rng.Range(36, 60);
    while (y < kPageHeight - 400) {
        const int32_t columns = rng.Range(1, 4);
        const int32_t rows = rng.Range(3, 8);
        const int32_t colW = (kPageWidth - 400) / columns;
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t c = 0; c < columns; ++c) {
                const int32_t x = 200 + c * colW;
                const int32_t yy = y + r * (side + rng.Range(30, 50));
                Box(d.blank, x, yy, x + side, yy + side, w);
                d.references.emplace_back(x, yy);
                d.references.emplace_back(x + side, yy + side);
            }
        }
        // Dividers between the columns of boxes, clear of the rules.
        for (int32_t c = 1; c < columns; ++c)
            VLine(d.blank, 200 + c * colW - 40, y + 10, y + rows * (side + 30), w);
        y += rows * (side + 50) + 40;
        HLine(d.blank, 180, kPageWidth - 180, y, w + 1);  // section rule
        AddField(d, 180, y - 20, kPageWidth - 180, y);
        y += rng.Range(80, 160);
    }
}

void ShortColumns(Design& d, Lcg& rng) {
    const int32_t w = rng.Range(2, 4);
    int32_t y = Header(d, rng, w);
    const int32_t left = rng.Range(150, 300), right = kPageWidth - rng.Range(150, 300);
    while (y < kPageHeight - 700) {
        const int32_t rows = rng.Range(4, 10);
        const int32_t rowH = rng.Range(70, 120);
        const int32_t cols = rng.Range(2, 5);
        const int32_t bottom = y + rows * rowH;
        for (int32_t r = 0; r <= rows; ++r) HLine(d.blank, left, right, y + r * rowH, w);
        // Columns begin below the top rule and end above the bottom one.
        for (int32_t c = 1; c < cols; ++c) {
            const int32_t x = left + (right - left) * c / cols + rng.Range(-40, 40);
            VLine(d.blank, x, y + rng.Range(15, 40), bottom - rng.Range(15, 40), w);
        }
        AddField(d, left, y, right, bottom);
        y = bottom + rng.Range(120, 300);
    }
}

void Underlines(Design& d, Lcg& rng) {
    const int32_t w = rng.Range(2, 3);
    int32_t y = rng.Range(250, 450);
    // A margin bar and a side column of the office's own, touching no underline.
    VLine(d.blank, rng.Range(80, 120), y, kPageHeight - rng.Range(200, 600), w + 2);
    VLine(d.blank, kPageWidth - rng.Range(80, 120), rng.Range(300, 1200), rng.Range(1800, 3000), w);
    while (y < kPageHeight - 250) {
        int32_t x = rng.Range(150, 350);
        const int32_t parts = rng.Range(1, 3);
        for (int32_t k = 0; k < parts && x < kPageWidth - 600; ++k) {
            const int32_t len = std::min(kPageWidth - 150 - x, rng.Range(450, 1600));
            HLine(d.blank, x, x + len, y, w);
            AddField(d, x, y - 70, x + len, y);
            x += len + rng.Range(80, 200);
        }
        // Separators that touch no rule.
        if (rng.Chance(0.5)) VLine(d.blank, rng.Range(800, 1600), y + 25, y + rng.Range(120, 200), w);
        y += rng.Range(110, 220);
    }
}

void Text(Page& p, quality::CGlyphFont& font, const std::string& text, int32_t x, int32_t baseline, int32_t size) {
    font.Draw(text, x, baseline, size, [&p](int32_t px, int32_t py) { p.Set(px, py, fixtures::kTextInk); });
}

std::string Word(Lcg& rng) {
    static const char* words[] = {"Name", "Street", "2024", "Total", "Account", "Berlin", "Invoice", "44.90",
                                  "Miller", "Quantity", "Date", "Signed", "17", "North", "Policy", "X-42"};
    std::string s = words[rng.Range(0, 15)];
    for (int32_t k = rng.Range(0, 3); k > 0; --k) s += std::string(" ") + words[rng.Range(0, 15)];
    return s;
}

}  // namespace

const char* KindName(int32_t kind) {
    static const char* names[kKindCount] = {"table", "boxes", "combs", "checkboxes", "short-columns", "underlines"};
    return kind >= 0 && kind < kKindCount ? names[kind] : "?";
}

Design MakeDesign(int32_t kind, uint32_t seed) {
    Design d;
    d.kind = kind;
    d.name = std::string(KindName(kind)) + "-" + std::to_string(seed);
    d.blank = Page(kPageWidth, kPageHeight);
    Lcg rng(Mix(seed * 7919u + static_cast<uint32_t>(kind) * 104729u + 1u));
    switch (kind) {
        case 0: RuledTable(d, rng); break;
        case 1: FieldBoxes(d, rng); break;
        case 2: Combs(d, rng); break;
        case 3: CheckBoxes(d, rng); break;
        case 4: ShortColumns(d, rng); break;
        default: Underlines(d, rng); break;
    }
    return d;
}

Page FillDesign(const Design& design, uint32_t fill, const std::vector<std::string>& fontPaths,
                std::vector<std::string>* typed) {
    if (typed != nullptr) typed->assign(design.fields.size(), std::string());
    Page p = design.blank;
    Lcg rng(Mix(fill * 2654435761u + static_cast<uint32_t>(design.name.size()) * 31u + 7u));
    std::vector<std::unique_ptr<quality::CGlyphFont>> fonts;
    for (const std::string& path : fontPaths) {
        auto f = std::make_unique<quality::CGlyphFont>(path);
        if (f->Ok()) fonts.push_back(std::move(f));
    }
    for (size_t i = 0; i < design.fields.size(); ++i) {
        const Field& f = design.fields[i];
        if (!rng.Chance(0.8)) continue;
        const int32_t h = f.bottom - f.top;
        const int32_t size = std::clamp(h * 2 / 5, 28, 60);
        const int32_t baseline = f.bottom - std::max(8, h / 5) + rng.Range(-4, 4);
        const int32_t x = f.left + rng.Range(10, 60);
        if (!fonts.empty()) {
            // The words are drawn from the generator before the font is (as the
            // arguments of one call were), so the fills stay as they were.
            const std::string text = Word(rng);
            quality::CGlyphFont& font = *fonts[static_cast<size_t>(rng.Range(0, static_cast<int32_t>(fonts.size()) - 1))];
            const int32_t end = font.Draw(text, x, baseline, size,
                                          [&p](int32_t px, int32_t py) { p.Set(px, py, fixtures::kTextInk); });
            // Typed fields: text that stays inside its field, clear of the rules.
            if (typed != nullptr && end <= f.right - 8 && baseline - size >= f.top - 4) (*typed)[i] = text;
        }
        // Pen strokes: a signature-like zigzag, sometimes across the field's rule.
        if (rng.Chance(0.35)) {
            // Struck through by the pen: no longer a typed field.
            if (typed != nullptr) (*typed)[i].clear();
            int32_t px = x + rng.Range(200, 500), py = baseline - rng.Range(0, 30);
            for (int32_t k = rng.Range(3, 8); k > 0; --k) {
                const int32_t nx = px + rng.Range(15, 60), ny = baseline + rng.Range(-50, 25);
                fixtures::Segment(p, px, py, nx, ny, rng.Range(2, 4), fixtures::kTextInk);
                px = nx;
                py = ny;
            }
        }
    }
    // A stamp-like block of text in the margin and a few stray marks.
    if (!fonts.empty()) Text(p, *fonts[0], "RECEIVED " + std::to_string(fill), rng.Range(1500, 1900),
                             rng.Range(3250, 3400), 44);
    for (int32_t k = rng.Range(2, 6); k > 0; --k) {
        const int32_t x = rng.Range(100, kPageWidth - 100), y = rng.Range(100, kPageHeight - 100);
        fixtures::Segment(p, x, y, x + rng.Range(-80, 80), y + rng.Range(-80, 80), 3, fixtures::kTextInk);
    }
    return p;
}

}  // namespace identify
