// The bench's table: page results summed per variant, printed one row per
// measure and one column per variant; and a per-page listing.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "page_eval.h"

namespace quality {

struct VariantTotals {
    LineScore lines;
    PixelScore pixels;
    OcrScore ocr;
    std::vector<double> skewErrors, ms, ratios;  // one per page; ratios to the first variant
    int32_t pages = 0;
};

struct BenchTotals {
    std::vector<VariantTotals> variants;
    OcrScore unerased, masked;
    int32_t pages = 0, ocrPages = 0;
};

BenchTotals SumResults(const std::vector<PageResult>& pages, size_t variantCount);

double Median(std::vector<double> v);
// part / whole in percent, or -1 when whole is 0.
double Percent(int64_t part, int64_t whole);

void PrintTable(FILE* out, const BenchTotals& totals, const std::vector<Variant>& variants, bool ocrWanted);
void PrintPages(FILE* out, const std::vector<PageResult>& pages, const std::vector<Variant>& variants);
// One comma-separated row per page and variant with the raw counts, for scripts.
void WriteCsv(FILE* out, const std::vector<PageResult>& pages, const std::vector<Variant>& variants);

}  // namespace quality
