// Tesseract's character error rate on the printed text lines of a page. Each
// line is cut from the page within its box widened by a third of its em size
// (pixels beyond the turned box are left white), the cuts are stacked on one
// sheet with white space between them, and the command-line `tesseract` reads
// the sheet once (word boxes in TSV). Words go to the cut their centre lies in.
// The error rate is the edit distance in characters over the drawn text's length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corpus_page.h"
#include "image/image_data.h"

namespace quality {

struct OcrScore {
    // [0] every printed line, [1] the lines touching or crossed by a rule.
    int64_t errors[2] = {0, 0};
    int64_t chars[2] = {0, 0};
    void Add(const OcrScore& o);
};

// True when `tesseract --version` runs.
bool TesseractAvailable();

// The text Tesseract reads on each of the page's printed lines, in the order of
// page.textLines, from a 1-bit page image. The sheet is written to `sheetPath`
// (PNG) and removed afterwards unless `keepSheet`. Returns false with `error`
// set when the sheet cannot be written or tesseract fails.
bool ReadPrintedLines(const CorpusPage& page, const CImageData& img, const std::string& sheetPath, bool keepSheet,
                      std::vector<std::string>& read, std::string& error);

// Edit distance between two strings in Unicode characters.
int64_t EditDistance(const std::string& a, const std::string& b);

OcrScore ScoreReading(const CorpusPage& page, const std::vector<std::string>& read);

}  // namespace quality
