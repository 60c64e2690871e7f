// The measurements of one page, variant by variant, and the pictures for looking.
#include "page_eval.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "image/image_codec.h"

namespace quality {

namespace {

constexpr double kToDegrees = 180.0 / 3.1415926535;

// Points off the picture are ignored, which the callers rely on when they shift found lines
// towards an edge. The bytes of a pixel are stored blue, green, red.
void Paint(CImageData& img, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    uint8_t* p = img.rows[y] + 3 * x;
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

}  // namespace

// Classifies each pixel by whether it was ink before, is ink after, and which truth labels it
// carries. Returns false when either image has no pixels or the picture cannot be created or
// saved.
bool WriteResultPicture(const CorpusPage& page, const CImageData& binarized, const EngineRun& run, const std::string& path) {
    if (!binarized.HasPixels() || !run.after || !run.after->HasPixels()) return false;
    const int32_t w = page.rules.width, h = page.rules.height;
    CImageData pic;
    if (pic.Create(w, h, 24, page.dpi) == 0) return false;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const bool was = Black(binarized, x, y) != 0, is = Black(*run.after, x, y) != 0;
            const bool rule = page.rules.label[i] != 0, text = page.text.label[i] != 0;
            // The order of the tests matters: pixels that were white are settled first whatever
            // their labels, and crossings are taken before the plain rule and text cases, which
            // would otherwise claim them.
            if (!was) is ? Paint(pic, x, y, 200, 0, 200) : Paint(pic, x, y, 255, 255, 255);
            else if (rule && text) is ? Paint(pic, x, y, 0, 0, 0) : Paint(pic, x, y, 255, 140, 0);
            else if (rule) is ? Paint(pic, x, y, 230, 0, 0) : Paint(pic, x, y, 215, 215, 215);
            else if (text) is ? Paint(pic, x, y, 0, 0, 0) : Paint(pic, x, y, 0, 80, 255);
            else is ? Paint(pic, x, y, 90, 90, 90) : Paint(pic, x, y, 255, 255, 255);
        }
    }
    for (const FoundLine& l : run.lines) {
        const double len = std::hypot(l.x2 - l.x1, l.y2 - l.y1);
        // At least one step, so a line of zero length does not divide by zero below.
        const int32_t n = std::max(1, static_cast<int32_t>(len));
        for (int32_t k = 0; k <= n; ++k) {
            const double f = static_cast<double>(k) / n;
            const int32_t x = static_cast<int32_t>(std::lround(l.x1 + f * (l.x2 - l.x1)));
            const int32_t y = static_cast<int32_t>(std::lround(l.y1 + f * (l.y2 - l.y1)));
            // Offset by a few pixels so the line does not hide the ink under it.
            if (l.horizontal) Paint(pic, x, y - 3, 0, 170, 0);
            else Paint(pic, x - 3, y, 0, 170, 0);
        }
    }
    CImageCodec codec;
    return codec.Save(pic, path, 0) == 1;
}

PageResult EvaluatePage(const CorpusPage& page, const std::vector<Variant>& variants, const EvalOptions& options) {
    return EvaluatePage(page, RenderPage(page), variants, options);
}

PageResult EvaluatePage(const CorpusPage& page, const CRasterImage& raster, const std::vector<Variant>& variants,
                        const EvalOptions& options) {
    PageResult result;
    result.name = page.name;
    result.dpi = page.dpi;
    result.bits = raster.bitCount;
    result.skewDegrees = page.skewDegrees;
    const CRasterImage binarized = BinarizedPage(raster);
    CImageCodec codec;
    if (!options.dumpDir.empty()) (void)codec.Save(raster, options.dumpDir + "/" + page.name + ".png", 0);
    std::vector<EngineRun> runs;
    for (const Variant& v : variants) {
        runs.push_back(RunEngine(raster, page.dpi, v, options.profilePath));
        const EngineRun& run = runs.back();
        VariantResult r;
        r.detected = run.detected;
        r.ms = run.ms;
        r.lines = ScoreLines(page.lines, run.lines);
        if (run.after) r.pixels = ScorePixels(page, binarized, *run.after);
        r.skewError = std::fabs(run.skewRadians * kToDegrees - page.skewDegrees);
        result.variants.push_back(r);
        if (!options.dumpDir.empty())
            (void)WriteResultPicture(page, binarized, run, options.dumpDir + "/" + page.name + "." + v.name + ".png");
    }
    for (int32_t rep = 1; rep < options.timingRuns; ++rep) {
        for (size_t j = 0; j < variants.size(); ++j) {
            const size_t k = (j + static_cast<size_t>(rep)) % variants.size();
            const EngineRun again = RunEngine(raster, page.dpi, variants[k], options.profilePath);
            result.variants[k].ms = std::min(result.variants[k].ms, again.ms);
        }
    }
    if (!options.ocr || !binarized.HasPixels()) return result;
    const CRasterImage masked = EraseWithMasks(page, binarized);
    struct Source {
        std::string name;
        const CImageData* image;
        OcrScore* score;
    };
    std::vector<Source> sources = {{"unerased", &binarized, &result.unerased}, {"masks", &masked, &result.masked}};
    for (size_t k = 0; k < runs.size(); ++k) {
        if (runs[k].after && runs[k].after->HasPixels())
            sources.push_back({variants[k].name, runs[k].after.get(), &result.variants[k].ocr});
    }
    const bool keep = !options.dumpDir.empty();
    std::vector<std::vector<std::string>> readings;
    for (const Source& src : sources) {
        const std::string sheet = keep ? options.dumpDir + "/" + page.name + "." + src.name + ".sheet.png"
                                       : options.scratch + "/" + page.name + ".png";
        std::vector<std::string> read;
        std::string error;
        if (!ReadPrintedLines(page, *src.image, sheet, keep, read, error)) {
            result.error = error;
            return result;
        }
        *src.score = ScoreReading(page, read);
        readings.push_back(std::move(read));
    }
    if (keep) {
        // What each source read, line by line, beside the drawn text.
        if (FILE* f = std::fopen((options.dumpDir + "/" + page.name + ".ocr.txt").c_str(), "w")) {
            for (size_t i = 0; i < page.textLines.size(); ++i) {
                std::fprintf(f, "%s %s\n", page.textLines[i].atRule ? "[at rule]" : "         ", page.textLines[i].text.c_str());
                for (size_t k = 0; k < sources.size(); ++k)
                    std::fprintf(f, "    %-10s %s\n", sources[k].name.c_str(), readings[k][i].c_str());
            }
            std::fclose(f);
        }
    }
    result.ocrDone = true;
    return result;
}

}  // namespace quality
