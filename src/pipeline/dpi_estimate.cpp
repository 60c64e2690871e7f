// Connected components from black runs: each row's runs join the runs of the row
// above that touch them (8-connected) in a union-find over run labels, which
// carries each component's bounding box; no label image is made. The letters'
// median height gives a resolution; a page that is a whole sheet of a usual
// paper at a common resolution the letters agree with takes that one.
#include "pipeline/dpi_estimate.h"

#include <algorithm>
#include <cmath>

#include "pipeline/page_convert.h"

namespace quillet {
namespace {

// Character-sized components: at least this tall (specks and dots are not),
// at most this tall (rules, frames and pictures are not), and no wider than this
// many times their height (rule pieces, underlines and joined words are not).
constexpr int32_t kMinCharHeight = 4;
constexpr int32_t kMaxCharHeight = 250;
constexpr int32_t kMaxCharWidthPerHeight = 3;
// The pass stops at the row where it has made this many labels (20 bytes each):
// pages of noise make one per speck, and the rows above tell enough.
constexpr int32_t kMaxLabels = 1 << 21;
// Components below the upper quartile's height divided by this are no letters.
constexpr int32_t kLetterToSpeck = 2;

// The usual letter's height, in 1/inch: the median height of letters, digits and
// handwriting on forms is 2.4 mm (8 to 12 pt print). Measured on the real scans
// and the quality corpus: the median of dpi / height is 10.4, its spread 12 %
// (standard deviation), at worst a factor of 1.5.
constexpr double kDpiPerLetterHeight = 10.5;
// Fewer character-sized components than this tell nothing.
constexpr int32_t kLeastComponents = 20;

// The resolutions scanners write; an estimate within this share of one is it.
constexpr int32_t kCommonDpi[] = {100, 150, 200, 240, 300, 400, 600};
constexpr double kSnapShare = 0.12;
// Estimates off them are rounded to this step and kept within this range.
constexpr int32_t kUnsnappedStep = 10;
constexpr int32_t kLeastDpi = 50;
constexpr int32_t kMostDpi = 1200;

// Paper sizes, millimetres, the most used first: A4, letter, A5, A3, legal, A6,
// tabloid, statement. A page of one of them at a common resolution, within this
// share on both sides, is a whole sheet scanned at that resolution. (B5 at 240
// dpi is A4 at 200 within 1 %, executive at 240 is A5 at 300: they are left out.)
struct PaperSize {
    double widthMm;
    double heightMm;
};
constexpr PaperSize kPaperSizes[] = {
    {210.0, 297.0}, {215.9, 279.4}, {148.0, 210.0}, {297.0, 420.0},
    {215.9, 355.6}, {105.0, 148.0}, {279.4, 431.8}, {139.7, 215.9},
};
constexpr double kPaperShare = 0.02;
constexpr double kMmPerInch = 25.4;
// The paper's resolution stands when the text's is within this factor of it.
constexpr double kPaperTextAgreement = 1.6;

struct Run {
    int32_t x0;
    int32_t x1;  // inclusive
    int32_t label;
};

struct Box {
    int32_t x0, y0, x1, y1;
};

class CComponentBoxes {
public:
    int32_t NewLabel(const Box& b) {
        parent.push_back(static_cast<int32_t>(parent.size()));
        boxes.push_back(b);
        return parent.back();
    }
    int32_t Find(int32_t a) {
        while (parent[static_cast<size_t>(a)] != a) {
            parent[static_cast<size_t>(a)] = parent[static_cast<size_t>(parent[static_cast<size_t>(a)])];
            a = parent[static_cast<size_t>(a)];
        }
        return a;
    }
    // Joins the components of two roots; returns the root kept.
    int32_t Join(int32_t a, int32_t b) {
        if (a == b) return a;
        if (a > b) std::swap(a, b);
        parent[static_cast<size_t>(b)] = a;
        Grow(a, boxes[static_cast<size_t>(b)]);
        return a;
    }
    void Grow(int32_t root, const Box& b) {
        Box& r = boxes[static_cast<size_t>(root)];
        r.x0 = std::min(r.x0, b.x0);
        r.y0 = std::min(r.y0, b.y0);
        r.x1 = std::max(r.x1, b.x1);
        r.y1 = std::max(r.y1, b.y1);
    }
    bool IsRoot(int32_t a) const { return parent[static_cast<size_t>(a)] == a; }
    const Box& BoxOf(int32_t a) const { return boxes[static_cast<size_t>(a)]; }
    int32_t Count() const { return static_cast<int32_t>(parent.size()); }

private:
    std::vector<int32_t> parent;
    std::vector<Box> boxes;
};

// The black runs of one 1-bit row, left to right, labels unset.
void RowRuns(const uint8_t* row, int32_t width, std::vector<Run>& runs) {
    runs.clear();
    const int32_t bytes = (width + 7) / 8;
    int32_t start = -1;
    for (int32_t i = 0; i < bytes; ++i) {
        const uint8_t b = row[i];
        // Whole bytes of one colour need no look at their bits.
        if (b == 0x00 && start < 0) continue;
        if (b == 0xff && start >= 0) continue;
        for (int32_t bit = 0; bit < 8; ++bit) {
            const int32_t x = i * 8 + bit;
            if (x >= width) break;
            const bool black = (b & (0x80 >> bit)) != 0;
            if (black && start < 0) {
                start = x;
            } else if (!black && start >= 0) {
                runs.push_back(Run{start, x - 1, -1});
                start = -1;
            }
        }
    }
    if (start >= 0) runs.push_back(Run{start, width - 1, -1});
}

// Labels the runs of row `y` from the labelled runs of the row above.
void LinkRuns(const std::vector<Run>& above, std::vector<Run>& runs, int32_t y, CComponentBoxes& comps) {
    size_t j = 0;
    for (Run& r : runs) {
        while (j < above.size() && above[j].x1 + 1 < r.x0) ++j;
        int32_t root = -1;
        for (size_t k = j; k < above.size() && above[k].x0 <= r.x1 + 1; ++k) {
            const int32_t other = comps.Find(above[k].label);
            root = root < 0 ? other : comps.Join(root, other);
        }
        const Box b{r.x0, y, r.x1, y};
        if (root < 0) {
            r.label = comps.NewLabel(b);
        } else {
            comps.Grow(root, b);
            r.label = root;
        }
    }
}

// A page side of `pixels` is a paper side of `expected` pixels, give or take
// what scanners add or cut at the edges.
bool Near(int32_t pixels, double expected) { return std::fabs(pixels - expected) <= expected * kPaperShare; }

double Percentile(const std::vector<int32_t>& sorted, double q) {
    if (sorted.empty()) return 0.0;
    const size_t i = static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
}

}  // namespace

bool IsPlausibleDpi(int32_t dpi, int32_t width, int32_t height) {
    if (dpi <= 0) return false;
    const int64_t limit = static_cast<int64_t>(dpi) * kMaxPlausibleInches;
    return width <= limit && height <= limit;
}

TextMeasure MeasureText(const PageImage& bw) {
    if (bw.bitsPerPixel != 1 || bw.width <= 0 || bw.height <= 0 || bw.Empty()) return TextMeasure();
    return MeasureText(RowTable(bw).data(), bw.width, bw.height);
}

TextMeasure MeasureText(const uint8_t* const* rows, int32_t width, int32_t height) {
    TextMeasure m;
    if (rows == nullptr || width <= 0 || height <= 0) return m;
    CComponentBoxes comps;
    std::vector<Run> above, runs;
    int32_t end = height;  // rows passed
    for (int32_t y = 0; y < end; ++y) {
        RowRuns(rows[y], width, runs);
        LinkRuns(above, runs, y, comps);
        std::swap(above, runs);
        if (comps.Count() > kMaxLabels) end = y + 1;
    }
    std::vector<int32_t> heights;
    for (int32_t i = 0; i < comps.Count(); ++i) {
        if (!comps.IsRoot(i)) continue;
        const Box& b = comps.BoxOf(i);
        // Components on the last row passed may go on below it.
        if (end < height && b.y1 == end - 1) continue;
        const int32_t h = b.y1 - b.y0 + 1;
        const int32_t w = b.x1 - b.x0 + 1;
        if (h < kMinCharHeight || h > kMaxCharHeight || w > kMaxCharWidthPerHeight * h) continue;
        heights.push_back(h);
    }
    std::sort(heights.begin(), heights.end());
    // Specks, dots and commas are far below the letters: measured against the
    // upper quartile, which letters hold even on pages strewn with them.
    const int32_t floor = static_cast<int32_t>(Percentile(heights, 0.75)) / kLetterToSpeck;
    heights.erase(heights.begin(), std::lower_bound(heights.begin(), heights.end(), floor));
    m.components = static_cast<int32_t>(heights.size());
    m.heightMedian = Percentile(heights, 0.5);
    m.heightLow = Percentile(heights, 0.25);
    m.heightHigh = Percentile(heights, 0.75);
    return m;
}

int32_t SnapDpi(double dpi) {
    if (!(dpi > 0.0)) return 0;
    for (int32_t common : kCommonDpi) {
        if (std::fabs(dpi - common) <= common * kSnapShare) return common;
    }
    const double clamped = std::min(std::max(dpi, static_cast<double>(kLeastDpi)), static_cast<double>(kMostDpi));
    return static_cast<int32_t>(clamped / kUnsnappedStep + 0.5) * kUnsnappedStep;
}

int32_t DpiFromText(const TextMeasure& m) {
    if (m.components < kLeastComponents) return 0;
    return SnapDpi(m.heightMedian * kDpiPerLetterHeight);
}

int32_t DpiFromPaperSize(int32_t width, int32_t height, int32_t textDpi) {
    int32_t best = 0;
    double bestRatio = 0.0;
    for (const PaperSize& paper : kPaperSizes) {
        for (int32_t common : kCommonDpi) {
            const double w = paper.widthMm / kMmPerInch * common;
            const double h = paper.heightMm / kMmPerInch * common;
            const bool upright = Near(width, w) && Near(height, h);
            const bool turned = Near(width, h) && Near(height, w);
            if (!upright && !turned) continue;
            // The text must not contradict the paper. Papers that fit at two
            // resolutions differ by a factor of 2 (A4 at 150 dpi is A6 at 300):
            // the one nearest to the text's resolution, else the first, wins.
            const double ratio = textDpi > 0 ? std::fabs(std::log(static_cast<double>(common) / textDpi)) : 0.0;
            if (ratio > std::log(kPaperTextAgreement)) continue;
            if (best == 0 || ratio < bestRatio) {
                best = common;
                bestRatio = ratio;
            }
        }
    }
    return best;
}

int32_t EstimateDpi(const PageImage& bw) {
    const int32_t textDpi = DpiFromText(MeasureText(bw));
    const int32_t paperDpi = DpiFromPaperSize(bw.width, bw.height, textDpi);
    return paperDpi > 0 ? paperDpi : textDpi;
}

int32_t EstimateDpi(const uint8_t* const* rows, int32_t width, int32_t height) {
    const int32_t textDpi = DpiFromText(MeasureText(rows, width, height));
    const int32_t paperDpi = DpiFromPaperSize(width, height, textDpi);
    return paperDpi > 0 ? paperDpi : textDpi;
}

}  // namespace quillet
