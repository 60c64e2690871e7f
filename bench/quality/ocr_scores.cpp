// The sheet is written as PNG by the codec; tesseract runs with one thread per
// process (OMP_THREAD_LIMIT=1), page segmentation 6 (one uniform block).
#include "ocr_scores.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "image/image_codec.h"
#include "pixel_scores.h"

namespace quality {

namespace {

// The corners are inclusive, so a cut is x1 - x0 + 1 pixels wide. sheetTop is the sheet row that
// receives page row y0.
struct Cut {
    int32_t x0, y0, x1, y1;  // on the page
    int32_t sheetTop;
};

// Decodes UTF-8 leniently: a byte that cannot start a sequence counts as one character of its own
// value, and a sequence cut off by the end of the string still yields one character.
std::vector<uint32_t> CodePoints(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the length, and the mask below keeps its payload.
        // For C3 A9 the length is 2, C3 & 1F leaves 3, and 3 << 6 | 29 gives E9.
        const int32_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (int32_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

// White space runs become one space, none at the ends.
std::string Squeeze(const std::string& s) {
    std::string out;
    for (char c : s) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (space) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Appends the command's standard output to `output`. Reading to the end comes before pclose, whose
// zero status is the condition for success, so output may be filled even when this returns false.
bool RunCommand(const std::string& command, std::string& output) {
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return false;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    return pclose(p) == 0;
}

}  // namespace

void OcrScore::Add(const OcrScore& o) {
    for (int32_t k = 0; k < 2; ++k) {
        errors[k] += o.errors[k];
        chars[k] += o.chars[k];
    }
}

bool TesseractAvailable() {
    std::string out;
    return RunCommand("tesseract --version 2>&1", out);
}

// Levenshtein distance kept in one row: after round i, row[j] is the distance between the first i
// characters of `a` and the first j of `b`. With `b` empty the result is the length of `a`.
int64_t EditDistance(const std::string& a, const std::string& b) {
    const std::vector<uint32_t> x = CodePoints(a), y = CodePoints(b);
    std::vector<int64_t> row(y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j) row[j] = static_cast<int64_t>(j);
    for (size_t i = 1; i <= x.size(); ++i) {
        // Holds the previous round's value at j - 1, which the single row has already overwritten
        // when the substitution case needs it.
        int64_t diagonal = row[0];
        row[0] = static_cast<int64_t>(i);
        for (size_t j = 1; j <= y.size(); ++j) {
            const int64_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[y.size()];
}

bool ReadPrintedLines(const CorpusPage& page, const CImageData& img, const std::string& sheetPath, bool keepSheet,
                      std::vector<std::string>& read, std::string& error) {
    // One entry per text line from the start, so a line on which nothing is read stays empty and
    // is scored as wholly missed.
    read.assign(page.textLines.size(), "");
    if (page.textLines.empty()) return true;
    const int32_t w = img.width, h = img.height;
    std::vector<Cut> cuts;
    std::vector<std::array<double, 4>> widened;
    int32_t sheetW = 0, sheetH = 0;
    // White space around and between the cuts: 30 pixels at 300 dpi, but at least 10 on coarse
    // pages.
    const int32_t pad = std::max(10, page.dpi / 10);
    for (const TextLine& t : page.textLines) {
        const double m = t.pixelSize / 3.0;
        const double ux0 = t.x0 - m, uy0 = t.y0 - m, ux1 = t.x1 + m, uy1 = t.y1 + m;
        widened.push_back({ux0, uy0, ux1, uy1});
        // The turned box is slanted, so its upright bounding rectangle is taken over the four
        // corners. Bit 0 of k picks the x side, bit 1 the y side.
        double lo[2] = {1e18, 1e18}, hi[2] = {-1e18, -1e18};
        for (int32_t k = 0; k < 4; ++k) {
            double tx, ty;
            page.TurnPoint(k & 1 ? ux1 : ux0, k & 2 ? uy1 : uy0, tx, ty);
            lo[0] = std::min(lo[0], tx), lo[1] = std::min(lo[1], ty);
            hi[0] = std::max(hi[0], tx), hi[1] = std::max(hi[1], ty);
        }
        Cut c;
        // Rounded outwards so no edge pixel is lost, then clamped because the margin may reach
        // past the page.
        c.x0 = std::max(0, static_cast<int32_t>(std::floor(lo[0])));
        c.y0 = std::max(0, static_cast<int32_t>(std::floor(lo[1])));
        c.x1 = std::min(w - 1, static_cast<int32_t>(std::ceil(hi[0])));
        c.y1 = std::min(h - 1, static_cast<int32_t>(std::ceil(hi[1])));
        // With pad 30 and a first cut of 50 rows, the cut starts at row 30, sheetH becomes 80 and
        // the next cut starts at row 110.
        c.sheetTop = sheetH + pad;
        sheetH = c.sheetTop + (c.y1 - c.y0 + 1);
        sheetW = std::max(sheetW, c.x1 - c.x0 + 1 + 2 * pad);
        cuts.push_back(c);
    }
    sheetH += pad;
    CImageData sheet;
    if (sheet.Create(sheetW, sheetH, 1, page.dpi) == 0) {
        error = "no memory for the sheet";
        return false;
    }
    for (size_t i = 0; i < cuts.size(); ++i) {
        const Cut& c = cuts[i];
        const auto& box = widened[i];
        for (int32_t y = c.y0; y <= c.y1; ++y) {
            for (int32_t x = c.x0; x <= c.x1; ++x) {
                if (Black(img, x, y) == 0) continue;
                double ux, uy;
                // The bounding rectangle of a slanted box has corners outside it. Turning each
                // black pixel back and testing it against the unturned box keeps ink of
                // neighbouring lines there off the sheet.
                page.UnturnPoint(x, y, ux, uy);
                if (ux < box[0] || ux > box[2] || uy < box[1] || uy > box[3]) continue;
                const int32_t sx = pad + x - c.x0, sy = c.sheetTop + y - c.y0;
                // Eight pixels per byte, leftmost in the highest bit: sx = 10 sets 0x20 in byte 1.
                sheet.rows[sy][sx >> 3] |= static_cast<uint8_t>(0x80 >> (sx & 7));
            }
        }
    }
    const std::string& png = sheetPath;
    CImageCodec codec;
    if (codec.Save(sheet, png, 0) == 0) {
        error = "cannot write " + png;
        return false;
    }
    std::string tsv;
    const std::string cmd = "OMP_THREAD_LIMIT=1 tesseract '" + png + "' stdout --psm 6 --dpi " +
                            std::to_string(page.dpi) + " -l eng tsv 2>/dev/null";
    const bool ok = RunCommand(cmd, tsv);
    // Removed before the result is checked, so a failed run leaves no sheet behind either.
    if (!keepSheet) std::remove(png.c_str());
    if (!ok) {
        error = "tesseract failed on " + png;
        return false;
    }
    std::istringstream in(tsv);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::string field;
        std::istringstream ls(line);
        while (std::getline(ls, field, '\t')) f.push_back(field);
        // In Tesseract's TSV, level 5 rows are words; pages, blocks, paragraphs and lines have
        // lower levels. The word text is the twelfth field.
        if (f.size() < 12 || f[0] != "5") continue;
        const std::string word = Squeeze(f[11]);
        if (word.empty()) continue;
        const int32_t top = std::atoi(f[7].c_str()), height = std::atoi(f[9].c_str());
        const int32_t centre = top + height / 2;
        for (size_t i = 0; i < cuts.size(); ++i) {
            const int32_t bottom = cuts[i].sheetTop + (cuts[i].y1 - cuts[i].y0);
            // Each cut also accepts centres up to half a pad outside it. With pad 30, a cut on
            // rows 30 to 79 takes centres 15 to 94 and the next, from row 110, starts at 95, so
            // the zones do not overlap.
            if (centre >= cuts[i].sheetTop - pad / 2 && centre <= bottom + pad / 2) {
                if (!read[i].empty()) read[i] += ' ';
                read[i] += word;
                break;
            }
        }
    }
    return true;
}

// Both texts are squeezed first, so differences in the amount of white space cost nothing. The
// sums are kept rather than a rate, so that pages can be added up weighted by their length.
OcrScore ScoreReading(const CorpusPage& page, const std::vector<std::string>& read) {
    OcrScore s;
    for (size_t i = 0; i < page.textLines.size() && i < read.size(); ++i) {
        const std::string truth = Squeeze(page.textLines[i].text);
        const int64_t n = static_cast<int64_t>(CodePoints(truth).size());
        const int64_t e = EditDistance(truth, Squeeze(read[i]));
        s.errors[0] += e;
        s.chars[0] += n;
        // Lines at a rule are counted a second time here; [1] is a subset of [0], not its
        // complement.
        if (page.textLines[i].atRule) {
            s.errors[1] += e;
            s.chars[1] += n;
        }
    }
    return s;
}

}  // namespace quality
